// Receipts in the store: a number for every payment in its transaction, one series a year
// with no gap, never changed; the cancellation of a payment; the daily collection's figures.
#include "receipts.h"
#include "receipts/collection.h"
#include "receipts/words.h"
#include "store/operations/settings.h"
#include "store/steps/database.h"
#include "store/steps/steps.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace kelumbar;
using store::journal::Entry;

namespace {

// The fixture account used by most of the tests below. Amounts are text with a thousands comma, as
// in "1,300.00", and the balances passed to pay() are mostly worked out from that sum due, so
// changing it means changing them too.
QMap<QString, QString> ali()
{
    return {{u"Nama"_s, u"Ali bin Abu"_s},
            {u"No"_s, u"12"_s},
            {u"Gerai"_s, u"Pasar Besar"_s},
            {u"BTRM"_s, u"10.00"_s},
            {u"BTT"_s, u"05/10/2026"_s},
            {u"Bacaan_semasa"_s, u"120"_s},
            {u"Bil_semasa"_s, u"11.40"_s},
            {u"Tunggakan"_s, u"13.60"_s},
            {u"Jumlah_perlu_bayar"_s, u"1,300.00"_s}};
}

// Reads one account field by field, following the list in store::bilAir(), so that two snapshots
// can be compared as whole lists. A field added to that list is then covered by the before and
// after comparisons without a change here.
QStringList rowOf(const TestDb& db, int row = 0)
{
    QStringList out;
    for (const auto& f : store::bilAir().fields)
        out << db.value(u"bil_air"_s, f.name, row);
    return out;
}

// Reads the journal through a connection of its own, apart from any the test holds, so it sees
// what was stored in the file. The callers rely on the order being oldest first: last() is the
// newest entry of the account.
QList<Entry> entriesOf(const TestDb& db, qint64 account)
{
    store::Connection c(db.path());
    c.open(nullptr);
    return store::journal::entriesOf(c.database(), account);
}

// The key as the number that pay() and the journal take. Row 0 is the account added first and row
// 1 the second. Text that is no number would give 0.
qint64 keyOf(const TestDb& db, int row = 0)
{
    return db.value(u"bil_air"_s, store::kKey, row).toLongLong();
}

} // namespace

