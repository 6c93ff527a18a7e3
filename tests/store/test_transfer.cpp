// A whole database moved between the SQLite file and a PostgreSQL server, both ways: every table
// with its rows, the journal with its chain; what cannot be copied leaves nothing behind.
#include "receipts/receipt.h"
#include "store/engine/dialect.h"
#include "store/engine/server.h"
#include "store/journal/journal.h"
#include "store/operations/accounts.h"
#include "store/operations/resit.h"
#include "store/schema/connection.h"
#include "store/steps/database.h"
#include "store/steps/steps.h"
#include "store/steps/transfer.h"
#include "support/pg_server.h"
#include "support/testdb.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>
#include <optional>

using namespace Qt::StringLiterals;
using namespace kelumbar;
using namespace kelumbar::store;

namespace {

// Copies a filled SQLite file into an empty PostgreSQL database and back, and compares both ends.
// The source is made by fill through the program's own stores, so its journal chain and receipt
// numbers are real ones; rowsOf turns a table into sorted text that can be compared across the two
// engines, and a hash of the file shows that copying only read it. The tests of a refused copy
// onto the server look at what the server holds afterwards as well as at the message. A failed
// QVERIFY inside fill returns from fill alone, so its callers ask currentTestFailed before they go
// on.
QByteArray hashOf(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// The program's tables of a SQLite file.
QStringList fileTables(const QString& path)
{
    Connection c(path);
    c.open(nullptr);
    QSqlQuery q(c.database());
    // The type leaves out views, virtual tables and the shadow tables behind them; names that
    // begin with sqlite belong to SQLite itself.
    q.exec(u"SELECT name FROM pragma_table_list WHERE schema = 'main' AND type = 'table' AND name "
           u"NOT LIKE "
           "'sqlite%' ORDER BY name"_s);
    QStringList out;
    while (q.next())
        out << q.value(0).toString();
    return out;
}

// Every row of a table as one text, its columns by name, in the order of every column.
QStringList rowsOf(const QString& location, const QString& table)
{
    Connection c(location);
    // A failure comes back as a line of text, not as an empty list, so a side that cannot be read
    // does not pass for an empty table.
    if (!c.open(nullptr))
        return {u"(tidak dibuka)"_s};
    QSqlQuery q(c.database());
    if (!q.exec(u"SELECT * FROM \"%1\""_s.arg(table)))
        return {q.lastError().text()};
    QStringList out;
    while (q.next()) {
        const QSqlRecord r = q.record();
        QStringList fields;
        // Each field carries its column's name and the fields are sorted, so the two databases may
        // hold their columns in different orders. NULL is spelled out to differ from empty text:
        // Nama 'Ali' with No NULL gives "Nama=Ali|No=NULL".
        for (int i = 0; i < r.count(); ++i)
            fields << r.fieldName(i) + u'=' + (r.isNull(i) ? u"NULL"_s : r.value(i).toString());
        fields.sort();
        out << fields.join(u'|');
    }
    // The SELECT asks for no order, so the rows are sorted here. Equal rows stay in the list, so a
    // row copied twice is noticed.
    out.sort();
    return out;
}

// Gives -1 when the database does not open or the query fails; no COUNT returns that, so a failure
// cannot be taken for an expected 0.
int countAt(const QString& location, const QString& sql)
{
    Connection c(location);
    if (!c.open(nullptr))
        return -1;
    QSqlQuery q(c.database());
    return q.exec(sql) && q.next() ? q.value(0).toInt() : -1;
}

// A file with what a counter's day leaves: accounts, payments with receipts, a receipt number
// lost in a restore between them, a cancellation, readings and the selection.
void fill(TestDb& db)
{
    // The three accounts get the keys 1, 2 and 3 in the order they are added, and the payments
    // below count on it.
    db.addAccount({{u"Gerai"_s, u"A"_s},
                   {u"No"_s, u"1"_s},
                   {u"Nama"_s, u"Ali bin Abu"_s},
                   {u"Jumlah_perlu_bayar"_s, u"25.50"_s},
                   {u"Bacaan_akhir"_s, u"100"_s}});
    // The quotes inside the name have to come through the copy as plain text.
    db.addAccount({{u"Gerai"_s, u"A"_s},
                   {u"No"_s, u"2"_s},
                   {u"Nama"_s, u"Siti 'Aisyah'"_s},
                   {u"Jumlah_perlu_bayar"_s, u"12.00"_s}});
    db.addAccount({{u"Gerai"_s, u"B"_s},
                   {u"No"_s, u"1"_s},
                   {u"Nama"_s, u"Chong Ah Kow"_s},
                   {u"Jumlah_perlu_bayar"_s, u"8.40"_s}});
    // One row in the selection, which the server keeps apart for each counter.
    db.addAccount({{u"Gerai"_s, u"A"_s}, {u"No"_s, u"1"_s}, {u"Nama"_s, u"Ali bin Abu"_s}},
                  u"bil_air_aktif"_s);
    Connection c(db.path());
    QVERIFY(c.open(nullptr));
    Accounts accounts(c);
    int year = 0;
    // Reads the account afresh, pays, and keeps the year of the receipt's series. A failed check
    // leaves only the lambda, with year still 0 if no payment succeeded, hence the check after the
    // first two calls.
    const auto pay = [&](qint64 key, const QString& amount) {
        const auto shown = accounts.read(key);
        QVERIFY(shown);
        const Stored s = accounts.payment(*shown, amount, u"01/12/2026"_s);
        QVERIFY2(s.ok(), qPrintable(s.error));
        QVERIFY(s.receipt);
        year = s.receipt->tahun;
    };
    pay(1, u"5.00"_s);
    pay(2, u"12.00"_s);
    QVERIFY(year > 0);
    QVERIFY(c.write(
        [&](QSqlDatabase& d, QSqlError& err) {
            resit::Lost lost;
            lost.tahun = year;
            // Two payments have taken 1 and 2, so the lost number is 3 and the next payment gets
            // 4. Recorded before the payments or after the third, it would not lie between them.
            lost.bilangan = resit::highest(d, year) + 1;
            lost.masa = u"2026-12-01T10:00:00"_s;
            lost.sandaran = u"sandaran/bil air 1.db"_s;
            lost.dipulihkan = u"2026-12-02T09:00:00"_s;
            return resit::recordLost(d, {lost}, err);
        },
        nullptr));
    pay(3, u"8.40"_s);
    // The third account has only its payment in the journal, so the last entry is the one to
    // cancel.
    const auto entries = journal::entriesOf(c.database(), 3);
    QVERIFY(!entries.isEmpty());
    QString error;
    QVERIFY2(receipts::cancel(c, entries.last(), u"Tersilap akaun"_s, &error) > 0,
             qPrintable(error));
    // Read again because the payment of 5.00 has changed the account since it was last read.
    const auto first = accounts.read(1);
    QVERIFY(first);
    const Stored read = accounts.reading(*first, u"130"_s, u"05/12/2026"_s);
    QVERIFY2(read.ok(), qPrintable(read.error));
}

// A new account named `nama`, as the clerk adds one; its key (0 when refused).
qint64 createAccount(const QString& location, const QString& nama)
{
    Connection c(location);
    QString error;
    if (!c.open(&error)) {
        qWarning("%s", qPrintable(error));
        return 0;
    }
    Accounts accounts(c);
    Account typed = Account::blank();
    typed.set(u"Gerai", u"K"_s);
    typed.set(u"Nama", nama);
    const Stored made = accounts.create(typed);
    if (!made.ok())
        qWarning("%s", qPrintable(made.error));
    return made.ok() ? made.account.key : 0;
}

// Deletes the account as the clerk does; whether it is gone.
bool removeAccount(const QString& location, qint64 key)
{
    Connection c(location);
    if (!c.open(nullptr))
        return false;
    Accounts accounts(c);
    const auto shown = accounts.read(key);
    if (!shown)
        return false;
    const Stored gone = accounts.remove(*shown);
    if (!gone.ok())
        qWarning("%s", qPrintable(gone.error));
    return gone.ok();
}

// A row added to the selection (this counter's own on a server); its key (0 when refused).
qint64 addSelected(const QString& location, const QString& nama)
{
    Connection c(location);
    if (!c.open(nullptr))
        return 0;
    qint64 key = 0;
    QString error;
    const bool ok = c.write(
        [&](QSqlDatabase& db, QSqlError& err) {
            QSqlQuery q(db);
            q.prepare(u"INSERT INTO bil_air_aktif (\"Nama\", \"Gerai\") VALUES (?, 'K')%1"_s.arg(
                dialect::returningKey(db)));
            q.addBindValue(nama);
            if (!q.exec()) {
                err = q.lastError();
                return false;
            }
            key = dialect::insertedKey(q);
            return true;
        },
        &error, false);
    if (!ok)
        qWarning("%s", qPrintable(error));
    return ok ? key : 0;
}

bool removeSelected(const QString& location, qint64 key)
{
    Connection c(location);
    if (!c.open(nullptr))
        return false;
    return c.write(
        [&](QSqlDatabase& db, QSqlError& err) {
            QSqlQuery q(db);
            q.prepare(u"DELETE FROM bil_air_aktif WHERE turutan = ?"_s);
            q.addBindValue(key);
            if (q.exec() && q.numRowsAffected() == 1)
                return true;
            err = q.lastError();
            return false;
        },
        nullptr, false);
}

} // namespace

class TestTransfer : public QObject
{
    Q_OBJECT

