// A child process keeps storing (accounts on moves, completed payments with their receipts and
// readings stored at once, "Lihat Semua" over 20,000 accounts, emptying of the selection) and is
// killed with SIGKILL at random moments. After every kill the file must be sound, every store the
// child reported must be there with its journal entry, no entry may lack its row, the chain must
// be whole, the selection must be the old one or the new one, whole, and the receipt numbers must
// run without a gap or a duplicate, one for every payment entry. The number of kills is
// KELUMBAR_CRASH_KILLS (60; `make soak` runs 1,000).
#include "receipts/receipt.h"
#include "reports/selection.h"
#include "store/figures/money.h"
#include "store/journal/journal.h"
#include "store/operations/accounts.h"
#include "store/operations/cursor.h"
#include "store/steps/database.h"
#include "support/testdb.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>
#include <csignal>
#include <cstdio>

using namespace Qt::StringLiterals;
using namespace kelumbar;

namespace {

constexpr int kAccounts = 20000;

// A bound box without a widget, as the account screen's boxes are to the cursor.
class Box : public store::Binding
{
public:
    Box(store::Cursor& c, const QString& field) : Binding(c, field) { start(); }
    QString text() const override { return m_text; }
    void set(const QString& t)
    {
        m_text = t;
        noteChange();
    }

protected:
    void setText(const QString& t) override { m_text = t; }

private:
    QString m_text;
};

void say(const char* kind, long a, long b)
{
    std::printf("%s %ld %ld\n", kind, a, b);
    std::fflush(stdout);
}

// The child: stores forever, reporting each store once it has been committed.
int child(const QString& path, long start)
{
    store::Cursor c(path, store::bilAir());
    if (!c.open())
        return 2;
    Box nama(c, u"Nama"_s);
    store::Accounts accounts(c.connection());
    store::Connection conn(path);
    if (!conn.open(nullptr))
        return 2;
    for (long seq = start;; ++seq) {
        switch (seq % 10) {
        case 3: { // "Lihat" with "Semua"
            if (reports::salin(conn, u"Semua"_s, false, nullptr) != reports::Salin::Copied)
                return 3;
            say("LIHAT", seq, 0);
            break;
        }
        case 7: // emptying of the selection
            if (!reports::emptySelection(conn, nullptr))
                return 3;
            say("BERSIH", seq, 0);
            break;
        case 5: { // a payment through the write path, as the account screen stores it, with its
                  // receipt
            const long row = c.position();
            const auto shown = accounts.read(c.currentKey());
            if (!shown || !accounts.payment(*shown, u"%1.00"_s.arg(seq), u"22/12/2026"_s).ok())
                return 3;
            say("BAYAR", row, seq);
            break;
        }
        case 9: { // a completed reading, stored at once, no move
            const long row = c.position();
            nama.set(u"n%1"_s.arg(seq));
            if (!c.storeChanges({store::journal::Kind::BacaanBaru, {}, {}}))
                return 3;
            say("SIMPAN", row, seq);
            break;
        }
        default: { // an account changed on screen and stored by the move
            const long row = c.position();
            nama.set(u"n%1"_s.arg(seq));
            if (!c.MoveNext())
                return 3;
            if (c.isEOF() && !c.MoveFirst())
                return 3;
            say("SIMPAN", row, seq);
            break;
        }
        }
    }
}

// The sequence a store wrote: "n123" or "p123" by the cursor, an amount "1,234.00" by a payment.
long seqOf(const QString& v)
{
    if (v.startsWith(u'n') || v.startsWith(u'p'))
        return v.mid(1).toLong();
    return long(kelumbar::money::stored(v).sen.value_or(kelumbar::money::Sen()).count() / 100);
}

int killsWanted()
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("KELUMBAR_CRASH_KILLS", &ok);
    return ok && n > 0 ? n : 60;
}

// Each account as its journal tells it: the last text written into each field it names.
QHash<qint64, QHash<QString, QString>> replayJournal(QSqlDatabase& db, qint64* count)
{
    QHash<qint64, QHash<QString, QString>> out;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.exec(u"SELECT turutan, perubahan FROM sejarah ORDER BY id"_s);
    *count = 0;
    while (q.next()) {
        ++*count;
        const QJsonObject o = QJsonDocument::fromJson(q.value(1).toString().toUtf8()).object();
        auto& fields = out[q.value(0).toLongLong()];
        for (auto it = o.begin(); it != o.end(); ++it)
            fields[it.key()] = it.value().toArray().at(1).toString();
    }
    return out;
}