class TestReceipts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyPaymentTakesTheNextNumber()
    {
        // The settings' entries take their times too.
        Clock clock({at(2026, 12, 22, 8, 0), at(2026, 12, 22, 9, 30, 5),
                     at(2026, 12, 22, 9, 30, 30), at(2026, 12, 22, 9, 31),
                     at(2026, 12, 22, 10, 0)});
        // Five times for five stores: the officer at 08:00, Ali's payment at 09:30:05, the code at
        // 09:30:30, Siti's payment at 09:31 and Ali's second at 10:00.
        TestDb db;
        db.addAccount(ali());
        db.addAccount(u"Tamu"_s, u"Siti"_s, u"3"_s);
        store::Connection conn(db.path());
        QVERIFY(conn.open(nullptr));
        QVERIFY(
            store::settings::store(conn, receipts::kPegawai, u"Siti binti Ahmad"_s, {}, nullptr));
        QVERIFY(pay(db.path(), keyOf(db), u"1,234.50"_s, u"65.50"_s));
        // Set between the first and second payments on purpose: the first receipt must keep an
        // empty code while the second holds 76101, which shows that a receipt keeps its own copy
        // and does not look the setting up later.
        QVERIFY(store::settings::store(conn, receipts::kKodHasil, u"76101"_s, {}, nullptr));
        QVERIFY(pay(db.path(), keyOf(db, 1), u"30.00"_s, u"0.00"_s));
        QVERIFY(pay(db.path(), keyOf(db), u"65.50"_s, u"0.00"_s));

        const auto r = receiptsOf(db.path());
        QCOMPARE(numbersOf(db.path()),
                 (QStringList{u"2026/000001"_s, u"2026/000002"_s, u"2026/000003"_s}));
        QCOMPARE(r[0].nama, u"Ali bin Abu"_s);
        QCOMPARE(r[0].no, u"12"_s);
        QCOMPARE(r[0].gerai, u"Pasar Besar"_s);
        // 1,300.00 due less 1,234.50 paid leaves 65.50. The three stand on the receipt itself, so
        // it can be read without the account, which goes on changing.
        QCOMPARE((QStringList{r[0].amaun, r[0].sebelum, r[0].baki}),
                 (QStringList{u"1,234.50"_s, u"1,300.00"_s, u"65.50"_s}));
        QCOMPARE(r[0].masa, u"2026-12-22T09:30:05+08:00"_s);
        // The officer and the code as they were set when each receipt was issued.
        QCOMPARE((QStringList{r[0].pegawai, r[0].kodHasil}),
                 (QStringList{u"Siti binti Ahmad"_s, QString()}));
        QCOMPARE((QStringList{r[1].pegawai, r[1].kodHasil}),
                 (QStringList{u"Siti binti Ahmad"_s, u"76101"_s}));
        // Ali's second receipt starts from the 65.50 his first one left. Siti's payment in between
        // took a number of the same series but has no part in his balance.
        QCOMPARE((QStringList{r[2].sebelum, r[2].baki}), (QStringList{u"65.50"_s, u"0.00"_s}));
        // Each receipt is of its payment's entry.
        for (const auto& receipt : r) {
            // The entry is looked up by the id the receipt holds, within the receipt's own
            // account, so a receipt tied to another account's entry would not be found. The check
            // on the iterator must come before it is dereferenced.
            const auto e = entriesOf(db, receipt.account);
            const auto it = std::find_if(e.begin(), e.end(),
                                         [&](const Entry& x) { return x.id == receipt.entry; });
            QVERIFY(it != e.end());
            QCOMPARE(it->jenis, u"Bayaran"_s);
            QCOMPARE(it->masa, receipt.masa);
        }
    }

    // An older file brought up to date has the receipts' tables; its first payment takes the
    // first number, and a file that claims the version without them is refused.
    void anUpgradedFileTakesReceipts()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"bil air.db"_s);
        QString error;
        QVERIFY(store::createEmptyTables(path, &error));
        {
            // The inner block closes this connection before the upgrade opens the same file by its
            // path. The query is declared after the connection and so is destroyed before it.
            store::Connection conn(path);
            QVERIFY(conn.open(nullptr));
            QSqlQuery q(conn.database());
            QVERIFY(q.exec(u"INSERT INTO password (password) VALUES ('rahsia')"_s));
            QVERIFY(q.exec(u"INSERT INTO Harga (kadar_tetap, kiri, atas, jenis_kedudukan, tanda) "
                           "VALUES ('3', 0, 0, 1, 'Laporan')"_s));
            QVERIFY(q.exec(
                u"INSERT INTO bil_air (Nama, Jumlah_perlu_bayar) VALUES ('Ali', '30.00')"_s));
        }
        QVERIFY2(store::upgrade(path, &error), qPrintable(error));
        // The account is the first row put into a new table, hence the key 1.
        QVERIFY(pay(path, 1, u"30.00"_s, u"0.00"_s));
        // No Clock is set in this test, so the year in the number is that of the machine's date.
        QCOMPARE(numbersOf(path).value(0), u"%1/000001"_s.arg(QDate::currentDate().year()));
        QVERIFY(store::tablesOfVersion(store::latestVersion()).contains(u"resit_batal"_s));

        TestDb db;
        // The second half starts from a complete database and takes one table away. The text
        // returned by the check has to name that table, not merely report a failure.
        db.exec(u"DROP TABLE resit_batal"_s);
        QVERIFY(store::checkDatabase(db.path()).contains(u"resit_batal"_s));
    }

    // The same amount paid twice running: the amount is the entry's, not a change of it.
    void theSameAmountAgain()
    {
        // The fixture already holds 10.00 in BTRM, so paying 10.00 leaves that field as it was. A
        // receipt that took its amount from the changed fields would find none here.
        TestDb db;
        db.addAccount(ali());
        QVERIFY(pay(db.path(), keyOf(db), u"10.00"_s, u"1,290.00"_s));
        QCOMPARE(receiptsOf(db.path()).value(0).amaun, u"10.00"_s);
    }

    void theCountStartsAgainEachYear()
    {
        Clock clock({at(2026, 12, 31, 23, 59, 30), at(2026, 12, 31, 23, 59, 50),
                     at(2027, 1, 1, 0, 0, 10), at(2027, 1, 1, 8, 0)});
        TestDb db;
        db.addAccount(ali());
        for (const QString& amount : {u"1.00"_s, u"2.00"_s, u"3.00"_s, u"4.00"_s})
            QVERIFY(pay(db.path(), keyOf(db), amount, u"0.00"_s));
        QCOMPARE(numbersOf(db.path()), (QStringList{u"2026/000001"_s, u"2026/000002"_s,
                                                    u"2027/000001"_s, u"2027/000002"_s}));

        // Each day's collection is whole on its own: its receipts, no gap invented at the turn
        // of the year, and the two days together add up.
        store::Connection conn(db.path());
        QVERIFY(conn.open(nullptr));
        const auto dayOf = [&](const QDate& from, const QDate& to) {
            receipts::Collection c;
            QString error;
            if (!receipts::readCollection(conn.database(), from, to, &c, &error))
                qWarning("%s", qPrintable(error));
            return c;
        };
        const auto numbers = [](const receipts::Collection& c) {
            QStringList out;
            for (const auto& r : c.counted)
                out << r.number();
            return out;
        };
        const auto last = dayOf(QDate(2026, 12, 31), QDate(2026, 12, 31));
        QCOMPARE(numbers(last), (QStringList{u"2026/000001"_s, u"2026/000002"_s}));
        QCOMPARE(receipts::money(last.whole.sen), u"3.00"_s);
        QCOMPARE((QStringList{last.first, last.last}),
                 (QStringList{u"2026/000001"_s, u"2026/000002"_s}));
        QVERIFY2(last.missing.isEmpty(), qPrintable(last.missing.join(u", "_s)));
        const auto first = dayOf(QDate(2027, 1, 1), QDate(2027, 1, 1));
        QCOMPARE(numbers(first), (QStringList{u"2027/000001"_s, u"2027/000002"_s}));
        QCOMPARE(receipts::money(first.whole.sen), u"7.00"_s);
        QVERIFY2(first.missing.isEmpty(), qPrintable(first.missing.join(u", "_s)));
        const auto both = dayOf(QDate(2026, 12, 31), QDate(2027, 1, 1));
        QCOMPARE(both.whole.count, 4);
        QCOMPARE(receipts::money(both.whole.sen), u"10.00"_s);
        QCOMPARE(both.days.size(), 2);
        QVERIFY2(both.missing.isEmpty(), qPrintable(both.missing.join(u", "_s)));
    }

    // A store that fails takes no number; the payment stored after takes the next one.
    void aFailedStoreUsesNoNumber()
    {
        Clock clock({at(2026, 12, 22, 9, 0)});
        TestDb db;
        db.addAccount(ali());
        QVERIFY(pay(db.path(), keyOf(db), u"5.00"_s, u"1,295.00"_s));
        db.failWhen(u"gagal"_s, u"BEFORE UPDATE"_s, u"bil_air"_s, u"new.\"BTRM\" = '7.00'"_s,
                    u"cakera penuh"_s);
        store::Cursor c(db.path(), store::bilAir());
        QVERIFY(c.open());
        QVERIFY(!pay(c, u"7.00"_s, u"1,288.00"_s));
        QCOMPARE(numbersOf(db.path()), QStringList{u"2026/000001"_s});
        QCOMPARE(db.count(u"sejarah"_s), 1);
        db.dropFault(u"gagal"_s, u"bil_air"_s);
        QVERIFY(c.storeChanges()); // the same payment, stored at the next move
        QCOMPARE(numbersOf(db.path()), (QStringList{u"2026/000001"_s, u"2026/000002"_s}));
        QCOMPARE(receiptsOf(db.path()).value(1).amaun, u"7.00"_s);
    }

    // A receipt that cannot be written takes the payment and its entry back with it.
    void aReceiptNotWrittenIsNoPayment()
    {
        TestDb db;
        db.addAccount(ali());
        const QStringList before = rowOf(db);
        // The fault sits on the receipts' table and not on the account's. The unchanged row and
        // the empty journal therefore show that the three writes stand or fall together.
        db.failWhen(u"gagal"_s, u"BEFORE INSERT"_s, u"resit"_s, {}, u"gagal"_s);
        QVERIFY(!pay(db.path(), keyOf(db), u"5.00"_s, u"1,295.00"_s));
        QCOMPARE(rowOf(db), before);
        QCOMPARE(db.count(u"sejarah"_s), 0);
    }

    void receiptsAreNeverChanged()
    {
        TestDb db;
        db.addAccount(ali());
        QVERIFY(pay(db.path(), keyOf(db), u"5.00"_s, u"1,295.00"_s));
        store::Connection conn(db.path());
        QVERIFY(conn.open(nullptr));
        // Plain SQL goes past the receipts code, so the refusals that follow come from the
        // database itself and hold for other programs that write to the file as well.
        QSqlQuery q(conn.database());
        QVERIFY(!q.exec(u"UPDATE resit SET amaun = '500.00'"_s));
        QVERIFY(q.lastError().text().contains(u"tidak boleh diubah"_s));
        QVERIFY(!q.exec(u"DELETE FROM resit"_s));
        QVERIFY(q.lastError().text().contains(u"tidak boleh dipadam"_s));
        // Another number than the next one of its year is refused: no gap, no number twice.
        for (int n : {1, 3}) {
            // With one receipt stored the next number is 2, so 1 would be a repeat and 3 would
            // leave a gap. The new row copies the stored one but moves its entry by 100, so that
            // it differs from the existing receipt in that too.
            QVERIFY(
                !q.exec(u"INSERT INTO resit SELECT tahun, %1, sejarah + 100, masa, turutan, "
                        u"\"No\", \"Gerai\", "
                        "\"Nama\", amaun, sebelum, baki, kod_hasil, pegawai FROM resit"_s.arg(n)));
        }
        // Receipt 7 does not exist, so there is nothing to cancel.
        QVERIFY(!q.exec(u"INSERT INTO resit_batal VALUES (2026, 7, 99, 'x', 'tiada resit ini')"_s));
        // Receipt 1 does exist; here it is the reason, made of spaces alone, that is refused.
        QVERIFY(!q.exec(u"INSERT INTO resit_batal VALUES (2026, 1, 99, 'x', '  ')"_s));
        QCOMPARE(db.count(u"resit"_s), 1);
        QCOMPARE(db.count(u"resit_batal"_s), 0);
        QCOMPARE(receiptsOf(db.path()).value(0).amaun, u"5.00"_s);
    }

    // The account goes back to exactly what it held before the payment, in one transaction with
    // the cancellation entry; the number stays used.
    void cancellationRestoresTheAccount()
    {
        Clock clock({at(2026, 12, 22, 9, 0), at(2026, 12, 22, 11, 15)});
        TestDb db;
        db.addAccount(ali());
        const QStringList before = rowOf(db);
        QVERIFY(pay(db.path(), keyOf(db), u"1,234.50"_s, u"65.50"_s));
        // Makes sure the payment did change the account; without this the later comparison with
        // the first snapshot could pass with nothing restored.
        QVERIFY(rowOf(db) != before);
        store::Connection conn(db.path());
        QVERIFY(conn.open(nullptr));
        const Entry payment = entriesOf(db, keyOf(db)).last();
        // An empty text means that the payment may be cancelled; otherwise the text is the reason
        // why not.
        QCOMPARE(store::journal::whyNotCancellable(conn.database(), payment), QString());
        QString error;
        // The result is the id of the new cancellation entry, or 0 when nothing was cancelled,
        // which is why it can serve as the condition of the check below.
        const qint64 id = receipts::cancel(conn, payment, u"Salah akaun"_s, &error);
        QVERIFY2(id, qPrintable(error));
        // Compares each field as stored text, so a value put back in another form, such as 1300.00
        // for 1,300.00, would fail.
        QCOMPARE(rowOf(db), before);
        const Entry e = entriesOf(db, keyOf(db)).last();
        QCOMPARE(e.id, id);
        QCOMPARE(e.jenis, u"Batal bayaran"_s);
        QCOMPARE(e.catatan, u"Resit 2026/000001 dibatalkan. Sebab: Salah akaun"_s);
        // The cancellation is an entry of its own with the amount negated, and the payment's entry
        // stays. The balance goes from 65.50 back to 1,300.00.
        QCOMPARE(e.bayaran, u"-1,234.50"_s);
        QCOMPARE(e.baki, u"1,300.00"_s);
        const auto r = receiptsOf(db.path());
        QCOMPARE(r.size(), 1);
        QVERIFY(r[0].batal);
        QCOMPARE(r[0].batal->sebab, u"Salah akaun"_s);
        // The cancelled receipt points to the cancellation's entry and carries its time, 11:15,
        // while the receipt's own time stays that of the payment.
        QCOMPARE(r[0].batal->entry, id);
        QCOMPARE(r[0].batal->masa, u"2026-12-22T11:15:00+08:00"_s);
        // The next payment takes the next number.
        QVERIFY(pay(db.path(), keyOf(db), u"300.00"_s, u"1,000.00"_s));
        QCOMPARE(numbersOf(db.path()), (QStringList{u"2026/000001"_s, u"2026/000002"_s}));
        QVERIFY(!receiptsOf(db.path())[1].batal);
        // The journal must still check as whole after a payment, its cancellation and another
        // payment, since a cancellation adds to it and rewrites nothing.
        QVERIFY(store::journal::verify(conn.database()).whole);
    }

    void onlyTheLatestPaymentIsCancelled()
    {
        TestDb db;
        db.addAccount(ali());
        QVERIFY(pay(db.path(), keyOf(db), u"100.00"_s, u"1,200.00"_s));
        {
            // A new reading stored through the journal becomes the account's latest entry, so the
            // payment is no longer the last one.
            store::Cursor c(db.path(), store::bilAir());
            QVERIFY(c.open());
            c.setField(u"Bacaan_semasa"_s, u"140"_s);
            QVERIFY(c.Update({store::journal::Kind::BacaanBaru, {}, {}}));
        }
        // Taken after both stores, so that the comparison at the end shows the refused
        // cancellations left the new reading in place.
        const QStringList now = rowOf(db);
        store::Connection conn(db.path());
        QVERIFY(conn.open(nullptr));
        const QList<Entry> e = entriesOf(db, keyOf(db));
        QCOMPARE(e.size(), 2);
        // The refusal has to say which kind of entry stands in the way, so the user can see why
        // the payment is closed to cancellation.
        const QString why = store::journal::whyNotCancellable(conn.database(), e[0]);
        QVERIFY2(why.contains(u"entri selepasnya"_s) && why.contains(u"Bacaan baru"_s),
                 qPrintable(why));
        QString error;
        QCOMPARE(receipts::cancel(conn, e[0], u"Salah"_s, &error), 0);
        // The cancellation gives the same text as the question asked beforehand, so a window can
        // show either one.
        QCOMPARE(error, why);
        // This entry is the latest but is a reading: being last is not enough, it must also be a
        // payment.
        QCOMPARE(store::journal::whyNotCancellable(conn.database(), e[1]),
                 u"Entri ini bukan bayaran."_s);
        QCOMPARE(receipts::cancel(conn, e[1], u"Salah"_s, &error), 0);
        QCOMPARE(rowOf(db), now);
        QCOMPARE(db.count(u"sejarah"_s), 2);
        QCOMPARE(db.count(u"resit_batal"_s), 0);
    }

    void aPaymentIsCancelledOnceAndWithAReason()
    {
        TestDb db;
        db.addAccount(ali());
        QVERIFY(pay(db.path(), keyOf(db), u"100.00"_s, u"1,200.00"_s));
        store::Connection conn(db.path());
        QVERIFY(conn.open(nullptr));
        const Entry payment = entriesOf(db, keyOf(db)).last();
        QString error;
        // Spaces alone count as no reason. The refusal writes nothing, so the same payment can
        // still be cancelled with a proper reason below.
        QCOMPARE(receipts::cancel(conn, payment, u"   "_s, &error), 0);
        QCOMPARE(error, u"Sebab pembatalan tidak boleh kosong."_s);
        QCOMPARE(db.count(u"sejarah"_s), 1);
        QVERIFY(receipts::cancel(conn, payment, u"Bayaran berganda"_s, &error));
        // The first cancellation is now the account's latest entry, and the refusal of the second
        // names it. One row in resit_batal shows that the receipt was not marked twice.
        QCOMPARE(receipts::cancel(conn, payment, u"Lagi"_s, &error), 0);
        QVERIFY(error.contains(u"Batal bayaran"_s));
        QCOMPARE(db.count(u"resit_batal"_s), 1);
    }

    // A store made outside the journal since the payment: nothing is taken back.
    void anAccountChangedSinceIsNotRestored()
    {
        TestDb db;
        db.addAccount(ali());
        QVERIFY(pay(db.path(), keyOf(db), u"100.00"_s, u"1,200.00"_s));
        // Written by plain SQL, this change has no journal entry, so the payment still looks like
        // the latest one. Only a comparison of the account with what the payment left can notice
        // it.
        db.exec(u"UPDATE bil_air SET \"Tunggakan\" = '999.00'"_s);
        store::Connection conn(db.path());
        QVERIFY(conn.open(nullptr));
        QString error;
        QCOMPARE(receipts::cancel(conn, entriesOf(db, keyOf(db)).last(), u"Salah"_s, &error), 0);
        // The error names the field that differs, and the 999.00 stays: going back would have
        // wiped out a change the journal knows nothing of.
        QVERIFY2(error.contains(u"Tunggakan"_s), qPrintable(error));
        QCOMPARE(db.value(u"bil_air"_s, u"Tunggakan"_s), u"999.00"_s);
    }

    void dailyCollection()
    {
        // The fourth time, 10:00 on the 22nd, goes to the cancellation, which is a store like the
        // payments. The last one falls on the 23rd.
        Clock clock({at(2026, 12, 21, 16, 0), at(2026, 12, 22, 8, 30), at(2026, 12, 22, 9, 15),
                     at(2026, 12, 22, 10, 0), at(2026, 12, 22, 10, 5), at(2026, 12, 23, 8, 0)});
        TestDb db;
        db.addAccount(ali());
        db.addAccount(u"Tamu"_s, u"Siti"_s, u"3"_s);
        QVERIFY(pay(db.path(), keyOf(db), u"50.00"_s, u"1,250.00"_s));  // 21st: 000001
        QVERIFY(pay(db.path(), keyOf(db, 1), u"30.00"_s, u"-30.00"_s)); // 22nd: 000002
        QVERIFY(pay(db.path(), keyOf(db), u"1,200.25"_s, u"49.75"_s));  // 22nd: 000003, cancelled
        store::Connection conn(db.path());
        QVERIFY(conn.open(nullptr));
        QString error;
        QVERIFY2(receipts::cancel(conn, entriesOf(db, keyOf(db)).last(), u"Amaun salah"_s, &error),
                 qPrintable(error));                                   // at 10:00
        // After the cancellation Ali owes 1,250.00 again, so 1,200.20 leaves 49.80. It differs by
        // five sen from the cancelled 1,200.25, so a total that counted the wrong one would show.
        QVERIFY(pay(db.path(), keyOf(db), u"1,200.20"_s, u"49.80"_s)); // 22nd: 000004
        QVERIFY(pay(db.path(), keyOf(db, 1), u"0.05"_s, u"-30.05"_s)); // 23rd: 000005

        receipts::Collection c;
        const QDate day(2026, 12, 22);
        // Both ends of the range are included, so the same date twice means that one day.
        QVERIFY(receipts::readCollection(conn.database(), day, day, &c, &error));
        QStringList counted;
        for (const auto& r : c.counted)
            counted << r.number();
        QCOMPARE(counted, (QStringList{u"2026/000002"_s, u"2026/000004"_s}));
        QCOMPARE(c.whole.count, 2);
        // Totals are kept as whole sen and turned into text only at the end: 3,000 and 120,020
        // make 123,020, shown as 1,230.20. The cancelled 1,200.25 is left out.
        QCOMPARE(receipts::money(c.whole.sen), u"1,230.20"_s);
        QCOMPARE(c.cancelled.size(), 1);
        QCOMPARE(c.cancelled[0].number(), u"2026/000003"_s);
        QCOMPARE(c.cancelled[0].batal->sebab, u"Amaun salah"_s);
        QCOMPARE(c.first, u"2026/000002"_s);
        QCOMPARE(c.last, u"2026/000004"_s);
        // Number 3 is not counted in the total but still fills its place in the series, so a
        // cancellation does not pass for a gap.
        QVERIFY(c.missing.isEmpty());
        QStringList summary{u"Jumlah 22/12/2026 : 2 resit, RM 1,230.20"_s,
                            u"Kaunter : 2 resit, RM 1,230.20    Bank : 0 resit, RM 0.00"_s,
                            u"Resit pertama : 2026/000002    Resit terakhir : 2026/000004"_s,
                            u"Resit dibatalkan : 1 (tidak dikira)"_s};
        // On a server each counter's total stands beside the day's.
        if (TestDb::onServer())
            summary.insert(2, u"Mengikut kaunter - Kaunter 1 : 2 resit, RM 1,230.20"_s);
        // The whole list is compared, so the order of the lines is checked too; the counter's line
        // comes third, right after the split between Kaunter and Bank.
        QCOMPARE(receipts::summaryLines(c), summary);
        const auto rows = receipts::receiptsTable(c).rows;
        QCOMPARE(rows.size(), 2);
        QCOMPARE((QStringList{rows[1][0].text, rows[1][1].text, rows[1][2].text, rows[1][3].text,
                              rows[1][4].text}),
                 (QStringList{u"22/12/2026 10:05"_s, u"2026/000004"_s, u"Pasar Besar / 12"_s,
                              u"Ali bin Abu"_s, u"1,200.20"_s}));
        QCOMPARE(receipts::cancelledTable(c).rows.value(0).value(6).text, u"Amaun salah"_s);

        // A range: a total for each day and for the whole.
        QVERIFY(receipts::readCollection(conn.database(), QDate(2026, 12, 21), QDate(2026, 12, 23),
                                         &c, &error));
        // The same object is filled again, and a count of 4 and not 6 shows that a reading
        // replaces the earlier figures. The sum is 50.00 + 30.00 + 1,200.20 + 0.05 = 1,280.25.
        QCOMPARE(c.whole.count, 4);
        QCOMPARE(receipts::money(c.whole.sen), u"1,280.25"_s);
        QCOMPARE(c.first, u"2026/000001"_s);
        QCOMPARE(c.last, u"2026/000005"_s);
        // The days come first in order of date and the total of the range after them. The lines
        // that follow are not compared here.
        QCOMPARE(receipts::summaryLines(c).mid(0, 4),
                 (QStringList{u"Jumlah 21/12/2026 : 1 resit, RM 50.00"_s,
                              u"Jumlah 22/12/2026 : 2 resit, RM 1,230.20"_s,
                              u"Jumlah 23/12/2026 : 1 resit, RM 0.05"_s,
                              u"Jumlah 21/12/2026 hingga 23/12/2026 : 4 resit, RM 1,280.25"_s}));

        // A day without a payment.
        QVERIFY(receipts::readCollection(conn.database(), QDate(2026, 12, 24), QDate(2026, 12, 24),
                                         &c, &error));
        // Also read into the object used before: the count falls to 0 and the first number is
        // emptied, so nothing remains of the previous range.
        QCOMPARE(c.whole.count, 0);
        QVERIFY(c.first.isEmpty());
    }

    // A number the range lacks between its first and last shows.
    void aGapShows()
    {
        // The receipts are built by hand, since collect() works on a list and needs no database.
        // The values are given by position, so a field added to or moved in Receipt must be
        // matched here.
        QList<receipts::Receipt> list;
        for (qint64 n : {4, 5, 8})
            list << receipts::Receipt{
                2026,      n,      n,        1,         u"2026-12-22T09:00:00+08:00"_s,
                u"1"_s,    u"A"_s, u"Ali"_s, u"1.00"_s, u"1.00"_s,
                u"0.00"_s, {},     {},       {},        {},
                {}};
        // From 4, 5 and 8 the numbers 6 and 7 are found missing; the years and the day are the
        // same for all three.
        const auto c = receipts::collect(QDate(2026, 12, 22), QDate(2026, 12, 22), list);
        QCOMPARE(c.missing, (QStringList{u"2026/000006"_s, u"2026/000007"_s}));
        QCOMPARE(receipts::summaryLines(c).last(),
                 u"Nombor resit tiada : 2026/000006, 2026/000007"_s);
    }

    // A number missing at either end of a day shows as well as one inside it; a number a
    // restore took out is listed apart and is no gap.
    void gapsAtTheEndsAndLostNumbers()
    {
        Clock clock({at(2026, 12, 21, 16, 0), at(2026, 12, 22, 8, 0), at(2026, 12, 22, 9, 0),
                     at(2026, 12, 22, 10, 0), at(2026, 12, 23, 8, 0), at(2026, 12, 23, 9, 0)});
        TestDb db;
        db.addAccount(ali());
        for (int i = 0; i < 6; ++i)
            QVERIFY(pay(db.path(), keyOf(db), u"1.00"_s, u"1,299.00"_s)); // 1 on the 21st, 2-4, 5-6
        // Receipts 2 and 4 taken away outside the program, 6 lost in a restore.
        db.tamper(u"resit"_s, u"DELETE FROM resit WHERE bilangan IN (2, 4, 6)"_s);
        // Number 6 is recorded as lost, with the time its payment had and the name of the backup.
        // This row alone sets it apart from 2 and 4, which were deleted in the same statement.
        db.exec(u"INSERT INTO resit_hilang VALUES (2026, 6, '2026-12-23T09:00:00+08:00', "
                "'bil air-20261223-120000.db', '2026-12-23T12:00:00+08:00')"_s);
        store::Connection conn(db.path());
        QVERIFY(conn.open(nullptr));
        receipts::Collection c;
        QString error;
        QVERIFY2(receipts::readCollection(conn.database(), QDate(2026, 12, 22), QDate(2026, 12, 22),
                                          &c, &error),
                 qPrintable(error));
        // Only number 3 is left on the 22nd, so the gaps cannot be seen from that day alone. They
        // follow from its neighbours: 1 on the 21st and 5 on the 23rd.
        QCOMPARE(c.missing, (QStringList{u"2026/000002"_s, u"2026/000004"_s}));
        QVERIFY(c.lost.isEmpty());
        QVERIFY2(receipts::readCollection(conn.database(), QDate(2026, 12, 23), QDate(2026, 12, 23),
                                          &c, &error),
                 qPrintable(error));
        // Number 4 shows on both days, because with the receipt gone its place is known only to be
        // between 3 and 5. Number 2 does not show here, as 3 comes after it.
        QCOMPARE(c.missing, QStringList{u"2026/000004"_s}); // at the start of the 23rd
        QCOMPARE(c.lost.size(), 1);
        QCOMPARE(
            receipts::numberLines(c).last(),
            u"Resit hilang semasa pemulihan : 2026/000006 (dalam sandaran bil air-20261223-120000.db)"_s);
        // The day's printout ends its totals with the journal's end.
        QVERIFY(c.journalEnd > 0);
        QCOMPARE(c.chain.size(), 16);
        QCOMPARE(receipts::journalEndText(c),
                 u"Akhir sejarah : entri %1, rantai %2"_s.arg(c.journalEnd).arg(c.chain));
    }

    void csvHoldsTheWholeReport()
    {
        Clock clock({at(2026, 12, 22, 8, 30), at(2026, 12, 22, 9, 0), at(2026, 12, 22, 9, 30)});
        TestDb db;
        db.addAccount(ali());
        QVERIFY(pay(db.path(), keyOf(db), u"50.00"_s, u"1,250.00"_s));
        store::Connection conn(db.path());
        QVERIFY(conn.open(nullptr));
        // The reason holds a comma and quotation marks on purpose, to make the export quote the
        // field.
        QVERIFY(receipts::cancel(conn, entriesOf(db, keyOf(db)).last(), u"Salah, \"akaun\""_s,
                                 nullptr));
        QVERIFY(pay(db.path(), keyOf(db), u"20.00"_s, u"1,280.00"_s));
        receipts::Collection c;
        QVERIFY(receipts::readCollection(conn.database(), QDate(2026, 12, 22), QDate(2026, 12, 22),
                                         &c));
        // The bytes start with the three of the UTF-8 byte order mark, which are checked and then
        // cut off so that the first heading can be compared as plain text.
        const QByteArray bytes = exporting::csv(receipts::csvTable(c));
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        const QString csv = QString::fromUtf8(bytes.mid(3));
        // The cancelled receipt keeps its line, with Batal, the time and the reason, but the
        // totals count only the 20.00. The reason is wrapped in quotation marks and its own are
        // doubled. Eleven lines are compared, up to the second empty one.
        QCOMPARE(
            csv.split(u"\r\n"_s).mid(0, 11),
            (QStringList{
                u"Masa,No. Resit,Gerai,No,Nama,Amaun,Status,Dibatalkan,Sebab,Cara"_s,
                u"22/12/2026 08:30,2026/000001,Pasar Besar,12,Ali bin "
                u"Abu,50.00,Batal,22/12/2026 09:00,"
                "\"Salah, \"\"akaun\"\"\",Kaunter"_s,
                u"22/12/2026 09:30,2026/000002,Pasar Besar,12,Ali bin Abu,20.00,Sah,,,Kaunter"_s,
                u""_s,
                u"Jumlah 22/12/2026,1 resit,,,,20.00"_s,
                u"Jumlah Kaunter,1 resit,,,,20.00"_s,
                u"Jumlah Bank,0 resit,,,,0.00"_s,
                u"Resit pertama,2026/000001"_s,
                u"Resit terakhir,2026/000002"_s,
                u"Resit dibatalkan,1 resit"_s,
                u""_s,
            }));
    }
};

// Supplies main() and runs the slots. Since the class with Q_OBJECT is defined in a source file
// and not in a header, the moc output has to be included after it.
QTEST_MAIN(TestReceipts)
#include "test_receipts.moc"