    PgServer* m_server = nullptr;

private Q_SLOTS:
    // Qt Test calls init before every test and every data row, and a skip here skips that test, so
    // the tests below use m_server without asking again.
    void init() { KELUMBAR_SERVER_OR_SKIP(m_server); }

    // Onto the server and back: every table the same, the chain whole on both, the file only read.
    void aFileGoesOntoTheServerAndBack()
    {
        TestDb file;
        QVERIFY(file.ok());
        fill(file);
        if (QTest::currentTestFailed())
            return;
        // More accounts than the server gives in one batch.
        file.exec(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2100) "
                  "INSERT INTO bil_air (\"Nama\", \"Gerai\", \"No\", \"Jumlah_perlu_bayar\") "
                  "SELECT 'Akaun ' || i, 'Z', i, '0.00' FROM n"_s);
        // The 3 accounts of fill and the 2100 added here.
        QCOMPARE(file.count(u"bil_air"_s), 2103);
        // Taken after the last write to the file; a later change to its rows would break the
        // comparison below.
        const QByteArray before = hashOf(file.path());
        const QString location = locationOf(m_server->server(m_server->newDatabase(false)));
        QString error;
        qint64 lastDone = 0, lastTotal = 0;
        QVERIFY2(copyFileToServer(file.path(), location, &error,
                                  [&](qint64 done, qint64 total) {
                                      lastDone = done;
                                      lastTotal = total;
                                  }),
                 qPrintable(error));
        QCOMPARE(hashOf(file.path()), before);
        // Shows that the progress was reported at all; otherwise the next line would compare 0
        // with 0 and pass.
        QVERIFY(lastTotal > 0);
        QCOMPARE(lastDone, lastTotal);
        QVERIFY2(checkDatabase(location).isEmpty(), qPrintable(checkDatabase(location)));
        const QStringList tables = fileTables(file.path());
        // An empty list would make the loop below pass without comparing anything, so two known
        // tables must be in it.
        QVERIFY(tables.contains(u"resit_hilang"_s) && tables.contains(u"bil_air_aktif"_s));
        for (const QString& t : tables)
            QCOMPARE(rowsOf(location, t), rowsOf(file.path(), t));
        QCOMPARE(countAt(location, u"SELECT COUNT(*) FROM resit_batal"_s), 1);
        QCOMPARE(countAt(location, u"SELECT COUNT(*) FROM resit_hilang"_s), 1);
        // The selection is this counter's own; the shared table stays empty.
        QCOMPARE(countAt(location, u"SELECT COUNT(*) FROM public.bil_air_aktif"_s), 0);
        // Without a schema the name reaches the counter's own table ahead of the public one, so
        // the same name gives 1 here and 0 above. rowsOf reads the selection in this way too.
        QCOMPARE(countAt(location, u"SELECT COUNT(*) FROM bil_air_aktif"_s), 1);
        {
            Connection c(location);
            QVERIFY(c.open(&error));
            const journal::Check check = journal::verify(c.database());
            QVERIFY2(check.whole, qPrintable(check.why));
            // A chain that lost its last entries still holds together, so the number of entries is
            // compared as well.
            QCOMPARE(check.entries, qint64(file.count(u"sejarah"_s)));
        }

