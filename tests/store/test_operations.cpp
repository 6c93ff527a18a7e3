// The operations of the store that take a payment back, restore a deleted account and fill the
// report window's selection: each writes the row, its journal entry, the receipt's cancellation
// and the kept totals in one transaction, or, when any one of those writes fails, none of them.
// What is on disk is read afterwards on a connection of its own.
#include "reports/blocks.h"
#include "reports/selection.h"
#include "store/journal/journal.h"
#include "store/operations/accounts.h"
#include "store/operations/resit.h"
#include "store/reads/kept.h"
#include "store/schema/connection.h"
#include "support/failing_vfs.h"
#include "support/testdb.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace kelumbar;
using Status = store::Stored::Status;

Q_DECLARE_METATYPE(failing_vfs::Plan)

namespace {

// Every row of a table, each as its values joined, in the order given.
QStringList rowsOf(const QSqlDatabase& db, const QString& table, const QString& order)
{
    QStringList out;
    QSqlQuery q(db);
    if (!q.exec(u"SELECT * FROM %1 ORDER BY %2"_s.arg(table, order))) {
        out << u"(tidak dapat dibaca: %1)"_s.arg(q.lastError().text());
        return out;
    }
    while (q.next()) {
        QStringList values;
        for (int i = 0; i < q.record().count(); ++i)
            values << q.value(i).toString();
        out << values.join(u'|');
    }
    return out;
}

// What the file holds: the accounts, the journal, the receipts' cancellations, the kept runs and
// totals of the accounts and of the selection, the selection itself; and whether what is kept
// is what the rows say.
struct OnDisk
{
    QStringList accounts, journal, cancelled, runs, totals, selection, selectionRuns,
        selectionTotals;
    std::optional<bool> drifted;
    bool whole = false;
};

OnDisk onDisk(const QString& path)
{
    OnDisk out;
    store::Connection conn(path);
    if (!conn.open(nullptr))
        return out;
    const QSqlDatabase db = conn.database();
    out.accounts = rowsOf(db, u"bil_air"_s, u"turutan"_s);
    out.journal = rowsOf(db, u"sejarah"_s, u"id"_s);
    out.cancelled = rowsOf(db, u"resit_batal"_s, u"tahun, bilangan"_s);
    out.runs = rowsOf(db, u"gerai_larian"_s, u"susunan, turutan"_s);
    out.totals = rowsOf(db, u"gerai_jumlah"_s, u"gerai"_s);
    out.selection = rowsOf(db, u"bil_air_aktif"_s, u"turutan"_s);
    out.selectionRuns = rowsOf(db, u"pilihan_larian"_s, u"urutan"_s);
    out.selectionTotals = rowsOf(db, u"pilihan_jumlah"_s, u"gerai"_s);
    QSqlError err;
    out.drifted = store::kept::drifted(db, err);
    out.whole = store::journal::verify(db).whole;
    return out;
}

// The two the same, table by table: a failure names the table that differs.
void compare(const OnDisk& actual, const OnDisk& expected)
{
    QCOMPARE(actual.accounts, expected.accounts);
    QCOMPARE(actual.journal, expected.journal);
    QCOMPARE(actual.cancelled, expected.cancelled);
    QCOMPARE(actual.runs, expected.runs);
    QCOMPARE(actual.totals, expected.totals);
    QCOMPARE(actual.selection, expected.selection);
    QCOMPARE(actual.selectionRuns, expected.selectionRuns);
    QCOMPARE(actual.selectionTotals, expected.selectionTotals);
}

// A refusal of the database itself at one write of the operation: triggers of the test's own on
// the events given of one table.
struct Fault
{
    QString table;
    QStringList events;
};

void arm(const TestDb& db, const Fault& f)
{
    for (int i = 0; i < f.events.size(); ++i)
        db.failWhen(u"gagal_%1"_s.arg(i), f.events[i], f.table, {}, u"ujian gagal"_s);
}

void disarm(const TestDb& db, const Fault& f)
{
    for (int i = 0; i < f.events.size(); ++i)
        db.dropFault(u"gagal_%1"_s.arg(i), f.table);
}

const QStringList kEvery{u"BEFORE INSERT"_s, u"BEFORE UPDATE"_s, u"BEFORE DELETE"_s};

// Two accounts of Pasar and one of Tamu, with money in the fields the totals sum.
void threeAccounts(TestDb& db)
{
    db.addAccount({{u"Nama"_s, u"Ali"_s},
                   {u"No"_s, u"1"_s},
                   {u"Gerai"_s, u"Pasar"_s},
                   {u"Tunggakan"_s, u"20.00"_s},
                   {u"Bil_semasa"_s, u"5.50"_s},
                   {u"Jumlah_perlu_bayar"_s, u"25.50"_s}});
    db.addAccount({{u"Nama"_s, u"Siti"_s},
                   {u"No"_s, u"2"_s},
                   {u"Gerai"_s, u"Pasar"_s},
                   {u"Jumlah_perlu_bayar"_s, u"7.00"_s}});
    db.addAccount({{u"Nama"_s, u"José D'Cruz"_s},
                   {u"No"_s, u"3"_s},
                   {u"Gerai"_s, u"Tamu"_s},
                   {u"Tunggakan"_s, u"12.50"_s},
                   {u"Jumlah_perlu_bayar"_s, u"12.50"_s}});
}

// The kept totals of one block, as a text.
QString totalsOf(const OnDisk& d, const QString& block)
{
    for (const QString& t : d.totals)
        if (t.startsWith(block + u'|'))
            return t;
    return {};
}

} // namespace

