// The journal: an entry written with every store, in its transaction; the chain that finds an
// entry changed outside the program; the versions of the file.
#include "receipts/receipt.h"
#include "store/journal/journal.h"
#include "store/operations/accounts.h"
#include "store/operations/cursor.h"
#include "store/operations/settings.h"
#include "store/schema/connection.h"
#include "store/steps/database.h"
#include "store/steps/steps.h"
#include "support/testdb.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace kelumbar::store;
using JKind = kelumbar::store::journal::Kind;

namespace {

// Reads through a connection opened for this one call, so a test compares what is in the store and
// not what the cursor under test still holds. Account 0 gives the entries that belong to no
// account; systemValues and keyValueSettings read theirs that way.
QList<journal::Entry> all(const QString& path, qint64 account)
{
    Connection c(path);
    c.open(nullptr);
    return journal::entriesOf(c.database(), account);
}

// Counts the whole journal, whatever account an entry is filed under. Tests that expect nothing to
// be written use this, since all() would miss an entry that went to another key.
int entries(const TestDb& db)
{
    return db.count(journal::kTable);
}

// Verifies on a fresh connection, after the stores and any tampering were done through others. In
// the result, firstBad is 0 when the journal is whole; otherwise it is the number of the first
// entry that does not match, and why names that number.
journal::Check check(const QString& path)
{
    Connection c(path);
    c.open(nullptr);
    return journal::verify(c.database());
}

// A digest of the raw file: equal digests before and after a call show that it wrote nothing, the
// file's header included. It needs the store to be a file on disk, so the test that uses it is
// skipped on a server.
QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Writes through a raw connection, with the journal's triggers taken away first.
void tamper(const TestDb& db, const QString& sql)
{
    // The triggers of this table refuse UPDATE and DELETE, as triggersRefuseChanges shows, so a
    // plain statement would never reach the rows that the chain has to check.
    db.tamper(u"sejarah"_s, sql);
}

} // namespace

