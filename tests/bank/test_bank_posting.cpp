// The bank's file previewed and posted on a table of files: every row's status, the payments
// posted through the one write path dated by the bank's time with their receipts gapless, the
// same file again posting nothing, a trailer that agrees and one that does not, the exceptions
// for the finance office, and the daily collection's counter and bank totals.
#include "bank.h"
#include "printing/recording_surface.h"
#include "receipts/collection.h"
#include "receipts/receipt.h"
#include "receipts/receipt_print.h"
#include "receipts/words.h"
#include "store/journal/journal.h"
#include "store/operations/accounts.h"
#include "store/operations/bayaran_bank.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace kelumbar;
using namespace banktest;

// The journal's clock stopped at one time for the life of the object.
struct FixedClock
{
    explicit FixedClock(const QDateTime& at)
    {
        store::journal::setClock([at] { return at; });
    }
    ~FixedClock() { store::journal::setClock({}); }
};

class TestBankPosting : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rowsOfAFile_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("statuses");
        QTest::addColumn<QStringList>("why");
        const QString ali = bank::ref1(1), siti = bank::ref1(2);
        QTest::newRow("two good rows")
            << (heading() + line(u"T1"_s, u"22/12/2026 10:15:00"_s, u"30.00"_s, ali) +
                line(u"T2"_s, u"22/12/2026 11:00:05"_s, u"20.00"_s, siti))
                   .toUtf8()
            << QStringList{u"akan direkod"_s, u"akan direkod"_s} << QStringList{{}, {}};
        QTest::newRow("every refusal")
            << (heading() + line(u"T1"_s, u"22/12/2026 10:15:00"_s, u"30.00"_s, u"000012345"_s) +
                line(u"T2"_s, u"22/12/2026 10:16:00"_s, u"30.00"_s, bank::ref1(99)) +
                line(u"T3"_s, u"22/12/2026 10:17:00"_s, u"0.00"_s, ali) +
                line(u"T4"_s, u"22/12/2026 10:18:00"_s, u"-5.00"_s, ali) +
                line(u"T5"_s, u"22/12/2026 10:19:00"_s, u"5.005"_s, ali) +
                line(u"T6"_s, u"22/12/2026 10:20:00"_s, u"lima"_s, ali) +
                line(u"T7"_s, u"31/02/2026 10:20:00"_s, u"5.00"_s, ali) +
                line(u""_s, u"22/12/2026 10:21:00"_s, u"5.00"_s, ali) +
                line(u"T1"_s, u"22/12/2026 10:22:00"_s, u"5.00"_s, ali))
                   .toUtf8()
            << QStringList{u"Ref-1 tidak sah"_s,  u"akaun tidak dijumpai"_s, u"amaun tidak sah"_s,
                           u"amaun tidak sah"_s,  u"amaun tidak sah"_s,      u"amaun tidak sah"_s,
                           u"tarikh tidak sah"_s, u"tiada ID transaksi"_s,   u"sudah direkod"_s}
            << QStringList{
                   u"Digit semak Ref-1 000012345 salah."_s,
                   u"Tiada akaun dengan Ref-1 %1."_s.arg(bank::ref1(99)),
                   u"Amaun 0.00 bukan lebih daripada sifar."_s,
                   u"Amaun -5.00 bukan lebih daripada sifar."_s,
                   money::refusal(money::Why::Decimals),
                   u"\"lima\" bukan amaun."_s,
                   u"\"31/02/2026 10:20:00\" bukan tarikh dalam format dd/MM/yyyy HH:mm:ss."_s,
                   u"Baris ini tiada ID transaksi bank."_s,
                   u"ID transaksi sama dengan baris 2 fail ini."_s};
        QTest::newRow("a day to come")
            << (heading() + line(u"T1"_s, u"02/01/2027 09:00:00"_s, u"5.00"_s, ali)).toUtf8()
            << QStringList{u"tarikh tidak sah"_s}
            << QStringList{u"Tarikh 02/01/2027 belum tiba."_s};
        // Amounts as banks write them; blank lines are no rows.
        QTest::newRow("RM and thousands")
            << (heading() + line(u"T1"_s, u"22/12/2026 10:15:00"_s, u"RM 1.50"_s, ali) +
                u"\r\n,,,\r\n"_s + line(u"T2"_s, u"22/12/2026 10:15:00"_s, u"\"1,000.00\""_s, siti))
                   .toUtf8()
            << QStringList{u"akan direkod"_s, u"akan direkod"_s} << QStringList{{}, {}};
    }
    void rowsOfAFile()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, statuses);
        QFETCH(QStringList, why);
        TestDb db;
        threeAccounts(db);
        const auto p = previewOf(db, bytes);
        QCOMPARE(p.error, QString());
        QCOMPARE(banktest::statuses(p), statuses);
        QStringList reasons;
        for (const auto& r : p.rows)
            reasons << r.why;
        QCOMPARE(reasons, why);
    }

    // Posted through the write path: each payment with its receipt, numbered on without a gap,
    // dated by the bank's time, the last payment's date the bank's, collected by the bank's
    // officer, its entry and receipt naming the transaction and the file; kept by id.
    void postedAsPaymentsOfTheirOwn()
    {
        // The counter's payment on the morning after the bank's first: the same year's series.
        const FixedClock clock(QDateTime(QDate(2026, 12, 22), QTime(7, 30)));
        TestDb db;
        threeAccounts(db);
        QVERIFY(pay(db, 3, u"5.00"_s)); // a counter payment first: receipt 1
        const QByteArray file =
            (heading() + line(u"JP001"_s, u"21/12/2026 16:45:10"_s, u"30.00"_s, bank::ref1(1)) +
             line(u"JP002"_s, u"22/12/2026 08:01:00"_s, u"25.00"_s, bank::ref1(2)) +
             line(u"JP003"_s, u"22/12/2026 08:30:00"_s, u"25.00"_s, bank::ref1(1)))
                .toUtf8();
        const auto p = previewOf(db, file);
        QVERIFY(p.canPost());
        // Ali owes 50.00: 30.00 then 25.00 leaves a credit, Siti 20.00 paying 25.00 too.
        QCOMPARE(p.rows[0].warning, QString());
        QCOMPARE(p.rows[1].warning, u"bayaran lebihan: baki -5.00"_s);
        QCOMPARE(p.rows[2].payable, money::Sen::of(2000));
        QVERIFY(p.rows[2].warning.startsWith(u"bayaran lebihan: baki -5.00"_s));

        store::Connection conn(db.path());
        QVERIFY(conn.open(nullptr));
        store::Accounts accounts(conn);
        int told = 0;
        const auto posted = bank::post(accounts, p, u"Bank"_s, [&](int done, int of) {
            QCOMPARE(of, 3);
            told = done;
        });
        QCOMPARE(posted.error, QString());
        QCOMPARE(posted.failed, -1);
        QCOMPARE(posted.rows, (QList<int>{0, 1, 2}));
        QCOMPARE(told, 3);
        QStringList numbers;
        for (const auto& r : posted.receipts)
            numbers << r.number();
        QCOMPARE(numbers, (QStringList{u"2026/000002"_s, u"2026/000003"_s, u"2026/000004"_s}));

        QList<receipts::Receipt> all;
        QVERIFY(receipts::issuedOn(conn.database(), {}, {}, &all));
        QCOMPARE(all.size(), 4);
        QVERIFY(!all[0].bank);
        QCOMPARE(all[1].masa.left(19), u"2026-12-21T16:45:10"_s);
        QCOMPARE(all[1].pegawai, u"Bank"_s);
        QCOMPARE(all[1].bank->id, u"JP001"_s);
        QCOMPARE(all[1].bank->fail, u"jompay-20261222.csv"_s);
        QCOMPARE(all[1].amaun, u"30.00"_s);
        QCOMPARE(all[1].sebelum, u"50.00"_s);
        QCOMPARE(all[3].baki, u"-5.00"_s); // Ali's credit: today's negative total

        // Its receipt says how it was paid, the bank's transaction and file.
        printing::RecordingSurface paper;
        receipts::printReceipt(paper, all[1], false);
        paper.EndDoc();
        QStringList printed;
        for (const auto& t : paper.allTexts())
            printed << t.joined();
        for (const QString& t : {u"Bayaran melalui bank"_s, u"JP001"_s, u"jompay-20261222.csv"_s,
                                 u"Bank"_s, u"21/12/2026"_s, u"16:45:10"_s})
            QVERIFY2(printed.contains(t), qPrintable(t));
        paper.documents.clear();
        receipts::printReceipt(paper, all[0], false);
        paper.EndDoc();
        for (const auto& t : paper.allTexts())
            QVERIFY(t.joined() != u"Bayaran melalui bank"_s);

        const auto e = store::journal::entry(conn.database(), all[1].entry);
        QVERIFY(e);
        QCOMPARE(e->masa, all[1].masa);
        QCOMPARE(e->catatan, u"Bayaran melalui bank: transaksi JP001, fail jompay-20261222.csv."_s);
        const auto third = store::journal::entry(conn.database(), all[3].entry);
        QVERIFY(third->catatan.contains(u"Amaran: bayaran lebihan"_s));
        QCOMPARE(db.value(u"bil_air"_s, u"BTT"_s, 0), u"22/12/2026"_s);
        QCOMPARE(db.value(u"bil_air"_s, u"Jumlah_perlu_bayar"_s, 0), u"-5.00"_s);
        QCOMPARE(db.value(u"bil_air"_s, u"BTRM"_s, 1), u"25.00"_s);
        QCOMPARE(db.column(u"bayaran_bank"_s, u"id_bank"_s),
                 (QStringList{u"JP001"_s, u"JP002"_s, u"JP003"_s}));
        QCOMPARE(store::journal::verify(conn.database()).whole, true);

        // The same file again posts nothing; a file overlapping it posts the new rows alone.
        const auto again = previewOf(db, file);
        QCOMPARE(banktest::statuses(again), (QStringList{3, u"sudah direkod"_s}));
        QCOMPARE(again.rows[0].why,
                 u"Direkod dahulu dengan resit 2026/000002 dari fail jompay-20261222.csv."_s);
        QVERIFY(!again.canPost());
        QCOMPARE(bank::post(accounts, again, u"Bank"_s).rows.size(), 0);
        const QByteArray overlap =
            (heading() + line(u"JP003"_s, u"22/12/2026 08:30:00"_s, u"25.00"_s, bank::ref1(1)) +
             line(u"JP004"_s, u"22/12/2026 09:30:00"_s, u"1.00"_s, bank::ref1(3)))
                .toUtf8();
        const auto next = previewOf(db, overlap, plainProfile(), u"jompay-20261223.csv"_s);
        QCOMPARE(banktest::statuses(next), (QStringList{u"sudah direkod"_s, u"akan direkod"_s}));
        const auto more = bank::post(accounts, next, u"Bank"_s);
        QCOMPARE(more.receipts.value(0).number(), u"2026/000005"_s);
        QCOMPARE(db.count(u"resit"_s), 5);
        QCOMPARE(db.count(u"bayaran_bank"_s), 4);

        // An id posted meanwhile by another window is refused by the store itself, nothing kept.
        const auto stale = previewOf(
            db, (heading() + line(u"JP005"_s, u"22/12/2026 09:40:00"_s, u"1.00"_s, bank::ref1(3)))
                    .toUtf8());
        QVERIFY(bank::post(accounts, stale, u"Bank"_s).failed < 0);
        const auto twice = bank::post(accounts, stale, u"Bank"_s);
        QCOMPARE(twice.failed, 0);
        QCOMPARE(twice.error, store::bank::alreadyPosted(u"JP005"_s));
        QCOMPARE(db.count(u"resit"_s), 6);
    }

    // A deleted account is named as such; a row that fails at posting stops the import there
    // and the rows before stay posted.
    void deletedAccountsAndAStop()
    {
        TestDb db;
        threeAccounts(db);
        store::Connection conn(db.path());
        QVERIFY(conn.open(nullptr));
        store::Accounts accounts(conn);
        QVERIFY(accounts.remove(*accounts.read(3)).ok());
        const QByteArray file =
            (heading() + line(u"A"_s, u"22/12/2026 10:00:00"_s, u"1.00"_s, bank::ref1(1)) +
             line(u"B"_s, u"22/12/2026 10:01:00"_s, u"1.00"_s, bank::ref1(3)) +
             line(u"C"_s, u"22/12/2026 10:02:00"_s, u"1.00"_s, bank::ref1(2)) +
             line(u"D"_s, u"22/12/2026 10:03:00"_s, u"1.00"_s, bank::ref1(1)))
                .toUtf8();
        const auto p = previewOf(db, file);
        QCOMPARE(banktest::statuses(p), (QStringList{u"akan direkod"_s, u"akaun dipadam"_s,
                                                     u"akan direkod"_s, u"akan direkod"_s}));
        // Siti's account goes after the preview: the import stops at her row.
        QVERIFY(accounts.remove(*accounts.read(2)).ok());
        const auto posted = bank::post(accounts, p, u"Bank"_s);
        QCOMPARE(posted.rows, QList<int>{0});
        QCOMPARE(posted.failed, 2);
        QVERIFY(!posted.error.isEmpty());
        QCOMPARE(db.count(u"resit"_s), 1);

        // The exceptions: every row not posted, with its status and reason, as the finance
        // office reads them.
        QTemporaryDir dir;
        const QString out = dir.filePath(u"pengecualian.csv"_s);
        QString error;
        QVERIFY(exporting::writeCsv(bank::exceptions(p, {0}), out, &error));
        QFile f(out);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(f.readAll().mid(3)).split(u"\r\n"_s);
        QCOMPARE(
            lines.mid(0, 4),
            (QStringList{
                u"Baris,ID Transaksi,Tarikh,Amaun,Ref-1,Akaun,Status,Sebab"_s,
                u"3,B,22/12/2026 10:01:00,1.00,%1,,akaun dipadam,Akaun 3 (Ref-1 %1) telah dipadam."_s
                    .arg(bank::ref1(3)),
                u"4,C,22/12/2026 10:02:00,1.00,%1,Tamu / 7,tidak direkod,Import berhenti sebelum baris ini."_s
                    .arg(bank::ref1(2)),
                u"5,D,22/12/2026 10:03:00,1.00,%1,Pasar / 12,tidak direkod,Import berhenti sebelum baris ini."_s
                    .arg(bank::ref1(1))}));
    }

    // A trailer with the count and the total: posted when it agrees, nothing when it does not.
    void trailers_data()
    {
        QTest::addColumn<QString>("trailer");
        QTest::addColumn<QString>("problem");
        QTest::newRow("agrees") << u"JUMLAH;2;31.50;"_s << QString();
        QTest::newRow("a row missing")
            << u"JUMLAH;3;31.50;"_s
            << u"Treler tidak sepadan: fail ada 2 baris berjumlah RM 31.50, treler menyatakan 3 "
               u"baris berjumlah RM 31.50."_s;
        QTest::newRow("another total")
            << u"JUMLAH;2;\"1,031.50\";"_s
            << u"Treler tidak sepadan: fail ada 2 baris berjumlah RM 31.50, treler menyatakan 2 "
               u"baris berjumlah RM 1,031.50."_s;
        QTest::newRow("no numbers")
            << u"TAMAT;;;"_s << u"Baris treler (baris 5) tiada bilangan dan jumlah: \"\", \"\"."_s;
    }
    void trailers()
    {
        QFETCH(QString, trailer);
        QFETCH(QString, problem);
        TestDb db;
        threeAccounts(db);
        bank::Profile p = plainProfile();
        p.skipTop = 2; // a title and a heading
        p.trailer = true;
        p.trailerCountColumn = 2;
        p.trailerTotalColumn = 3;
        // Semicolons and a Windows-1252 title, as some banks write them.
        QString text = u"Laporan Bayaran Biller – Disember\r\n"_s + heading() +
                       line(u"T1"_s, u"22/12/2026 10:15:00"_s, u"30.00"_s, bank::ref1(1)) +
                       line(u"T2"_s, u"22/12/2026 10:16:00"_s, u"1.50"_s, bank::ref1(2));
        text.replace(u',', u';');
        text += trailer + u"\r\n\r\n"_s;
        // The title's dash as Windows-1252 writes it.
        const auto pv = previewOf(db, QByteArray(text.toUtf8()).replace("\xE2\x80\x93", "\x96"), p);
        QCOMPARE(pv.parsed.encoding, bank::csv::Encoding::Windows1252);
        QCOMPARE(pv.parsed.delimiter, QChar(u';'));
        QCOMPARE(pv.rows.size(), 2);
        QVERIFY(pv.trailerChecked);
        QCOMPARE(pv.trailerProblem, problem);
        QCOMPARE(pv.canPost(), problem.isEmpty());
        store::Connection conn(db.path());
        QVERIFY(conn.open(nullptr));
        store::Accounts accounts(conn);
        QCOMPARE(bank::post(accounts, pv, u"Bank"_s).rows.size(), problem.isEmpty() ? 2 : 0);
        QCOMPARE(db.count(u"resit"_s), problem.isEmpty() ? 2 : 0);
    }

    // A date and a time in columns of their own, by a profile kept in the settings and read back.
    void profilesKept()
    {
        TestDb db;
        threeAccounts(db);
        bank::Profile p;
        p.nama = u"Bank Dua"_s;
        p.idColumn = 5;
        p.dateColumn = 1;
        p.timeColumn = 2;
        p.amountColumn = 3;
        p.refColumn = 4;
        p.skipTop = 0;
        p.skipBottom = 1;
        p.dateFormat = u"yyyy-MM-dd"_s;
        store::Connection conn(db.path());
        QVERIFY(conn.open(nullptr));
        QVERIFY(conn.write(
            [&](QSqlDatabase& d, QSqlError& err) { return bank::storeProfile(d, p, err); },
            nullptr));
        bank::Profile other = plainProfile();
        QVERIFY(conn.write(
            [&](QSqlDatabase& d, QSqlError& err) { return bank::storeProfile(d, other, err); },
            nullptr));
        QCOMPARE(bank::profileNames(conn.database()),
                 (QStringList{u"Bank Dua"_s, u"Bank Tembulor"_s}));
        QCOMPARE(bank::lastProfile(conn.database()), u"Bank Tembulor"_s);
        QCOMPARE(bank::storedProfile(conn.database(), u"Bank Dua"_s),
                 std::optional<bank::Profile>(p));
        const QByteArray file =
            "2026-12-22\t083000\t12.00\t000000018\tX1\n2026-12-22\t9:05\t3.00\t000000026\tX2\n"
            "TAMAT\t\t\t\t\n";
        const auto pv = previewOf(db, file, *bank::storedProfile(conn.database(), u"Bank Dua"_s));
        QCOMPARE(banktest::statuses(pv), (QStringList{u"akan direkod"_s, u"akan direkod"_s}));
        QCOMPARE(pv.rows[0].masa, QDateTime(QDate(2026, 12, 22), QTime(8, 30)));
        QCOMPARE(pv.rows[1].masa, QDateTime(QDate(2026, 12, 22), QTime(9, 5)));
        QCOMPARE(pv.rows[1].key, 2);
        // The settings journal each profile kept.
        QSqlQuery q(conn.database());
        QVERIFY(q.exec(u"SELECT COUNT(*) FROM sejarah WHERE jenis = 'Tetapan'"_s) && q.next());
        QVERIFY(q.value(0).toInt() >= 3);
    }

    // The day of the bank's payments: the counter's and the bank's totals beside the day's, and
    // no gap named where a number is held by a receipt of another day (the bank's payments of
    // yesterday take their numbers when today's file is posted, after today's first receipt).
    void theDailyCollection()
    {
        TestDb db;
        threeAccounts(db);
        const FixedClock clock(QDateTime(QDate(2026, 12, 22), QTime(9, 0)));
        QVERIFY(pay(db, 3, u"5.00"_s)); // 2026/000001 on the 22nd at 09:00
        const auto p = previewOf(
            db, (heading() + line(u"Y1"_s, u"21/12/2026 15:00:00"_s, u"30.00"_s, bank::ref1(1)) +
                 line(u"Y2"_s, u"21/12/2026 20:00:00"_s, u"20.00"_s, bank::ref1(2)))
                    .toUtf8());
        store::Connection conn(db.path());
        QVERIFY(conn.open(nullptr));
        store::Accounts accounts(conn);
        QCOMPARE(bank::post(accounts, p, u"Bank"_s).rows.size(), 2); // 2 and 3, of the 21st
        QVERIFY(pay(db, 3, u"1.00"_s));                              // 4, on the 22nd

        receipts::Collection c;
        QVERIFY(receipts::readCollection(conn.database(), QDate(2026, 12, 21), QDate(2026, 12, 21),
                                         &c));
        QCOMPARE(c.whole.count, 2);
        QCOMPARE(c.bank.count, 2);
        QCOMPARE(c.kaunter.count, 0);
        QCOMPARE(c.missing, QStringList());
        QCOMPARE(receipts::waysLine(c),
                 u"Kaunter : 0 resit, RM 0.00    Bank : 2 resit, RM 50.00"_s);
        QVERIFY(receipts::readCollection(conn.database(), QDate(2026, 12, 22), QDate(2026, 12, 22),
                                         &c));
        QCOMPARE(c.kaunter.count, 2);
        QCOMPARE(receipts::money(c.kaunter.sen), u"6.00"_s);
        QCOMPARE(c.bank.count, 0);
        QCOMPARE(c.missing, QStringList());
        QCOMPARE(c.otherDays, (QStringList{u"2026/000002"_s, u"2026/000003"_s}));
        QVERIFY(receipts::summaryLines(c).contains(
            u"Resit bertarikh hari lain : 2026/000002, 2026/000003"_s));
        const auto t = receipts::receiptsTable(c);
        QCOMPARE(t.rows[0].last().text, u"Kaunter"_s);
        QVERIFY(receipts::readCollection(conn.database(), QDate(2026, 12, 21), QDate(2026, 12, 22),
                                         &c));
        QCOMPARE(receipts::money(c.bank.sen), u"50.00"_s);
        QCOMPARE(receipts::money(c.kaunter.sen), u"6.00"_s);
        QCOMPARE(c.otherDays, QStringList());
        // A number really missing is still named.
        db.tamper(u"bayaran_bank"_s, u"DELETE FROM bayaran_bank WHERE bilangan = 3"_s);
        db.tamper(u"resit"_s, u"DELETE FROM resit WHERE bilangan = 3"_s);
        QVERIFY(receipts::readCollection(conn.database(), QDate(2026, 12, 22), QDate(2026, 12, 22),
                                         &c));
        QCOMPARE(c.missing, QStringList{u"2026/000003"_s});
    }

private:
    // A payment at the counter, through the write path.
    static bool pay(const TestDb& db, qint64 key, const QString& amount)
    {
        store::Connection conn(db.path());
        if (!conn.open(nullptr))
            return false;
        store::Accounts accounts(conn);
        const auto a = accounts.read(key);
        return a && accounts.payment(*a, amount, u"22/12/2026"_s).ok();
    }
};

QTEST_MAIN(TestBankPosting)
#include "test_bank_posting.moc"