        QTemporaryDir dir;
        // The folder "balik" does not exist yet, so the copy has to make it.
        const QString back = dir.filePath(u"balik/bil air.db"_s);
        QVERIFY2(copyServerToFile(location, back, &error), qPrintable(error));
        // The mask drops the owner's bits; what remains must be empty, so neither the group nor
        // others may read or write the file.
        QCOMPARE(QFile::permissions(back) &
                     (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                 QFile::Permissions());
        QVERIFY(!QFile::exists(back + u".salin"_s));
        QVERIFY2(checkDatabase(back).isEmpty(), qPrintable(checkDatabase(back)));
        QCOMPARE(fileTables(back), tables);
        for (const QString& t : tables)
            QCOMPARE(rowsOf(back, t), rowsOf(file.path(), t));
        Connection c(back);
        QVERIFY(c.open(&error));
        // Triggers are not rows, so the comparison of the tables says nothing about them.
        QVERIFY2(checkTriggers(c.database()).isEmpty(), qPrintable(checkTriggers(c.database())));
        const journal::Check check = journal::verify(c.database());
        QVERIFY2(check.whole, qPrintable(check.why));
        // A file of that name is never overwritten.
        QVERIFY(!copyServerToFile(location, back, &error));
        QVERIFY2(error.contains(u"sudah ada"_s), qPrintable(error));
    }