// The receipts: each year's numbers 1, 2, 3... with none missing or twice, each of a payment
// entry and every payment entry with one. Their count, or -1 (with why) when they are not so.
qint64 checkReceipts(QSqlDatabase& db, QString* why)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.exec(
        u"SELECT r.tahun, r.bilangan, s.jenis FROM resit r LEFT JOIN sejarah s ON s.id = r.sejarah "
        "ORDER BY r.tahun, r.bilangan"_s);
    qint64 count = 0, expected = 1;
    int year = 0;
    while (q.next()) {
        if (q.value(0).toInt() != year) {
            year = q.value(0).toInt();
            expected = 1;
        }
        if (q.value(1).toLongLong() != expected) {
            *why = u"receipt %1/%2 where %3 was due"_s.arg(year)
                       .arg(q.value(1).toLongLong())
                       .arg(expected);
            return -1;
        }
        if (q.value(2).toString() != u"Bayaran") {
            *why = u"receipt %1/%2 is of no payment entry"_s.arg(year).arg(expected);
            return -1;
        }
        ++expected;
        ++count;
    }
    q.exec(u"SELECT COUNT(*), COUNT(DISTINCT sejarah) FROM resit"_s);
    q.next();
    if (q.value(0).toLongLong() != count || q.value(1).toLongLong() != count) {
        *why = u"a payment entry with two receipts"_s;
        return -1;
    }
    q.exec(u"SELECT COUNT(*) FROM sejarah s WHERE jenis = 'Bayaran' AND NOT EXISTS "
           "(SELECT 1 FROM resit r WHERE r.sejarah = s.id)"_s);
    q.next();
    if (const qint64 bare = q.value(0).toLongLong()) {
        *why = u"%1 payment entries without a receipt"_s.arg(bare);
        return -1;
    }
    return count;
}

} // namespace

