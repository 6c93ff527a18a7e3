// A store whose commit fails on the disk: the outcome the clerk is told is what the file holds,
// now and at the next start, and an entry stored again never stores twice.
#include "store/journal/journal.h"
#include "store/operations/accounts.h"
#include "store/schema/connection.h"
#include "support/failing_vfs.h"
#include "support/testdb.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <optional>

using namespace Qt::StringLiterals;
using namespace kelumbar;
using failing_vfs::Error;
using failing_vfs::Op;
using failing_vfs::Plan;
using Status = store::Stored::Status;

Q_DECLARE_METATYPE(failing_vfs::Plan)

namespace {

// What a start after a kill at this moment finds: the database and its WAL as they lie on the
// disk, copied aside without the shared memory of the running connections, so that opening the
// copy recovers the WAL as a fresh process does.
struct OnDisk
{
    int payments = -1;
    QStringList receipts;
    bool whole = false;
    QString balance;
};

OnDisk onDisk(const QString& path)
{
    QTemporaryDir dir;
    const QString copy = dir.filePath(u"bil air.db"_s);
    OnDisk out;
    if (!QFile::copy(path, copy) ||
        (QFile::exists(path + u"-wal"_s) && !QFile::copy(path + u"-wal"_s, copy + u"-wal"_s)))
        return out;
    store::Connection conn(copy);
    if (!conn.open(nullptr))
        return out;
    QSqlQuery q(conn.database());
    if (q.exec(u"SELECT count(*) FROM sejarah WHERE jenis = 'Bayaran'"_s) && q.next())
        out.payments = q.value(0).toInt();
    if (q.exec(u"SELECT tahun || '/' || bilangan FROM resit ORDER BY tahun, bilangan"_s))
        while (q.next())
            out.receipts << q.value(0).toString();
    if (q.exec(u"SELECT \"Jumlah_perlu_bayar\" FROM bil_air WHERE turutan = 1"_s) && q.next())
        out.balance = q.value(0).toString();
    const bool intact =
        q.exec(u"PRAGMA integrity_check"_s) && q.next() && q.value(0).toString() == u"ok"_s;
    q.finish();
    out.whole = intact && store::journal::verify(conn.database()).whole;
    return out;
}

} // namespace