    // After the copy the server goes on where the file stopped: the next account key, the next
    // receipt number of the series, the next journal entry.
    void theServerGoesOnAfterTheCopiedKeys()
    {
        TestDb file;
        fill(file);
        if (QTest::currentTestFailed())
            return;
        const QString location = locationOf(m_server->server(m_server->newDatabase(false)));
        QString error;
        QVERIFY2(copyFileToServer(file.path(), location, &error), qPrintable(error));
        Connection c(location);
        QVERIFY(c.open(&error));
        Accounts accounts(c);
        const auto template_ = accounts.read(3);
        QVERIFY(template_);
        // Starts from account 3 to have every field filled, then changes two; create gives the new
        // account a key of its own.
        Account typed = *template_;
        typed.set(u"Gerai", u"C"_s);
        typed.set(u"Nama", u"Baharu"_s);
        const Stored made = accounts.create(typed);
        QVERIFY2(made.ok(), qPrintable(made.error));
        // The copied accounts hold 1 to 3. Rows inserted with their keys do not move a PostgreSQL
        // sequence on, so the copy has to, or the next account would be given a key already taken.
        QCOMPARE(made.account.key, qint64(4));
        const Stored paid = accounts.payment(made.account, u"1.00"_s, u"06/12/2026"_s);
        QVERIFY2(paid.ok(), qPrintable(paid.error));
        QVERIFY(paid.receipt);
        QCOMPARE(paid.receipt->bilangan, qint64(5)); // after 1, 2, the lost 3 and 4
        // Two entries past the file's last: one for the new account, one for its payment.
        QCOMPARE(paid.entry, qint64(file.count(u"sejarah"_s) + 2));
        const journal::Check check = journal::verify(c.database());
        QVERIFY2(check.whole, qPrintable(check.why));
        // The counter's own selection too goes on after the row it was given.
        QSqlQuery q(c.database());
        QVERIFY2(q.exec(u"INSERT INTO bil_air_aktif (\"Nama\") VALUES ('x') RETURNING turutan"_s) &&
                     q.next(),
                 qPrintable(q.lastError().text()));
        // fill put a single row into the selection, so the next key is 2.
        QCOMPARE(q.value(0).toLongLong(), qint64(2));
    }