class TestCrash : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void killedAtRandomLosesNothing()
    {
        TestDb db;
        {
            QSqlDatabase s = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"fill"_s);
            s.setDatabaseName(db.path());
            QVERIFY(s.open());
            s.transaction();
            QSqlQuery q(s);
            q.prepare(u"INSERT INTO bil_air (Nama, No, Gerai, BTRM, BTT, Tunggakan, JD, "
                      u"Jumlah_perlu_bayar) "
                      "VALUES (?, ?, ?, ?, ?, ?, ?, '0.00')"_s);
            QVariantList nama, no, gerai, money;
            for (int i = 0; i < kAccounts; ++i) {
                nama << u"n0"_s;
                no << QString::number(i % 100 + 1);
                gerai << u"Blok %1"_s.arg(i / 400);
                money << u"p0"_s;
            }
            q.addBindValue(nama);
            q.addBindValue(no);
            q.addBindValue(gerai);
            q.addBindValue(money);
            q.addBindValue(money);
            q.addBindValue(money);
            q.addBindValue(money);
            QVERIFY(q.execBatch());
            QVERIFY(s.commit());
            s.close();
        }
        QSqlDatabase::removeDatabase(u"fill"_s);

        QHash<long, long> stored, paid; // row position -> last reported sequence
        qint64 paymentsReported = 0, receipts = 0;
        long seq = 1;
        int kills = 0, selections = 0;
        qint64 entries = 0;
        const int wanted = killsWanted();
        QElapsedTimer clock;
        clock.start();
        auto* rng = QRandomGenerator::global();
        while (kills < wanted && clock.elapsed() < 4000LL * wanted) {
            QProcess p;
            p.start(QCoreApplication::applicationFilePath(),
                    {u"--child"_s, db.path(), QString::number(seq)});
            QVERIFY(p.waitForStarted());
            QTest::qWait(int(rng->bounded(30, 600)));
            ::kill(pid_t(p.processId()), SIGKILL);
            QVERIFY(p.waitForFinished(10000));
            QCOMPARE(p.exitStatus(), QProcess::CrashExit);
            ++kills;
            for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
                const QList<QByteArray> w = line.split(' ');
                if (w.size() != 3)
                    continue;
                if (w[0] == "SIMPAN")
                    stored[w[1].toLong()] = w[2].toLong();
                else if (w[0] == "BAYAR") {
                    paid[w[1].toLong()] = w[2].toLong();
                    ++paymentsReported;
                } else
                    ++selections;
                seq = std::max(seq, std::max(w[1].toLong(), w[2].toLong()) + 1);
            }
            seq += 10; // a store may have landed after the last line the child printed

            // The file is sound and opens as a database of the program.
            QSqlDatabase check = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"check"_s);
            check.setDatabaseName(db.path());
            QVERIFY(check.open());
            {
                QSqlQuery q(check);
                QVERIFY(q.exec(u"PRAGMA integrity_check"_s) && q.next());
                QCOMPARE(q.value(0).toString(), u"ok"_s);
                QVERIFY(q.exec(u"SELECT COUNT(*) FROM bil_air_aktif"_s) && q.next());
                const int inSelection = q.value(0).toInt();
                QVERIFY2(inSelection == 0 || inSelection == kAccounts,
                         qPrintable(QString::number(inSelection)));
                // The journal and the table tell the same story: replaying every entry gives each
                // field that was stored as the table holds it, so no store lacks its entry and no
                // entry lacks its store.
                const auto told = replayJournal(check, &entries);
                // Every reported store is there (or a later one of the same account).
                QVERIFY(q.exec(u"SELECT Nama, BTRM, BTT, Tunggakan, JD, turutan, "
                               u"Jumlah_perlu_bayar FROM bil_air "
                               "ORDER BY turutan"_s));
                long row = 0;
                while (q.next()) {
                    const auto fields = told.value(q.value(5).toLongLong());
                    const QStringList names{u"Nama"_s, u"BTRM"_s, u"BTT"_s, u"Tunggakan"_s,
                                            u"JD"_s};
                    for (int f = 0; f < names.size(); ++f)
                        if (fields.contains(names[f]))
                            QCOMPARE(fields[names[f]], q.value(f).toString());
                    if (stored.contains(row) || paid.contains(row))
                        QVERIFY2(!fields.isEmpty(), qPrintable(u"row %1 has no entry"_s.arg(row)));
                    if (auto it = stored.constFind(row); it != stored.cend())
                        QVERIFY2(seqOf(q.value(0).toString()) >= *it,
                                 qPrintable(u"row %1"_s.arg(row)));
                    const QString pay = q.value(1).toString();
                    // A payment is whole: all its fields from one store.
                    if (pay.startsWith(u'p')) {
                        for (int f = 2; f <= 4; ++f)
                            QCOMPARE(q.value(f).toString(), pay);
                    } else {
                        QCOMPARE(q.value(2).toString(), u"22/12/2026"_s);
                        QCOMPARE(q.value(4).toString(), u"0.00"_s);
                        QCOMPARE(q.value(3).toString(), q.value(6).toString());
                    }
                    if (auto it = paid.constFind(row); it != paid.cend())
                        QVERIFY(seqOf(pay) >= *it);
                    ++row;
                }
                QCOMPARE(row, long(kAccounts));
                const auto chain = store::journal::verify(check);
                QVERIFY2(chain.whole, qPrintable(chain.why));
                QString why;
                receipts = checkReceipts(check, &why);
                QVERIFY2(receipts >= 0, qPrintable(why));
                QVERIFY(receipts >= paymentsReported); // every payment reported has its receipt
            }
            check.close();
            check = QSqlDatabase();
            QSqlDatabase::removeDatabase(u"check"_s);
            QVERIFY2(store::checkDatabase(db.path()).isEmpty(),
                     qPrintable(store::checkDatabase(db.path())));
        }
        qInfo("kills survived: %d in %.1f s, accounts stored: %lld, paid: %lld, selection changes: "
              "%d, "
              "journal entries: %lld, receipts: %lld",
              kills, clock.elapsed() / 1000.0, qlonglong(stored.size()), qlonglong(paid.size()),
              selections, qlonglong(entries), qlonglong(receipts));
        QVERIFY(kills >= wanted * 5 / 6);
        QVERIFY(!stored.isEmpty() && !paid.isEmpty() && selections > 0);
    }
};

int main(int argc, char** argv)
{
    if (argc == 4 && qstrcmp(argv[1], "--child") == 0) {
        QCoreApplication app(argc, argv);
        return child(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]).toLong());
    }
    QCoreApplication app(argc, argv);
    TestCrash t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_crash.moc"