class TestSettle : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { failing_vfs::install(); }
    void cleanup() { failing_vfs::disarm(); }

    void aPaymentWhoseCommitFails_data()
    {
        QTest::addColumn<Plan>("plan");
        QTest::addColumn<bool>("otherWindow"); // another connection keeps the file open
        // The Nth write or sync of the store, N from the WAL's header to the commit's own.
        for (const Op op : {Op::Sync, Op::Write})
            for (int n = 1; n <= 4; ++n)
                for (const bool other : {false, true})
                    for (const bool sticky : {false, true})
                        QTest::addRow("%s %d%s%s", qPrintable(failing_vfs::name(op)), n,
                                      other ? ", another window open" : "",
                                      sticky ? ", the disk gone from then on" : "")
                            << Plan{op, n, Error::Io, sticky} << other;
        QTest::newRow("disk full") << Plan{Op::Write, 1, Error::Full, false} << true;
        QTest::newRow("disk full at the second write")
            << Plan{Op::Write, 2, Error::Full, false} << true;
    }

    // Whatever the clerk is told is what the file holds, and what a start after a kill finds;
    // an outcome not known is said so, and the entry stored again stores once.
    void aPaymentWhoseCommitFails()
    {
        if (TestDb::onServer())
            QSKIP("The disk of a file.");
        QFETCH(Plan, plan);
        QFETCH(bool, otherWindow);
        TestDb db;
        db.addAccount(u"Pasar"_s, u"Ali"_s, u"12"_s);
        std::optional<store::Connection> other;
        if (otherWindow) {
            other.emplace(db.path());
            QVERIFY(other->open(nullptr));
        }
        store::Connection conn(db.path());
        QVERIFY(conn.open(nullptr));
        store::Accounts accounts(conn);
        const auto shown = accounts.read(1);
        QVERIFY(shown);
        const OnDisk before = onDisk(db.path());
        QCOMPARE(before.payments, 0);

        failing_vfs::arm(plan);
        const store::Stored s = accounts.payment(*shown, u"12.34"_s, u"04/01/2027"_s);
        if (!failing_vfs::fired())
            QSKIP("The store made fewer writes or syncs than this.");
        QVERIFY2(!s.error.contains(u"pelayan"_s), qPrintable(s.error));
        const OnDisk told = onDisk(db.path());
        QVERIFY(told.whole);
        switch (s.status) {
        case Status::Stored:
            QCOMPARE(told.payments, 1);
            QVERIFY(s.receipt);
            QCOMPARE(told.receipts, QStringList{u"%1/1"_s.arg(s.receipt->tahun)});
            break;
        case Status::Failed:
            QCOMPARE(told.payments, 0);
            QVERIFY2(s.error.startsWith(plan.error == Error::Full
                                            ? u"Cakera penuh."_s
                                            : u"Ralat cakera semasa menyimpan."_s),
                     qPrintable(s.error));
            QVERIFY2(s.error.contains(u"Butiran: "_s), qPrintable(s.error)); // SQLite's own words
            break;
        case Status::Unknown:
            QVERIFY2(s.error.startsWith(u"Tidak dapat dipastikan sama ada bayaran ini telah "
                                        "disimpan. Jangan masukkan semula; semak akaun ini "
                                        "selepas fail dapat dibaca."_s),
                     qPrintable(s.error));
            QVERIFY(!s.storeId.isEmpty());
            break;
        default:
            QFAIL(qPrintable(u"Told neither stored nor failed: %1"_s.arg(s.error)));
        }
        // The disk mended: the entry stored again with its id stores once, whatever happened.
        failing_vfs::disarm();
        if (s.status != Status::Stored) {
            if (s.status == Status::Unknown)
                accounts.reuseStoreId(s.storeId);
            const store::Stored again = accounts.payment(*shown, u"12.34"_s, u"04/01/2027"_s);
            QVERIFY2(again.ok(), qPrintable(again.error));
            QVERIFY(again.receipt);
            QCOMPARE(again.receipt->amaun, u"12.34"_s);
        }
        const OnDisk after = onDisk(db.path());
        QCOMPARE(after.payments, 1);
        QCOMPARE(after.receipts.size(), 1);
        QVERIFY(after.whole);
    }

    // An outcome not known whose first store was in the file after all: stored again with its
    // id, nothing is stored a second time and the screen gets the first store's receipt.
    void anEntryStoredAgainFindsItsFirstStore()
    {
        if (TestDb::onServer())
            QSKIP("The disk of a file.");
        TestDb db;
        db.addAccount(u"Pasar"_s, u"Ali"_s, u"12"_s);
        store::Connection conn(db.path());
        QVERIFY(conn.open(nullptr));
        store::Accounts accounts(conn);
        const auto shown = accounts.read(1);
        QVERIFY(shown);
        QString id;
        {
            store::Connection other(db.path());
            QVERIFY(other.open(nullptr));
            failing_vfs::arm(Plan{Op::Sync, 1, Error::Io, true});
            const store::Stored s = accounts.payment(*shown, u"12.34"_s, u"04/01/2027"_s);
            QCOMPARE(s.status, Status::Unknown);
            id = s.storeId;
            QVERIFY(!id.isEmpty());
            // The program ends without a clean close: its frames stay in the WAL.
            failing_vfs::disarm();
            conn.close();
        }
        const OnDisk found = onDisk(db.path());
        accounts.reuseStoreId(id);
        const store::Stored again = accounts.payment(*shown, u"12.34"_s, u"04/01/2027"_s);
        QVERIFY2(again.ok(), qPrintable(again.error));
        const OnDisk after = onDisk(db.path());
        QCOMPARE(after.payments, 1);
        QCOMPARE(after.receipts.size(), 1);
        QVERIFY(again.receipt);
        QCOMPARE(u"%1/%2"_s.arg(again.receipt->tahun).arg(again.receipt->bilangan),
                 after.receipts.value(0));
        QCOMPARE(again.account.value(u"Jumlah_perlu_bayar"), after.balance);
        // Whether the first store was found or stored now, one entry stored once.
        QVERIFY(found.payments == 0 || found.payments == 1);
    }

    // The server's session ends while COMMIT runs (as when the network goes): the store is
    // looked up on a new connection once the old session has ended, and told as it is.
    void aConnectionLostDuringTheCommit()
    {
        if (!TestDb::onServer())
            QSKIP("A server's connection.");
        TestDb db;
        db.addAccount(u"Pasar"_s, u"Ali"_s, u"12"_s);
        db.exec(u"CREATE FUNCTION putus() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                "PERFORM pg_terminate_backend(pg_backend_pid()); RETURN NULL; END $$"_s);
        db.exec(u"CREATE CONSTRAINT TRIGGER putus AFTER INSERT ON resit DEFERRABLE INITIALLY "
                "DEFERRED FOR EACH ROW EXECUTE FUNCTION putus()"_s);
        store::Connection conn(db.path());
        QVERIFY(conn.open(nullptr));
        store::Accounts accounts(conn);
        const auto shown = accounts.read(1);
        QVERIFY(shown);
        const store::Stored s = accounts.payment(*shown, u"12.34"_s, u"04/01/2027"_s);
        QCOMPARE(s.status, Status::Failed);
        QVERIFY2(s.error.contains(u"Sambungan ke pelayan pangkalan data terputus"_s),
                 qPrintable(s.error));
        QCOMPARE(db.count(u"resit"_s), 0);
        QCOMPARE(db.value(u"bil_air"_s, u"Jumlah_perlu_bayar"_s),
                 shown->value(u"Jumlah_perlu_bayar"));
        db.exec(u"DROP TRIGGER putus ON resit"_s);
        db.exec(u"DROP FUNCTION putus()"_s);
        const store::Stored again = accounts.payment(*shown, u"12.34"_s, u"04/01/2027"_s);
        QVERIFY2(again.ok(), qPrintable(again.error));
        QCOMPARE(db.count(u"resit"_s), 1);
    }
};

QTEST_GUILESS_MAIN(TestSettle)
#include "test_settle.moc"