    // A key once given is never given again, on either engine, across every copy: the next
    // account after a copy follows the highest key the source ever gave, not the highest left,
    // so that a deleted account's key (and its Ref-1) never reaches a new holder. The same for
    // the selection's rows.
    void aDeletedKeyIsNeverGivenAgain_data()
    {
        QTest::addColumn<QStringList>("route"); // the engines the database goes through
        QTest::newRow("file to server") << QStringList{u"file"_s, u"server"_s};
        QTest::newRow("server to file") << QStringList{u"server"_s, u"file"_s};
        QTest::newRow("file, server, file") << QStringList{u"file"_s, u"server"_s, u"file"_s};
        QTest::newRow("server, file, server") << QStringList{u"server"_s, u"file"_s, u"server"_s};
    }
    void aDeletedKeyIsNeverGivenAgain()
    {
        QFETCH(QStringList, route);
        QTemporaryDir dir;
        std::optional<TestDb> first;
        QString location;
        if (route.first() == u"file") {
            first.emplace();
            QVERIFY(first->ok());
            location = first->path();
        } else {
            location = locationOf(m_server->server(m_server->newDatabase(true)));
        }
        // Three accounts, the last deleted; two rows of the selection, the last taken out.
        qint64 account = 0, selected = 0;
        for (int i = 1; i <= 3; ++i) {
            account = createAccount(location, u"Akaun %1"_s.arg(i));
            QCOMPARE(account, qint64(i));
        }
        QVERIFY(removeAccount(location, account));
        for (int i = 1; i <= 2; ++i) {
            selected = addSelected(location, u"Pilihan %1"_s.arg(i));
            QCOMPARE(selected, qint64(i));
        }
        QVERIFY(removeSelected(location, selected));

        for (int hop = 1; hop < route.size(); ++hop) {
            QString next;
            QString error;
            if (route[hop] == u"server") {
                next = locationOf(m_server->server(m_server->newDatabase(false)));
                QVERIFY2(copyFileToServer(location, next, &error), qPrintable(error));
            } else {
                next = dir.filePath(u"salinan %1/bil air.db"_s.arg(hop));
                QVERIFY2(copyServerToFile(location, next, &error), qPrintable(error));
            }
            QVERIFY2(checkDatabase(next).isEmpty(), qPrintable(checkDatabase(next)));
            location = next;
            // The next key follows the last one given; it too is deleted before the next copy.
            const qint64 made = createAccount(location, u"Selepas salinan %1"_s.arg(hop));
            QCOMPARE(made, account + 1);
            account = made;
            QVERIFY(removeAccount(location, account));
            const qint64 row = addSelected(location, u"Selepas salinan %1"_s.arg(hop));
            QCOMPARE(row, selected + 1);
            selected = row;
            QVERIFY(removeSelected(location, selected));
        }
        Connection c(location);
        QVERIFY(c.open(nullptr));
        const journal::Check check = journal::verify(c.database());
        QVERIFY2(check.whole, qPrintable(check.why));
    }

    // An older file is brought up to date on its copy; the file itself stays as it was.
    void anOlderFileIsUpgradedOnItsCopy()
    {
        // Built at an earlier version than the latest, so the copy has steps to run before its
        // tables match the server's.
        TestDb file(u"rahsia"_s, {}, kWritePathFromVersion);
        QVERIFY(file.ok());
        file.addAccount(u"A"_s, u"Ali"_s);
        file.addAccount(u"B"_s, u"Abu"_s);
        const QByteArray before = hashOf(file.path());
        const QString location = locationOf(m_server->server(m_server->newDatabase(false)));
        QString error;
        QVERIFY2(copyFileToServer(file.path(), location, &error), qPrintable(error));
        QCOMPARE(hashOf(file.path()), before);
        // The two ends differ on purpose: the file keeps its old version and the server has the
        // latest.
        QCOMPARE(versionAt(file.path()), kWritePathFromVersion);
        QCOMPARE(versionAt(location), latestVersion());
        QCOMPARE(rowsOf(location, u"bil_air"_s).size(), 2);
        QVERIFY2(checkDatabase(location).isEmpty(), qPrintable(checkDatabase(location)));
    }