class TestJournal : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The clock belongs to the journal as a whole, not to a connection, so it is set anew here and
    // each test starts again from 09:00:00.
    void init()
    {
        int second = 0;
        journal::setClock([second]() mutable {
            // Each call gives a time one second later than the last: 09:00:00, 09:00:01 and so on.
            // The zone is a fixed offset of 28800 seconds, +08:00, so the expected text does not
            // depend on the machine's own zone. QTime takes seconds up to 59, which limits a test
            // to sixty calls.
            return QDateTime(QDate(2026, 12, 22), QTime(9, 0, second++), QTimeZone(8 * 3600));
        });
    }
    // An empty function takes the test clock away. Qt Test calls this after a failed test too, so
    // a failure does not leave its clock to the next one.
    void cleanup() { journal::setClock({}); }

    // A store of an account writes one entry, of the kind given, with the fields it changed.
    void accountStoreWritesItsEntry()
    {
        TestDb db;
        db.addAccount({{u"Nama"_s, u"Ali"_s},
                       {u"No"_s, u"7"_s},
                       {u"Gerai"_s, u"Pasar"_s},
                       {u"Bacaan_semasa"_s, u"120"_s},
                       {u"Jumlah_perlu_bayar"_s, u"25.00"_s}});
        Cursor c(db.path(), bilAir());
        QVERIFY(c.open());
        const qint64 key = c.currentKey();
        // This field was not given to addAccount and starts as "0", which is the before value the
        // entry shows for it further down.
        c.setField(u"Bacaan_dahulu"_s, u"120"_s);
        c.setField(u"Bacaan_semasa"_s, u"154"_s);
        c.setField(u"kegunaan"_s, u"34.00"_s);
        c.setField(u"Bil_semasa"_s, u"19.38"_s);
        c.setField(u"Jumlah_perlu_bayar"_s, u"44.38"_s);
        // The braces hold the kind, the note that ends up in catatan, and a function to run inside
        // the transaction, left empty here.
        QVERIFY(c.Update({JKind::BacaanBaru, u"diperiksa"_s, {}}));
        const auto e = all(db.path(), key);
        QCOMPARE(e.size(), 1);
        QCOMPARE(e[0].jenis, u"Bacaan baru"_s);
        // The first call of the test clock, written in ISO form with its offset from UTC.
        QCOMPARE(e[0].masa, u"2026-12-22T09:00:00+08:00"_s);
        QCOMPARE((QStringList{e[0].no, e[0].gerai, e[0].nama}),
                 (QStringList{u"7"_s, u"Pasar"_s, u"Ali"_s}));
        // The figures are those the account has after the store. A reading is no payment, so
        // bayaran stays empty, while baki is the new amount due: 25.00 + 19.38 = 44.38.
        QCOMPARE((QStringList{e[0].bacaan, e[0].kegunaan, e[0].caj, e[0].bayaran, e[0].baki}),
                 (QStringList{u"154"_s, u"34.00"_s, u"19.38"_s, QString(), u"44.38"_s}));
        QCOMPARE(e[0].catatan, u"diperiksa"_s);
        // Each field maps to its value before and after. The fields are sorted by name, capitals
        // before small letters, and not in the order they were set: kegunaan was set third and
        // comes last. Gerai and the other unchanged fields are left out.
        QCOMPARE(e[0].perubahan,
                 u"{\"Bacaan_dahulu\":[\"0\",\"120\"],\"Bacaan_semasa\":[\"120\",\"154\"],"
                 "\"Bil_semasa\":[\"0\",\"19.38\"],\"Jumlah_perlu_bayar\":[\"25.00\",\"44.38\"],"
                 "\"kegunaan\":[\"0\",\"34.00\"]}"_s);
        QCOMPARE(c.lastEntry(), e[0].id);

        // Without a kind a changed account is an edit; a store that changes nothing writes nothing.
        c.setField(u"Nama"_s, u"Ali bin Abu"_s);
        QVERIFY(c.Update());
        // Setting the value the row already holds is no change, because old and new values are
        // compared. Update still returns true, so its result does not tell whether an entry was
        // written; the count of two below does.
        c.setField(u"Nama"_s, u"Ali bin Abu"_s);
        QVERIFY(c.Update());
        const auto after = all(db.path(), key);
        QCOMPARE(after.size(), 2);
        QCOMPARE(after[1].jenis, u"Kemaskini"_s);
        QCOMPARE(after[1].perubahan, u"{\"Nama\":[\"Ali\",\"Ali bin Abu\"]}"_s);
        // The identity fields of an entry are those after the change, so an entry for a new name
        // carries the new name.
        QCOMPARE(after[1].nama, u"Ali bin Abu"_s);
    }

    // The rows differ in the kind alone: the test stores the same charge, payment and balance for
    // each, so a figure that is present or empty is the choice of the kind.
    void figuresOfEachKind_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("figures"); // bacaan, kegunaan, caj, bayaran, baki
        QTest::newRow("fixed bill")
            << int(JKind::BilTetap) << QStringList{{}, {}, u"10.00"_s, {}, u"35.00"_s};
        // The payment comes from BTRM: the stored 1200 is written as 1,200.00, with a thousands
        // separator and two decimals. The charge stays empty although Bil_semasa was set in the
        // same store.
        QTest::newRow("payment") << int(JKind::Bayaran)
                                 << QStringList{{}, {}, {}, u"1,200.00"_s, u"35.00"_s};
        QTest::newRow("price") << int(JKind::UbahHarga)
                               << QStringList{{}, {}, u"10.00"_s, {}, u"35.00"_s};
        // A plain edit records the balance and none of the other four figures, even when the edit
        // touched the fields behind them.
        QTest::newRow("edit") << int(JKind::Kemaskini) << QStringList{{}, {}, {}, {}, u"35.00"_s};
    }
    void figuresOfEachKind()
    {
        QFETCH(int, kind);
        QFETCH(QStringList, figures);
        TestDb db;
        db.addAccount(u"Pasar"_s, u"Ali"_s);
        Cursor c(db.path(), bilAir());
        QVERIFY(c.open());
        c.setField(u"Bil_semasa"_s, u"10"_s);
        c.setField(u"BTRM"_s, u"1200"_s);
        c.setField(u"Jumlah_perlu_bayar"_s, u"35"_s);
        QVERIFY(c.Update({JKind(kind), {}, {}}));
        // value(0) gives a default Entry when the list is empty, so a missing entry fails the
        // comparisons below and is not read out of range.
        const auto e = all(db.path(), c.currentKey()).value(0);
        QCOMPARE((QStringList{e.bacaan, e.kegunaan, e.caj, e.bayaran, e.baki}), figures);
        QCOMPARE(e.jenis, journal::name(JKind(kind)));
    }

    void newAccountAndDeletion()
    {
        TestDb db;
        Cursor c(db.path(), bilAir());
        QVERIFY(c.open());
        QVERIFY(c.AddNew());
        c.setField(u"Nama"_s, u"Siti"_s);
        c.setField(u"Gerai"_s, u"Tamu"_s);
        QVERIFY(c.Update());
        // The key is taken between the store that inserts the row and the deletion: both entries
        // are looked up by it once the row itself is gone.
        const qint64 key = c.currentKey();
        QVERIFY(c.Delete());
        const auto e = all(db.path(), key);
        QCOMPARE(e.size(), 2);
        QCOMPARE(e[0].jenis, u"Akaun baru"_s);
        QCOMPARE(e[1].jenis, u"Padam"_s);
        QCOMPARE(e[1].nama, u"Siti"_s);
        // The deletion keeps the whole row as it was.
        const auto changes = e[1].changes();
        // An ordinary entry lists changed fields alone, but a deletion lists each field of the
        // table. restoreDeleted depends on this, as the entry is then the one place where the
        // values remain.
        QCOMPARE(changes.size(), bilAir().fields.size());
        for (const auto& ch : changes)
            QVERIFY(ch.before && !ch.after);
        // Called on the spot, so the connection lives just as long as the query. deletions() takes
        // no account and finds deletion entries across the journal.
        const auto dead = [&] {
            Connection conn(db.path());
            conn.open(nullptr);
            return journal::deletions(conn.database());
        }();
        QCOMPARE(dead.size(), 1);
        QCOMPARE(dead[0].id, e[1].id);
    }

    // A deleted account comes back as a new account with the values it had, naming the one
    // deleted; anything but a deletion entry is refused.
    void restoreDeleted()
    {
        TestDb db;
        db.addAccount({{u"Nama"_s, u"José D'Cruz"_s},
                       {u"No"_s, u"4"_s},
                       {u"Gerai"_s, u"Tamu"_s},
                       {u"Tunggakan"_s, u"12.50"_s},
                       {u"Jumlah_perlu_bayar"_s, u"12.50"_s}});
        QStringList before;
        for (const auto& f : bilAir().fields)
            before << db.value(u"bil_air"_s, f.name);
        Cursor c(db.path(), bilAir());
        QVERIFY(c.open());
        const qint64 old = c.currentKey();
        QVERIFY(c.Delete());
        QCOMPARE(db.count(u"bil_air"_s), 0);
        Connection conn(db.path());
        QVERIFY(conn.open(nullptr));
        const auto gone = journal::deletions(conn.database()).value(0);
        Accounts accounts(conn);
        QCOMPARE(accounts.restoreDeleted(gone.id - 1).account.key, 0); // not a deletion... none
        const Stored restored = accounts.restoreDeleted(gone.id);
        const qint64 key = restored.account.key;
        QVERIFY2(key > old, qPrintable(restored.error));
        QStringList after;
        for (const auto& f : bilAir().fields)
            after << db.value(u"bil_air"_s, f.name);
        QCOMPARE(after, before);
        const auto e = all(db.path(), key);
        QCOMPARE(e.size(), 1);
        QCOMPARE(e[0].jenis, u"Akaun baru"_s);
        QVERIFY(e[0].catatan.contains(u"entri %1"_s.arg(gone.id)));
        QCOMPARE(e[0].baki, u"12.50"_s);
        QVERIFY(check(db.path()).whole);
    }

    // The system values: the minimum charge and the settings each of its own kind; the password
    // change names no value of either password.
    void systemValues()
    {
        // The old and the new password both contain "rahsia", so the one search at the end would
        // find either of them in an entry.
        TestDb db(u"lama-rahsia"_s);
        Cursor h(db.path(), harga());
        QVERIFY(h.open());
        h.Edit();
        // These two fields lie in the same row and go out in one Update, but belong to different
        // kinds. The store splits them into two entries, which makes three in all with the
        // password.
        h.setField(u"kadar_tetap"_s, u"5"_s);
        h.setField(u"kiri"_s, u"120"_s);
        QVERIFY(h.Update());
        Cursor p(db.path(), password());
        QVERIFY(p.open());
        p.Edit();
        p.setField(u"password"_s, u"baru-rahsia"_s);
        QVERIFY(p.Update());
        const auto e = all(db.path(), 0);
        QCOMPARE(e.size(), 3);
        QCOMPARE(e[0].jenis, u"Caj minimum"_s);
        QCOMPARE(e[0].perubahan, u"{\"kadar_tetap\":[\"3\",\"5\"]}"_s);
        QCOMPARE(e[1].jenis, u"Tetapan"_s);
        QCOMPARE(e[1].perubahan, u"{\"kiri\":[\"0\",\"120\"]}"_s);
        QCOMPARE(e[2].jenis, u"Tukar kata laluan"_s);
        // The entry tells that the password changed and when, with an empty set of changes in
        // place of the two values.
        QCOMPARE(e[2].perubahan, u"{}"_s);
        for (const auto& x : e)
            QVERIFY(!(x.perubahan + x.catatan).contains(u"rahsia"_s));
    }

    // The settings beyond the Harga row: the default until stored, each change journalled.
    void keyValueSettings()
    {
        TestDb db;
        Connection conn(db.path());
        QVERIFY(conn.open(nullptr));
        // The last argument is the default, given back while nothing is stored under the name.
        QCOMPARE(settings::value(conn.database(), u"had_hari"_s, u"45"_s), u"45"_s);
        QString error;
        QVERIFY(
            settings::store(conn, u"had_hari"_s, u"45"_s, u"45"_s, &error)); // the default: nothing
        QCOMPARE(entries(db), 0);
        // The first of these two calls changes 45 to 30 and writes an entry; the second repeats
        // the value now in force and writes none, so one entry is expected.
        QVERIFY(settings::store(conn, u"had_hari"_s, u"30"_s, u"45"_s, &error));
        QVERIFY(settings::store(conn, u"had_hari"_s, u"30"_s, u"45"_s, &error));
        QCOMPARE(settings::value(conn.database(), u"had_hari"_s, u"45"_s), u"30"_s);
        const auto e = all(db.path(), 0);
        QCOMPARE(e.size(), 1);
        QCOMPARE(e[0].jenis, u"Tetapan"_s);
        // The before value is the default, 45, although no row ever held it.
        QCOMPARE(e[0].perubahan, u"{\"had_hari\":[\"45\",\"30\"]}"_s);
    }

    // The selection keeps no journal.
    void selectionWritesNoEntry()
    {
        // The same Cursor class as for the accounts; the table it is opened on decides whether a
        // store is journalled.
        TestDb db;
        Cursor c(db.path(), bilAirAktif());
        QVERIFY(c.open());
        QVERIFY(c.AddNew());
        c.setField(u"Nama"_s, u"Ali"_s);
        QVERIFY(c.Update());
        QCOMPARE(entries(db), 0);
    }

    // A store refused inside its transaction, after its entry, leaves neither row nor entry.
    void refusedAfterTheEntryRollsBackBoth()
    {
        TestDb db;
        db.addAccount(u"Pasar"_s, u"Ali"_s);
        Cursor c(db.path(), bilAir());
        QVERIFY(c.open());
        c.setField(u"Nama"_s, u"Abu"_s);
        int tries = 0;
        // The function runs inside the transaction and its result decides: false undoes the store.
        // The counter refuses the first call, where 1 > 1 is false, and would let a second one
        // through, where 2 > 1 is true.
        const bool stored =
            c.Update({JKind::BilTetap, {}, [&](QSqlDatabase&, qint64, QSqlError& err) {
                          err = QSqlError(u"gagal"_s, u"gagal"_s);
                          return ++tries > 1; // refused once
                      }});
        QVERIFY(!stored);
        QCOMPARE(entries(db), 0);
        QCOMPARE(db.value(u"bil_air"_s, u"Nama"_s), u"Ali"_s);
        // The next store of the same changes is still that event.
        QVERIFY(c.storeChanges());
        QCOMPARE(entries(db), 1);
        QCOMPARE(db.value(u"sejarah"_s, u"jenis"_s), u"Bil tetap"_s);
        QCOMPARE(db.value(u"bil_air"_s, u"Nama"_s), u"Abu"_s);
    }

    void triggersRefuseChanges()
    {
        TestDb db;
        db.addAccount(u"Pasar"_s, u"Ali"_s);
        Cursor c(db.path(), bilAir());
        QVERIFY(c.open());
        // The deletion supplies the entry to attack the triggers with. A row trigger fires for
        // each row touched, so on an empty journal both statements below would succeed and prove
        // nothing.
        QVERIFY(c.Delete());
        Connection conn(db.path());
        QVERIFY(conn.open(nullptr));
        QSqlQuery q(conn.database());
        QVERIFY(!q.exec(u"UPDATE sejarah SET \"Nama\" = 'x'"_s));
        // The trigger's own message is checked, so that a statement failing for another reason,
        // such as a wrong column name, does not pass as a refusal.
        QVERIFY(q.lastError().text().contains(u"tidak boleh diubah"_s));
        QVERIFY(!q.exec(u"DELETE FROM sejarah"_s));
        QVERIFY(q.lastError().text().contains(u"tidak boleh dipadam"_s));
        QCOMPARE(entries(db), 1);
        QCOMPARE(db.value(u"sejarah"_s, u"Nama"_s), u"Ali"_s);
    }

    // INSERT OR REPLACE deletes the row it replaces without firing a delete trigger: the journal,
    // the receipts and their cancellations refuse it.
    void replacingARowIsRefused_data()
    {
        QTest::addColumn<QString>("sql");
        // The entry with id 1 exists by the time this runs, so the insert would replace it by its
        // primary key.
        QTest::newRow("a journal entry")
            << u"INSERT OR REPLACE INTO sejarah (id, masa, jenis, perubahan, rantai) VALUES (1, 'x', 'x', '{}', 'x')"_s;
        // Year and number stay the same while the payment's entry becomes 99, so this row collides
        // by the receipt's number alone.
        QTest::newRow("a receipt by its number")
            << u"INSERT OR REPLACE INTO resit (tahun, bilangan, sejarah, masa, turutan, \"No\", "
               u"\"Gerai\", \"Nama\", "
               "amaun, sebelum, baki, kod_hasil, pegawai) SELECT tahun, bilangan, 99, masa, "
               "turutan, \"No\", "
               "\"Gerai\", \"Nama\", '0.01', sebelum, baki, kod_hasil, pegawai FROM resit"_s;
        // The reverse case: the number moves up by one and the payment's entry stays, so the
        // collision is by the payment alone. A guard that looked just at the number would let this
        // through.
        QTest::newRow("a receipt by its payment")
            << u"INSERT OR REPLACE INTO resit (tahun, bilangan, sejarah, masa, turutan, \"No\", "
               u"\"Gerai\", \"Nama\", "
               "amaun, sebelum, baki, kod_hasil, pegawai) SELECT tahun, bilangan + 1, sejarah, "
               "masa, turutan, "
               "\"No\", \"Gerai\", \"Nama\", '0.01', sebelum, baki, kod_hasil, pegawai FROM resit"_s;
        QTest::newRow("a cancellation")
            << u"INSERT OR REPLACE INTO resit_batal (tahun, bilangan, sejarah, masa, sebab) "
               "SELECT tahun, bilangan, sejarah, masa, 'lain' FROM resit_batal"_s;
    }
    void replacingARowIsRefused()
    {
        QFETCH(QString, sql);
        if (TestDb::onServer())
            QSKIP("Only the file: INSERT OR REPLACE is SQLite's own; a server refuses the same key "
                  "by the primary key.");
        TestDb db;
        db.addAccount({{u"Nama"_s, u"Ali"_s}, {u"Jumlah_perlu_bayar"_s, u"100.00"_s}});
        Connection conn(db.path());
        QVERIFY(conn.open(nullptr));
        kelumbar::store::Accounts accounts(conn);
        // The first account of a new database has the key 1. The payment makes the journal entry
        // and the receipt that the statements aim at.
        const auto paid = accounts.payment(*accounts.read(1), u"10.00"_s, u"22/12/2026"_s);
        QVERIFY(paid.ok());
        // The cancellation has to exist as well: the last statement selects from resit_batal, and
        // with no row there it would insert nothing and succeed.
        QVERIFY(kelumbar::receipts::cancel(conn, *journal::entry(conn.database(), paid.entry),
                                           u"Salah"_s, nullptr));
        // These are columns the statements try to overwrite, with 'x', '0.01' and 'lain'.
        // Comparing whole columns also shows a row that was added or lost.
        const QStringList before = db.column(u"sejarah"_s, u"rantai"_s) +
                                   db.column(u"resit"_s, u"amaun"_s) +
                                   db.column(u"resit_batal"_s, u"sebab"_s);
        QSqlQuery q(conn.database());
        QVERIFY(!q.exec(sql));
        QVERIFY2(q.lastError().text().contains(u"tidak boleh diganti"_s),
                 qPrintable(q.lastError().text()));
        QCOMPARE(db.column(u"sejarah"_s, u"rantai"_s) + db.column(u"resit"_s, u"amaun"_s) +
                     db.column(u"resit_batal"_s, u"sebab"_s),
                 before);
    }

    // "Semak": a whole journal, and the first entry that does not match after each kind of
    // change made outside the program.
    void chainFindsChanges_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<qint64>("firstBad");
        QTest::newRow("whole") << QString() << qint64(0);
        // Ids 1 to 4 exist when these statements run, one for each name the test stores.
        QTest::newRow("altered") << u"UPDATE sejarah SET baki = '9.99' WHERE id = 3"_s << qint64(3);
        QTest::newRow("altered chain value")
            << u"UPDATE sejarah SET rantai = 'ab' WHERE id = 2"_s << qint64(2);
        // A removed entry is reported by its own number, 2, and not by that of the entry after it,
        // 3, whose chain value no longer has its predecessor.
        QTest::newRow("removed") << u"DELETE FROM sejarah WHERE id = 2"_s << qint64(2);
        // No later entry is left whose chain value could fail, so the verification has to know by
        // other means that a fourth entry was written.
        QTest::newRow("removed last") << u"DELETE FROM sejarah WHERE id = 4"_s << qint64(4);
        // MAX(id) + 1 gives 5, the next number in line, so the numbering shows nothing; the chain
        // value 'x' gives the entry away.
        QTest::newRow("inserted")
            << u"INSERT INTO sejarah (id, masa, jenis, perubahan, rantai) SELECT MAX(id) + 1, "
               "'2026-12-22T10:00:00+08:00', 'Bayaran', '{}', 'x' FROM sejarah"_s
            << qint64(5);
        // The entry moves from 4 to 14 with its content unchanged. The gap is what is reported: 4,
        // not 14.
        QTest::newRow("renumbered")
            << u"UPDATE sejarah SET id = id + 10 WHERE id = 4"_s << qint64(4);
    }
    void chainFindsChanges()
    {
        QFETCH(QString, sql);
        QFETCH(qint64, firstBad);
        TestDb db;
        db.addAccount(u"Pasar"_s, u"Ali"_s);
        Cursor c(db.path(), bilAir());
        QVERIFY(c.open());
        // One store for each name, each different from the one before, since a store without a
        // change would write no entry and shift the numbers the rows above expect.
        for (const QString& name : {u"Abu"_s, u"José D'Cruz"_s, u"Ah Chong"_s, u"Siti"_s}) {
            c.setField(u"Nama"_s, name);
            QVERIFY(c.Update());
        }
        QCOMPARE(entries(db), 4);
        if (!sql.isEmpty())
            tamper(db, sql);
        const auto r = check(db.path());
        QCOMPARE(r.whole, firstBad == 0);
        QCOMPARE(r.firstBad, firstBad);
        if (firstBad)
            QVERIFY(r.why.contains(QString::number(firstBad)));
        else
            QCOMPARE(r.entries, 4);
    }

    // The chain value follows its rule: SHA-256 of the previous value and the content.
    void chainValueIsTheRule()
    {
        TestDb db;
        db.addAccount(u"Pasar"_s, u"Ali"_s);
        Cursor c(db.path(), bilAir());
        QVERIFY(c.open());
        c.setField(u"Nama"_s, u"Abu"_s);
        QVERIFY(c.Update());
        c.setField(u"Nama"_s, u"Chong"_s);
        QVERIFY(c.Update());
        const auto e = all(db.path(), c.currentKey());
        // The first entry has no predecessor and is chained from an empty string.
        QCOMPARE(e[0].rantai, journal::chain(QString(), e[0]));
        QCOMPARE(e[1].rantai, journal::chain(e[0].rantai, e[1]));
        // SHA-256 gives 32 bytes, written as 64 hexadecimal digits.
        QCOMPARE(e[1].rantai.size(), 64);
        // One letter changed and the same previous value, so the difference can come from the
        // content alone.
        journal::Entry other = e[1];
        other.nama = u"Chonh"_s;
        QVERIFY(journal::chain(e[0].rantai, other) != e[1].rantai);
    }

    // A file of version 0 (an older program's, or an import) comes up to date: its rows stay as
    // they were and every account gets its opening balance, in order.
    void oldFileIsBroughtUpToDate()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"bil air.db"_s);
        QString error;
        // The tables come in the old shape with version 0; noCopyNoUpgrade relies on the same.
        QVERIFY(createEmptyTables(path, &error));
        {
            // The block closes this connection before the file is checked and upgraded through
            // others.
            Connection conn(path);
            QVERIFY(conn.open(nullptr));
            QSqlQuery q(conn.database());
            QVERIFY(q.exec(u"INSERT INTO password (password) VALUES ('rahsia')"_s));
            QVERIFY(q.exec(u"INSERT INTO Harga (kadar_tetap, kiri, atas, jenis_kedudukan, tanda) "
                           "VALUES ('3', 0, 0, 1, 'Laporan')"_s));
            // Amounts are put in as an older file may hold them, '34' and '1250'. The row has to
            // keep that text, while its entry shows 34.00 and 1,250.00.
            QVERIFY(q.exec(
                u"INSERT INTO bil_air (Nama, \"No\", Gerai, Bacaan_semasa, kegunaan, Bil_semasa, "
                "Jumlah_perlu_bayar) VALUES ('Ali', '1', 'Pasar', '154', '34', '19.38', '1250')"_s));
            QVERIFY(
                q.exec(u"INSERT INTO bil_air (Nama, \"No\", Gerai) VALUES ('Abu', '2', 'Tamu')"_s));
            QVERIFY(q.exec(u"INSERT INTO bil_air_aktif (Nama) VALUES ('Ali')"_s));
        }
        QCOMPARE(checkDatabase(path), QString()); // the old shape is accepted
        // Columns are named one by one and rows sorted by key, so a column added by the upgrade
        // cannot shift the values and the two dumps compare cell by cell.
        const auto dump = [&] {
            Connection conn(path);
            conn.open(nullptr);
            QSqlQuery q(conn.database());
            QStringList out;
            for (const auto& t : {u"password"_s, u"Harga"_s, u"bil_air"_s, u"bil_air_aktif"_s}) {
                q.exec(u"SELECT turutan, %1 FROM \"%2\" ORDER BY turutan"_s.arg(
                    findTable(t)->fieldNames().join(u','), t));
                while (q.next())
                    for (int i = 0; i < q.record().count(); ++i)
                        out << q.value(i).toString();
            }
            return out;
        };
        const QStringList rows = dump();
        // No version is -1, so the value tells whether the function was called at all, and 0 can
        // be told from not called.
        int copiedFrom = -1;
        // The function is called before the first step with the version the file has, and true
        // lets the upgrade go on.
        QVERIFY2(upgrade(path, &error,
                         [&](int from) {
                             copiedFrom = from;
                             return true;
                         }),
                 qPrintable(error));
        QCOMPARE(copiedFrom, 0);
        QCOMPARE(dump(), rows);
        QCOMPARE(checkDatabase(path), QString());
        {
            Connection conn(path);
            QVERIFY(conn.open(nullptr));
            QCOMPARE(versionOf(conn.database()), latestVersion());
        }
        const auto ali = all(path, 1);
        QCOMPARE(ali.size(), 1);
        QCOMPARE(ali[0].jenis, u"Baki awal"_s);
        QCOMPARE((QStringList{ali[0].bacaan, ali[0].kegunaan, ali[0].caj, ali[0].baki}),
                 (QStringList{u"154"_s, u"34.00"_s, u"19.38"_s, u"1,250.00"_s}));
        QCOMPARE(all(path, 2).value(0).nama, u"Abu"_s);
        // The opening entries follow the order of the accounts, so the second account's has the
        // higher number.
        QVERIFY(all(path, 2).value(0).id > ali[0].id);
        QVERIFY(check(path).whole);

        // Up to date: nothing more to do, and no copy asked for.
        copiedFrom = -1;
        QVERIFY(upgrade(path, &error, [&](int from) {
            copiedFrom = from;
            return true;
        }));
        QCOMPARE(copiedFrom, -1);
        // A second run must not write a second opening balance.
        QCOMPARE(all(path, 1).size(), 1);
    }

    // When the copy before the first step cannot be made, nothing is changed.
    void noCopyNoUpgrade()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"bil air.db"_s);
        QString error;
        QVERIFY(createEmptyTables(path, &error));
        // The false result stops the upgrade before its first step, which the version still at 0
        // shows.
        QVERIFY(!upgrade(path, &error, [](int) { return false; }));
        Connection conn(path);
        QVERIFY(conn.open(nullptr));
        QCOMPARE(versionOf(conn.database()), 0);
    }

    void newFileIsOfTheLatestVersion()
    {
        TestDb db;
        Connection conn(db.path());
        QVERIFY(conn.open(nullptr));
        QCOMPARE(versionOf(conn.database()), latestVersion());
        // With no accounts there are no opening balances, so a new file starts with an empty
        // journal.
        QCOMPARE(entries(db), 0);
    }

    // A file of a newer program is refused, unchanged.
    void newerVersionIsRefused()
    {
        if (TestDb::onServer())
            QSKIP("Only the file: the file's bytes are compared.");
        TestDb db;
        db.exec(u"PRAGMA user_version = %1"_s.arg(latestVersion() + 1));
        // The digest is taken after the version was raised, so it is the check alone that is
        // measured.
        const QByteArray before = bytesOf(db.path());
        const QString why = checkDatabase(db.path());
        QVERIFY(why.contains(u"lebih baharu"_s));
        QCOMPARE(bytesOf(db.path()), before);
    }

    // A file that says it has the journal but lacks it is damaged.
    void versionWithoutItsTableIsRefused()
    {
        TestDb db;
        // Dropping the table leaves the version number as it was, and the two now contradict each
        // other. The message has to name the table that is not there.
        db.exec(u"DROP TABLE sejarah"_s);
        QVERIFY(checkDatabase(db.path()).contains(u"sejarah"_s));
    }
};

QTEST_MAIN(TestJournal)
#include "test_journal.moc"