class TestOperations : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { failing_vfs::install(); }
    void cleanup() { failing_vfs::disarm(); }

    // A payment taken back: the account as the payment found it, its kept totals with it, the
    // "Batal bayaran" entry naming the receipt and the reason, the receipt's cancellation; and
    // what the operation gives back is what the file holds.
    void aPaymentTakenBackStoresItAll()
    {
        TestDb db;
        threeAccounts(db);
        store::Connection conn(db.path());
        QVERIFY(conn.open(nullptr));
        store::Accounts accounts(conn);
        const OnDisk unpaid = onDisk(db.path());
        const auto unpaidAccount = accounts.read(1);
        QVERIFY(unpaidAccount);
        const store::Stored paid = accounts.payment(*unpaidAccount, u"12.34"_s, u"04/01/2027"_s);
        QVERIFY2(paid.ok(), qPrintable(paid.error));
        QVERIFY(paid.receipt);
        const OnDisk before = onDisk(db.path());
        QVERIFY(totalsOf(before, u"Pasar"_s) != totalsOf(unpaid, u"Pasar"_s));

        const store::Stored s = accounts.cancelPayment(paid.entry, u"  Salah akaun "_s);
        QVERIFY2(s.ok(), qPrintable(s.error));
        QCOMPARE(s.status, Status::Stored);
        const OnDisk after = onDisk(db.path());
        QVERIFY(after.whole);
        QCOMPARE(after.drifted, std::optional(false));
        // Every field and the totals as before the payment, the version one more; the other
        // accounts as they were.
        QCOMPARE(after.totals, unpaid.totals);
        QCOMPARE(after.runs, unpaid.runs);
        const auto now = accounts.read(1);
        QVERIFY(now);
        QCOMPARE(now->values, unpaidAccount->values);
        QCOMPARE(now->version, paid.account.version + 1);
        QCOMPARE(after.accounts.mid(1), before.accounts.mid(1));
        QCOMPARE(s.account.values, now->values);
        QCOMPARE(s.account.version, now->version);
        // The entry, with the amount taken back and the note.
        QCOMPARE(after.journal.size(), before.journal.size() + 1);
        const auto e = store::journal::entry(conn.database(), s.entry);
        QVERIFY(e);
        QCOMPARE(e->id, store::journal::entriesOf(conn.database(), 1).last().id);
        QCOMPARE(e->kind(), std::optional(store::journal::Kind::BatalBayaran));
        QCOMPARE(e->bayaran, u"-12.34"_s);
        QCOMPARE(e->catatan,
                 u"Resit %1 dibatalkan. Sebab: Salah akaun"_s.arg(paid.receipt->number()));
        // The receipt's cancellation, named by the entry, as the operation gives it.
        QCOMPARE(after.cancelled,
                 QStringList{u"%1|%2|%3|%4|Salah akaun"_s.arg(
                     QString::number(paid.receipt->tahun), QString::number(paid.receipt->bilangan),
                     QString::number(s.entry), e->masa)});
        QVERIFY(s.receipt);
        QVERIFY(s.receipt->batal);
        QCOMPARE(s.receipt->batal->entry, s.entry);
        QCOMPARE(s.receipt->batal->sebab, u"Salah akaun"_s);
        QCOMPARE(s.receipt->number(), paid.receipt->number());
    }

    // A payment taken back whose reason is empty, which is no longer the account's last entry,
    // or whose account changed since the window showed it: refused, nothing written.
    void aPaymentNotTakenBackWritesNothing()
    {
        TestDb db;
        threeAccounts(db);
        store::Connection conn(db.path());
        QVERIFY(conn.open(nullptr));
        store::Accounts accounts(conn);
        const store::Stored bill = accounts.fixedBill(*accounts.read(2), u"3.00"_s);
        QVERIFY(bill.ok());
        const store::Stored paid = accounts.payment(*accounts.read(1), u"10.00"_s, u"04/01/2027"_s);
        QVERIFY(paid.ok());
        const OnDisk before = onDisk(db.path());

        store::Stored s = accounts.cancelPayment(paid.entry, u"   "_s);
        QCOMPARE(s.status, Status::Refused);
        QCOMPARE(s.error, u"Sebab pembatalan tidak boleh kosong."_s);
        s = accounts.cancelPayment(paid.entry, u"Salah"_s, paid.account.version - 1);
        QCOMPARE(s.status, Status::Stale);
        QVERIFY2(s.error.contains(u"tetingkap lain"_s), qPrintable(s.error));
        QCOMPARE(s.account.version, paid.account.version);
        s = accounts.cancelPayment(bill.entry, u"Salah"_s);
        QCOMPARE(s.status, Status::Refused);
        QCOMPARE(s.error, u"Entri ini bukan bayaran."_s);
        QCOMPARE(s.entry, 0);
        compare(onDisk(db.path()), before);
        if (QTest::currentTestFailed())
            return;

        const store::Stored price = accounts.price(*accounts.read(1), u"0.80"_s);
        QVERIFY(price.ok());
        const OnDisk priced = onDisk(db.path());
        s = accounts.cancelPayment(paid.entry, u"Salah"_s);
        QCOMPARE(s.status, Status::Refused);
        QVERIFY2(s.error.contains(u"entri selepasnya"_s), qPrintable(s.error));
        compare(onDisk(db.path()), priced);
    }

    void aPaymentTakenBackWhoseWriteFails_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::newRow("the account's row") << Fault{u"bil_air"_s, {u"BEFORE UPDATE"_s}};
        QTest::newRow("its journal entry") << Fault{u"sejarah"_s, {u"BEFORE INSERT"_s}};
        QTest::newRow("the kept totals") << Fault{u"gerai_jumlah"_s, kEvery};
        QTest::newRow("the receipt's cancellation")
            << Fault{u"resit_batal"_s, {u"BEFORE INSERT"_s}};
    }

    // Whichever write of the operation the database refuses, the file holds none of them; the
    // same operation once the fault is gone stores them all.
    void aPaymentTakenBackWhoseWriteFails()
    {
        QFETCH(Fault, fault);
        TestDb db;
        threeAccounts(db);
        store::Connection conn(db.path());
        QVERIFY(conn.open(nullptr));
        store::Accounts accounts(conn);
        const store::Stored paid = accounts.payment(*accounts.read(1), u"12.34"_s, u"04/01/2027"_s);
        QVERIFY(paid.ok());
        // The fault first: the test support keeps up what the store keeps after its own writes
        // (on a server it may number the selection's runs anew).
        arm(db, fault);
        const OnDisk before = onDisk(db.path());

        const store::Stored s = accounts.cancelPayment(paid.entry, u"Salah akaun"_s);
        QCOMPARE(s.status, Status::Failed);
        QVERIFY(!s.error.isEmpty());
        QCOMPARE(s.entry, 0);
        QVERIFY(!s.receipt);
        const OnDisk after = onDisk(db.path());
        compare(after, before);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(after.drifted, std::optional(false));

        disarm(db, fault);
        const store::Stored again = accounts.cancelPayment(paid.entry, u"Salah akaun"_s);
        QVERIFY2(again.ok(), qPrintable(again.error));
        const OnDisk stored = onDisk(db.path());
        QCOMPARE(stored.journal.size(), before.journal.size() + 1);
        QCOMPARE(stored.cancelled.size(), 1);
        QVERIFY(stored.totals != before.totals);
        QCOMPARE(stored.drifted, std::optional(false));
    }

    void operationsWhoseDiskFails_data()
    {
        QTest::addColumn<failing_vfs::Plan>("plan");
        using failing_vfs::Error;
        using failing_vfs::Op;
        QTest::newRow("disk full") << failing_vfs::Plan{Op::Write, 1, Error::Full, false};
        QTest::newRow("a write") << failing_vfs::Plan{Op::Write, 1, Error::Io, false};
    }

    // The disk refuses the commit of a payment taken back and of an account restored: the clerk
    // is told nothing was stored, and a fresh connection finds none of their writes.
    void operationsWhoseDiskFails()
    {
        if (TestDb::onServer())
            QSKIP("The disk of a file.");
        QFETCH(failing_vfs::Plan, plan);
        TestDb db;
        threeAccounts(db);
        store::Connection conn(db.path());
        QVERIFY(conn.open(nullptr));
        store::Accounts accounts(conn);
        const store::Stored paid = accounts.payment(*accounts.read(1), u"12.34"_s, u"04/01/2027"_s);
        QVERIFY(paid.ok());
        const store::Stored gone = accounts.remove(*accounts.read(3));
        QVERIFY(gone.ok());
        const OnDisk before = onDisk(db.path());

        failing_vfs::arm(plan);
        const store::Stored cancelled = accounts.cancelPayment(paid.entry, u"Salah"_s);
        QVERIFY(failing_vfs::fired());
        failing_vfs::disarm();
        QCOMPARE(cancelled.status, Status::Failed);
        compare(onDisk(db.path()), before);
        if (QTest::currentTestFailed())
            return;

        failing_vfs::arm(plan);
        const store::Stored restored = accounts.restoreDeleted(gone.entry);
        QVERIFY(failing_vfs::fired());
        failing_vfs::disarm();
        QCOMPARE(restored.status, Status::Failed);
        QCOMPARE(restored.account.key, 0);
        compare(onDisk(db.path()), before);
        if (QTest::currentTestFailed())
            return;
    }

    // A deleted account restored: a new row with the values it had, after the last account of
    // its block, the block's kept run and totals back, its "Akaun baru" entry naming the
    // deletion; what the operation gives back is what the file holds. A second restore of the
    // same deletion is refused and writes nothing.
    void aDeletedAccountRestoredStoresItAll()
    {
        TestDb db;
        threeAccounts(db);
        db.addAccount({{u"Nama"_s, u"Abu"_s}, {u"No"_s, u"4"_s}, {u"Gerai"_s, u"Tamu"_s}});
        store::Connection conn(db.path());
        QVERIFY(conn.open(nullptr));
        store::Accounts accounts(conn);
        const OnDisk kept = onDisk(db.path());
        const auto was = accounts.read(3);
        QVERIFY(was);
        const store::Stored gone = accounts.remove(*was);
        QVERIFY(gone.ok());
        const OnDisk deleted = onDisk(db.path());
        QVERIFY(totalsOf(deleted, u"Tamu"_s) != totalsOf(kept, u"Tamu"_s));

        const store::Stored s = accounts.restoreDeleted(gone.entry);
        QVERIFY2(s.ok(), qPrintable(s.error));
        QVERIFY(s.account.key > 4);
        QCOMPARE(s.follows, qint64(4)); // after Abu, the last of Tamu
        const OnDisk after = onDisk(db.path());
        QVERIFY(after.whole);
        QCOMPARE(after.drifted, std::optional(false));
        QCOMPARE(totalsOf(after, u"Tamu"_s), totalsOf(kept, u"Tamu"_s));
        QCOMPARE(after.totals, kept.totals);
        QCOMPARE(after.accounts.size(), kept.accounts.size());
        const auto now = accounts.read(s.account.key);
        QVERIFY(now);
        QCOMPARE(now->values, was->values);
        QCOMPARE(s.account.values, now->values);
        QCOMPARE(s.account.version, now->version);
        QCOMPARE(s.account.place, now->place);
        const auto e = store::journal::entry(conn.database(), s.entry);
        QVERIFY(e);
        QCOMPARE(e->account, s.account.key);
        QCOMPARE(e->kind(), std::optional(store::journal::Kind::AkaunBaru));
        QVERIFY2(e->catatan.contains(u"(entri %1, turutan 3)."_s.arg(gone.entry)),
                 qPrintable(e->catatan));
        QCOMPARE(e->baki, u"12.50"_s);
        QCOMPARE(after.journal.size(), deleted.journal.size() + 1);

        const store::Stored twice = accounts.restoreDeleted(gone.entry);
        QCOMPARE(twice.status, Status::Refused);
        QVERIFY2(twice.error.startsWith(u"Akaun José D'Cruz telah pun dipulihkan pada "_s),
                 qPrintable(twice.error));
        QCOMPARE(twice.account.key, 0);
        const store::Stored notADeletion = accounts.restoreDeleted(s.entry);
        QCOMPARE(notADeletion.status, Status::Refused);
        QCOMPARE(notADeletion.error, u"Entri %1 bukan entri akaun yang dipadam."_s.arg(s.entry));
        compare(onDisk(db.path()), after);
    }

    void aDeletedAccountRestoredWhoseWriteFails_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::newRow("the account's row") << Fault{u"bil_air"_s, {u"BEFORE INSERT"_s}};
        QTest::newRow("its journal entry") << Fault{u"sejarah"_s, {u"BEFORE INSERT"_s}};
        QTest::newRow("the kept totals") << Fault{u"gerai_jumlah"_s, kEvery};
        QTest::newRow("the kept runs") << Fault{u"gerai_larian"_s, kEvery};
    }

    void aDeletedAccountRestoredWhoseWriteFails()
    {
        QFETCH(Fault, fault);
        TestDb db;
        threeAccounts(db);
        store::Connection conn(db.path());
        QVERIFY(conn.open(nullptr));
        store::Accounts accounts(conn);
        const store::Stored gone = accounts.remove(*accounts.read(3));
        QVERIFY(gone.ok());
        // The fault first: the test support keeps up what the store keeps after its own writes
        // (on a server it may number the selection's runs anew).
        arm(db, fault);
        const OnDisk before = onDisk(db.path());

        const store::Stored s = accounts.restoreDeleted(gone.entry);
        QCOMPARE(s.status, Status::Failed);
        QVERIFY(!s.error.isEmpty());
        QCOMPARE(s.entry, 0);
        QCOMPARE(s.account.key, 0);
        const OnDisk after = onDisk(db.path());
        compare(after, before);
        if (QTest::currentTestFailed())
            return;

        disarm(db, fault);
        const store::Stored again = accounts.restoreDeleted(gone.entry);
        QVERIFY2(again.ok(), qPrintable(again.error));
        const OnDisk stored = onDisk(db.path());
        QCOMPARE(stored.accounts.size(), before.accounts.size() + 1);
        QCOMPARE(stored.journal.size(), before.journal.size() + 1);
        QCOMPARE(stored.drifted, std::optional(false));
    }

    // "Batal bacaan" keeps the block's totals with the figures it puts back, in its transaction,
    // as every other store of an account does.
    void aReadingTakenBackKeepsTheTotals()
    {
        TestDb db;
        threeAccounts(db);
        store::Connection conn(db.path());
        QVERIFY(conn.open(nullptr));
        store::Accounts accounts(conn);
        const OnDisk unread = onDisk(db.path());
        const store::Stored r = accounts.reading(*accounts.read(1), u"150"_s, u"04/01/2027"_s);
        QVERIFY2(r.ok(), qPrintable(r.error));
        QVERIFY(onDisk(db.path()).totals != unread.totals);

        const store::Stored c = accounts.cancelReading(r.entry, u"Salah meter"_s);
        QVERIFY2(c.ok(), qPrintable(c.error));
        const OnDisk after = onDisk(db.path());
        QCOMPARE(after.drifted, std::optional(false));
        QCOMPARE(after.totals, unread.totals);
    }

    void theSelectionWhoseWriteFails_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<int>("how"); // 0: "Lihat", 1: "Lihat" added, 2: "Lihat Semula", 3: emptied
        for (const auto& [name, how] : {std::pair{"Lihat", 0}, std::pair{"Lihat, added", 1},
                                        std::pair{"Lihat Semula", 2}, std::pair{"emptied", 3}}) {
            QTest::addRow("%s: the rows", name)
                << Fault{u"bil_air_aktif"_s, {u"BEFORE INSERT"_s, u"BEFORE DELETE"_s}} << how;
            QTest::addRow("%s: the kept totals", name) << Fault{u"pilihan_jumlah"_s, kEvery} << how;
            QTest::addRow("%s: the kept runs", name) << Fault{u"pilihan_larian"_s, kEvery} << how;
        }
    }

    // The selection's copy and its kept runs and totals in one transaction: a write of either
    // refused leaves the selection as it was, and without a fault the same step changes both.
    void theSelectionWhoseWriteFails()
    {
        QFETCH(Fault, fault);
        QFETCH(int, how);
        TestDb db;
        threeAccounts(db);
        store::Connection conn(db.path());
        QVERIFY(conn.open(nullptr));
        QString error;
        QCOMPARE(reports::salin(conn, u"Tamu"_s, false, &error), reports::Salin::Copied);
        // A change the copy again would bring in.
        store::Accounts accounts(conn);
        QVERIFY(accounts.fixedBill(*accounts.read(3), u"9.00"_s).ok());
        // The fault first: the test support keeps up what the store keeps after its own writes
        // (on a server it may number the selection's runs anew).
        arm(db, fault);
        const OnDisk before = onDisk(db.path());
        QCOMPARE(before.selection.size(), 1);
        QVERIFY(!before.selectionTotals.isEmpty());

        const auto step = [&] {
            switch (how) {
            case 0:
                return reports::salin(conn, u"pasar"_s, false, &error) == reports::Salin::Copied;
            case 1:
                return reports::salin(conn, u"pasar"_s, true, &error) == reports::Salin::Copied;
            case 2:
                return reports::salinSemula(conn, &error) == reports::Salin::Copied;
            default:
                return reports::emptySelection(conn, &error);
            }
        };
        error.clear();
        QVERIFY(!step());
        QVERIFY(!error.isEmpty());
        const OnDisk after = onDisk(db.path());
        compare(after, before);
        if (QTest::currentTestFailed())
            return;

        disarm(db, fault);
        QVERIFY2(step(), qPrintable(error));
        const OnDisk stored = onDisk(db.path());
        QVERIFY(stored.selection != before.selection);
        QVERIFY(stored.selectionTotals != before.selectionTotals);
        QCOMPARE(stored.drifted, std::optional(false));
    }
};

QTEST_GUILESS_MAIN(TestOperations)
#include "test_operations.moc"