    // A server database that has the program's tables is never written into.
    void aServerWithTablesIsRefusedAndUnchanged()
    {
        TestDb file;
        fill(file);
        if (QTest::currentTestFailed())
            return;
        const QString location = locationOf(m_server->server(m_server->newDatabase(true)));
        // Read before the attempt, since a copy that went ahead would bring the file's own
        // password row.
        const QStringList password = rowsOf(location, u"password"_s);
        QString error;
        QVERIFY(!copyFileToServer(file.path(), location, &error));
        QVERIFY2(error.contains(u"sudah mempunyai jadual"_s), qPrintable(error));
        QCOMPARE(rowsOf(location, u"password"_s), password);
        QCOMPARE(countAt(location, u"SELECT COUNT(*) FROM bil_air"_s), 0);
        QCOMPARE(countAt(location, u"SELECT COUNT(*) FROM sejarah"_s), 0);
    }

    // A file that cannot serve: refused with the reason, and the server database keeps no table.
    void aBrokenFileLeavesNothingOnTheServer_data()
    {
        // A breakage is either the word "garbage", which replaces the file's bytes, or a statement
        // run on the filled file.
        QTest::addColumn<QString>("breakage");
        QTest::addColumn<QString>("why"); // a part of the message
        QTest::newRow("not a database") << u"garbage"_s << u"tidak dapat"_s;
        // The entry's text changes while the rest of its row stays, so it no longer agrees with
        // the chain.
        QTest::newRow("an entry changed") << u"UPDATE sejarah SET catatan = 'diubah' WHERE id = 2"_s
                                          << u"tidak sepadan dengan rantaian"_s;
        // With entry 2 gone, 3 follows 1, and the copy stops at the gap in the numbers.
        QTest::newRow("an entry taken out")
            << u"DELETE FROM sejarah WHERE id = 2"_s << u"Entri sejarah mesti entri berikutnya"_s;
        QTest::newRow("a table missing") << u"DROP TABLE tetapan"_s << u"tetapan"_s;
    }
    void aBrokenFileLeavesNothingOnTheServer()
    {
        QFETCH(QString, breakage);
        QFETCH(QString, why);
        TestDb file;
        fill(file);
        if (QTest::currentTestFailed())
            return;
        if (breakage == u"garbage") {
            QFile f(file.path());
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // A SQLite file starts with a fixed header, which these bytes lack. The QFile closes
            // at the end of the block, so they are on the disk before the copy begins.
            f.write(QByteArray(8192, 'x'));
        } else {
            // The journal refuses UPDATE and DELETE, so the statement goes through tamper, with
            // the table named, and not through exec.
            file.tamper(u"sejarah"_s, breakage);
        }
        const QString location = locationOf(m_server->server(m_server->newDatabase(false)));
        QString error;
        QVERIFY(!copyFileToServer(file.path(), location, &error));
        QVERIFY2(error.contains(why), qPrintable(error));
        QVERIFY2(error.contains(u"Tiada apa-apa yang disalin"_s), qPrintable(error));
        QCOMPARE(serverHasTables(location, &error), std::optional<bool>(false));
        // Counts tables of whatever name in every schema but PostgreSQL's own, so something left
        // over outside the program's usual tables shows as well.
        QCOMPARE(
            countAt(location,
                    u"SELECT COUNT(*) FROM information_schema.tables WHERE table_schema NOT IN "
                    "('pg_catalog', 'information_schema')"_s),
            0);
    }
};

QTEST_GUILESS_MAIN(TestTransfer)
#include "test_transfer.moc"
