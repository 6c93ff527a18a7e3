// Backups of a database on a PostgreSQL server: a dump from one snapshot while another counter
// stores, read back before it counts; a damaged dump refused and removed; the keeping rule; the
// restore into a new database, refused while another counter is connected and swapped in
// otherwise, the old database kept aside.
#include "backup/dump.h"
#include "backup/dump_readback.h"
#include "backup/dump_swap.h"
#include "backup/keeping.h"
#include "backup/sandaran.h"
#include "files.h"
#include "store/engine/dialect.h"
#include "store/engine/server.h"
#include "store/journal/journal.h"
#include "store/operations/accounts.h"
#include "store/operations/resit.h"
#include "store/schema/connection.h"
#include "support/pg_server.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSemaphore>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <sys/stat.h>
#include <thread>

using namespace Qt::StringLiterals;
using namespace kelumbar;

namespace {

// Accounts added on the server, each with its journal entry, in one store.
void addAccounts(const QString& location, int from, int n)
{
    store::Connection c(location);
    QString error;
    QVERIFY2(c.open(&error), qPrintable(error));
    QVERIFY2(c.write(
                 [&](QSqlDatabase& db, QSqlError& err) {
                     QSqlQuery q(db);
                     q.prepare(u"INSERT INTO bil_air (\"Nama\", \"No\", \"Gerai\", \"BTRM\") "
                               "VALUES (?, ?, ?, ?)"_s +
                               store::dialect::returningKey(db));
                     for (int i = from; i < from + n; ++i) {
                         const store::journal::Row row{{u"Nama"_s, u"Nama %1"_s.arg(i)},
                                                       {u"No"_s, QString::number(i % 40 + 1)},
                                                       {u"Gerai"_s, u"Blok %1"_s.arg(i / 50)},
                                                       {u"BTRM"_s, u"%1.00"_s.arg(i)}};
                         for (const auto& [field, text] : row)
                             q.addBindValue(text);
                         if (!q.exec()) {
                             err = q.lastError();
                             return false;
                         }
                         const auto entry =
                             store::journal::accountEntry(store::journal::Kind::AkaunBaru,
                                                          store::dialect::insertedKey(q), {}, row);
                         if (store::journal::append(db, entry, err) == 0)
                             return false;
                     }
                     return true;
                 },
                 &error),
             qPrintable(error));
}

// A connection of the test's own to a database of the server.
struct Peer
{
    explicit Peer(const store::Server& server, const QString& name = u"ujian-rakan"_s) : name(name)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QPSQL"_s, name);
        ok = store::openServer(db, server, &error);
    }
    ~Peer()
    {
        QSqlDatabase::database(name, false).close();
        QSqlDatabase::removeDatabase(name);
    }
    QSqlDatabase db() const { return QSqlDatabase::database(name, false); }
    qint64 number(const QString& sql) const
    {
        QSqlQuery q(db());
        return q.exec(sql) && q.next() ? q.value(0).toLongLong() : -1;
    }
    QString name, error;
    bool ok = false;
};

std::optional<backup::Contents> contentsOn(const store::Server& server)
{
    Peer p(server, u"ujian-kandungan"_s);
    if (!p.ok)
        return std::nullopt;
    return backup::dump::read(p.db(), nullptr);
}

bool databaseExists(const PgServer* pg, const QString& name)
{
    Peer p(pg->server(u"postgres"_s), u"ujian-senarai"_s);
    QSqlQuery q(p.db());
    q.prepare(u"SELECT 1 FROM pg_database WHERE datname = ?"_s);
    q.addBindValue(name);
    return q.exec() && q.next();
}

QStringList databasesLike(const PgServer* pg, const QString& prefix)
{
    Peer p(pg->server(u"postgres"_s), u"ujian-senarai"_s);
    QSqlQuery q(p.db());
    q.prepare(u"SELECT datname FROM pg_database WHERE starts_with(datname, ?) ORDER BY 1"_s);
    q.addBindValue(prefix);
    QStringList out;
    if (q.exec())
        while (q.next())
            out << q.value(0).toString();
    return out;
}

// A payment on account 1 stored as the account screen stores it; its receipt's number.
QString pay(const QString& location, const QString& amount)
{
    store::Connection c(location);
    if (!c.open(nullptr))
        return {};
    store::Accounts accounts(c);
    const auto a = accounts.read(1);
    if (!a) {
        qWarning("pay: no account 1");
        return {};
    }
    const auto s = accounts.payment(*a, amount, u"22/12/2026"_s);
    if (!s.receipt)
        qWarning("pay: %s", qPrintable(s.error));
    return s.receipt ? s.receipt->number() : QString();
}

QString receipt(int n)
{
    return store::resit::number(store::journal::now().date().year(), n);
}

} // namespace

class TestDump : public QObject
{
    Q_OBJECT

    PgServer* pg = nullptr;

    // A database of the program on the server with `accounts` accounts, and its location.
    QString database(int accounts, QString* name)
    {
        *name = pg->newDatabase(true);
        const QString location = store::locationOf(pg->server(*name));
        addAccounts(location, 0, accounts);
        return location;
    }

private Q_SLOTS:
    // The dump holds exactly what the snapshot held, whatever another counter stores between the
    // snapshot and the end of pg_dump; it is named by its time, its owner's alone, in the folder of
    // the server's database, and listed.
    void aDumpHoldsItsSnapshot()
    {
        KELUMBAR_SERVER_OR_SKIP(pg);
        QString name;
        const QString location = database(30, &name);
        const auto before = contentsOn(pg->server(name));
        QVERIFY(before);
        QCOMPARE(before->accounts(), 30);

        backup::Options o;
        o.time = QDateTime(QDate(2026, 12, 25), QTime(19, 30, 5));
        // Another counter keeps storing from the snapshot on until the dump is made: its first
        // store is committed before pg_dump starts.
        std::atomic<bool> stop = false;
        std::atomic<int> stored = 0;
        QSemaphore first;
        std::thread other;
        o.afterSnapshot = [&] {
            other = std::thread([&] {
                for (int i = 0; !stop; ++i) {
                    addAccounts(location, 100 + i, 1);
                    if (++stored == 1)
                        first.release();
                }
            });
            first.acquire();
        };
        QString error;
        const auto made = backup::make(location, &error, o);
        stop = true;
        if (other.joinable())
            other.join();
        QVERIFY2(made, qPrintable(error));
        QVERIFY(stored >= 1);
        QVERIFY(made->checked);
        QCOMPARE(made->contents, *before);
        QCOMPARE(made->contents.accounts(), 30);
        QCOMPARE(made->contents.entries(), before->entries());
        QVERIFY(made->contents.journalEnd > 0);
        QVERIFY(!made->contents.chain.isEmpty());

        // Read back, the file holds the snapshot; the server meanwhile holds the later stores.
        const auto back = backup::dump::readBack(made->backup.path, &error);
        QVERIFY2(back, qPrintable(error));
        QCOMPARE(*back, *before);
        QCOMPARE(contentsOn(pg->server(name))->accounts(), 30 + stored);

        // Copied elsewhere, it is read back there.
        QTemporaryDir stick;
        const QString copy = backup::copyTo(made->backup.path, stick.path(), &error);
        QVERIFY2(!copy.isEmpty(), qPrintable(error));
        QCOMPARE(QFileInfo(copy).fileName(), QFileInfo(made->backup.path).fileName());
        QCOMPARE(hashOf(copy), hashOf(made->backup.path));
        QCOMPARE(backup::copyTo(made->backup.path, stick.path(), &error),
                 stick.filePath(name + u"-20261225-193005-2.dump"_s));

        const QString folder = backup::folderOf(location);
        QCOMPARE(QFileInfo(folder).absoluteFilePath(),
                 QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
                     .filePath(u"sandaran/"_s + name));
        // The program's data folder, which the test server gives a folder of its own.
        QVERIFY(folder.startsWith(pg->socketFolder()));
        QCOMPARE(QFileInfo(made->backup.path).fileName(), name + u"-20261225-193005.dump"_s);
        QCOMPARE(filesIn(folder), QStringList{QFileInfo(made->backup.path).fileName()});
        struct stat st
        {
        };
        QCOMPARE(::stat(QFile::encodeName(made->backup.path).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 0777), 0600);
        const QList<backup::Backup> listed = backup::list(location);
        QCOMPARE(listed.size(), 1);
        QCOMPARE(listed.first().path, made->backup.path);
        QCOMPARE(listed.first().time, o.time);
        pg->dropDatabase(name);
    }

    // A dump that does not read back whole, or holds other than the snapshot, is refused and
    // removed; the older dump is untouched.
    void aDamagedDumpIsRefused_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("dipotong separuh") << 0;
        QTest::newRow("dipotong hujungnya") << 1;
        QTest::newRow("bait diubah") << 2;
        QTest::newRow("kosong") << 3;
    }
    void aDamagedDumpIsRefused()
    {
        QFETCH(int, how);
        KELUMBAR_SERVER_OR_SKIP(pg);
        QString name;
        const QString location = database(60, &name);
        backup::Options first;
        first.time = QDateTime(QDate(2026, 12, 24), QTime(8, 0, 0));
        QString error;
        const auto older = backup::make(location, &error, first);
        QVERIFY2(older, qPrintable(error));
        const QByteArray olderHash = hashOf(older->backup.path);

        backup::Options o;
        o.time = QDateTime(QDate(2026, 12, 25), QTime(9, 0, 0));
        o.afterWrite = [&](const QString& file) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadWrite));
            const qint64 size = f.size();
            if (how == 0)
                f.resize(size / 2);
            else if (how == 1)
                f.resize(size - 40);
            else if (how == 3)
                f.resize(0);
            else {
                // Bytes in the data, which follows the table of contents.
                const qint64 at = size - 64;
                f.seek(at);
                QByteArray piece = f.read(8);
                for (char& c : piece)
                    c = char(~c);
                f.seek(at);
                f.write(piece);
            }
        };
        QVERIFY(!backup::make(location, &error, o));
        QVERIFY(!error.isEmpty());
        const QString folder = backup::folderOf(location);
        QCOMPARE(filesIn(folder), QStringList{QFileInfo(older->backup.path).fileName()});
        QCOMPARE(hashOf(older->backup.path), olderHash);
        QCOMPARE(backup::list(location).size(), 1);
        pg->dropDatabase(name);
    }

    // A database whose journal's chain breaks gives no dump: the restore would refuse it.
    void aBrokenChainGivesNoDump()
    {
        KELUMBAR_SERVER_OR_SKIP(pg);
        QString name;
        const QString location = database(5, &name);
        {
            Peer p(pg->server(name), u"ujian-ubah"_s);
            QVERIFY(p.ok);
            QSqlQuery q(p.db());
            for (const QString& sql : {u"ALTER TABLE sejarah DISABLE TRIGGER USER"_s,
                                       u"UPDATE sejarah SET \"Nama\" = 'Lain' WHERE id = 2"_s,
                                       u"ALTER TABLE sejarah ENABLE TRIGGER USER"_s})
                QVERIFY2(q.exec(sql), qPrintable(q.lastError().text()));
        }
        QString error;
        QVERIFY(!backup::make(location, &error));
        QVERIFY2(error.contains(u"Entri 2 tidak sepadan"_s), qPrintable(error));
        QCOMPARE(filesIn(backup::folderOf(location)), QStringList());
        QVERIFY(backup::list(location).isEmpty());
        pg->dropDatabase(name);
    }

    // The keeping rule keeps the dumps as it keeps a file's backups, and runs once a new dump
    // passed.
    void theKeepingRuleKeepsDumps()
    {
        KELUMBAR_SERVER_OR_SKIP(pg);
        QString name;
        const QString location = database(3, &name);
        QString error;
        backup::Options o;
        o.time = QDateTime(QDate(2026, 12, 25), QTime(7, 0, 0));
        const auto made = backup::make(location, &error, o);
        QVERIFY2(made, qPrintable(error));
        // Older dumps: copies of it under the names of other times.
        const QString folder = backup::folderOf(location);
        QList<QDateTime> times{o.time};
        for (int i = 1; i <= 24; ++i) {
            const QDateTime t = o.time.addDays(-i * 5).addSecs(-i * 60);
            times << t;
            QVERIFY(QFile::copy(made->backup.path,
                                QDir(folder).filePath(
                                    name + u'-' + t.toString(u"yyyyMMdd-HHmmss"_s) + u".dump"_s)));
        }
        o.time = QDateTime(QDate(2026, 12, 25), QTime(18, 0, 0));
        times.prepend(o.time);
        QVERIFY2(backup::make(location, &error, o), qPrintable(error));
        const QList<bool> kept = backup::keep(times, o.time.date());
        QList<QDateTime> expected;
        for (qsizetype i = 0; i < times.size(); ++i)
            if (kept[i])
                expected << times[i];
        std::sort(expected.begin(), expected.end(), std::greater<>());
        QList<QDateTime> listed;
        for (const backup::Backup& b : backup::list(location))
            listed << b.time;
        QCOMPARE(listed, expected);
        QVERIFY(listed.size() < times.size());
        pg->dropDatabase(name);
    }

    // While another counter holds its share of the counters' lock, the restore refuses and names
    // it, both before the restore and at the swap; nothing changes and no new database is left.
    void aRestoreNamesTheCountersConnected()
    {
        KELUMBAR_SERVER_OR_SKIP(pg);
        QString name;
        const QString location = database(5, &name);
        QString error;
        const auto made = backup::make(location, &error);
        QVERIFY2(made, qPrintable(error));
        // This program's own presence is no other counter.
        store::CounterPresence own(location);
        QVERIFY2(own.hold(&error), qPrintable(error));

        {
            Peer other(pg->server(name, u"Kaunter Dua"_s));
            QVERIFY2(other.ok, qPrintable(other.error));
            QCOMPARE(other.number(u"SELECT 1 FROM (SELECT pg_advisory_lock_shared(hashtext("
                                  "'kelumbar'))) l"_s),
                     1);
            QVERIFY(!backup::dump::prepare(location, made->backup.path, &error));
            QVERIFY2(error.contains(u"Kaunter Dua"_s), qPrintable(error));
            QVERIFY2(!error.contains(u"Kaunter 1"_s), qPrintable(error));
        }
        QVERIFY(databasesLike(pg, name + u"_"_s).isEmpty());

        // Prepared while alone; the other counter comes before the swap.
        const auto prepared = backup::dump::prepare(location, made->backup.path, &error);
        QVERIFY2(prepared, qPrintable(error));
        QVERIFY(databaseExists(pg, prepared->fresh));
        {
            Peer other(pg->server(name, u"Kaunter Tiga"_s));
            QVERIFY(other.ok);
            QCOMPARE(other.number(u"SELECT 1 FROM (SELECT pg_advisory_lock_shared(hashtext("
                                  "'kelumbar'))) l"_s),
                     1);
            QVERIFY(!backup::dump::swap(*prepared, &error));
            QVERIFY2(error.contains(u"Kaunter Tiga"_s), qPrintable(error));
        }
        QVERIFY(!databaseExists(pg, prepared->fresh));
        QVERIFY(!databaseExists(pg, prepared->aside));
        QVERIFY(own.held());
        QCOMPARE(contentsOn(pg->server(name))->accounts(), 5);
        pg->dropDatabase(name);
    }

    // A counter connected without the lock (it has not taken it yet) is still found at the swap:
    // the server refuses the rename of a database anyone is connected to.
    void theSwapIsRefusedWhileAnyoneIsConnected()
    {
        KELUMBAR_SERVER_OR_SKIP(pg);
        QString name;
        const QString location = database(4, &name);
        QString error;
        const auto made = backup::make(location, &error);
        QVERIFY2(made, qPrintable(error));
        const auto prepared = backup::dump::prepare(location, made->backup.path, &error);
        QVERIFY2(prepared, qPrintable(error));
        Peer other(pg->server(name, u"Kaunter Empat"_s));
        QVERIFY(other.ok);
        QVERIFY(!backup::dump::swap(*prepared, &error));
        QVERIFY2(error.contains(u"Kaunter Empat"_s), qPrintable(error));
        QVERIFY(!databaseExists(pg, prepared->fresh));
        QCOMPARE(other.number(u"SELECT COUNT(*) FROM bil_air"_s), 4);
        pg->dropDatabase(name);
    }

    // Alone, the restore swaps the dump in: the database of the name holds what the dump holds,
    // its chain whole and its journal going on from the dump's end with the restore's entry; the
    // old database is kept aside with what it held; this program's presence holds the lock on
    // the database now in place.
    void aRestoreSwapsTheDumpIn()
    {
        KELUMBAR_SERVER_OR_SKIP(pg);
        QString name;
        const QString location = database(12, &name);
        QString error;
        const auto made = backup::make(location, &error);
        QVERIFY2(made, qPrintable(error));
        addAccounts(location, 500, 6);
        const auto later = contentsOn(pg->server(name));
        QCOMPARE(later->accounts(), 18);

        store::CounterPresence own(location);
        QVERIFY2(own.hold(&error), qPrintable(error));
        const auto prepared = backup::dump::prepare(location, made->backup.path, &error);
        QVERIFY2(prepared, qPrintable(error));
        QCOMPARE(prepared->contents, made->contents);
        QVERIFY2(backup::dump::swap(*prepared, &error), qPrintable(error));

        const auto now = contentsOn(pg->server(name));
        QVERIFY(now);
        QCOMPARE(now->accounts(), 12);
        QCOMPARE(now->journalEnd, made->contents.journalEnd + 1); // the restore's entry
        {
            Peer p(pg->server(name), u"ujian-sejarah"_s);
            QVERIFY(p.ok);
            QVERIFY(store::journal::holds(p.db(), made->contents.journalEnd, made->contents.chain,
                                          &error));
            const auto check = store::journal::verify(p.db(), &error);
            QVERIFY2(check.whole, qPrintable(check.why + error));
            const auto last = store::journal::entry(p.db(), now->journalEnd, &error);
            QVERIFY(last);
            QCOMPARE(last->kind(), std::optional(store::journal::Kind::Pemulihan));
            QVERIFY2(last->catatan.contains(prepared->aside), qPrintable(last->catatan));
            // This program's presence is back, on the database now in place.
            QSqlQuery q(p.db());
            QVERIFY(q.exec(u"SELECT COUNT(*) FROM pg_locks WHERE locktype = 'advisory' AND "
                           "database = (SELECT oid FROM pg_database WHERE datname = "
                           "current_database())"_s) &&
                    q.next());
            QCOMPARE(q.value(0).toInt(), 1);
        }
        QVERIFY(own.held());
        const auto aside = contentsOn(pg->server(prepared->aside));
        QVERIFY(aside);
        QCOMPARE(*aside, *later);
        QVERIFY(!databaseExists(pg, prepared->fresh));
        pg->dropDatabase(name);
        pg->dropDatabase(prepared->aside);
    }

    // The numbers issued after the dump and the restore's entry are in the new database before
    // it takes the old one's name: a swap that fails right then leaves the database as it was,
    // and the next restore records them again.
    void theNumbersLostAreInTheNewDatabaseBeforeTheSwap()
    {
        KELUMBAR_SERVER_OR_SKIP(pg);
        QString name;
        const QString location = database(3, &name);
        {
            Peer p(pg->server(name), u"ujian-tunggakan"_s);
            QVERIFY(
                QSqlQuery(p.db()).exec(u"UPDATE bil_air SET \"Jumlah_perlu_bayar\" = '500.00'"_s));
        }
        QCOMPARE(pay(location, u"1.00"_s), receipt(1));
        QString error;
        const auto made = backup::make(location, &error);
        QVERIFY2(made, qPrintable(error));
        QCOMPARE(pay(location, u"2.00"_s), receipt(2));
        QCOMPARE(pay(location, u"3.00"_s), receipt(3));
        const auto lostIn = [&](const QString& database) {
            Peer p(pg->server(database), u"ujian-hilang"_s);
            return std::pair{p.number(u"SELECT COUNT(*) FROM resit_hilang"_s),
                             p.number(u"SELECT COUNT(*) FROM sejarah WHERE jenis = 'Pemulihan'"_s)};
        };

        store::CounterPresence own(location);
        QVERIFY2(own.hold(&error), qPrintable(error));
        auto prepared = backup::dump::prepare(location, made->backup.path, &error);
        QVERIFY2(prepared, qPrintable(error));
        QCOMPARE(prepared->lost.size(), 2);
        QCOMPARE(lostIn(prepared->fresh), std::pair(qint64(2), qint64(1)));
        {
            Peer other(pg->server(name, u"Kaunter Empat"_s)); // the swap fails right then
            QVERIFY(other.ok);
            QVERIFY(!backup::dump::swap(*prepared, &error));
        }
        QVERIFY(!databaseExists(pg, prepared->fresh));
        QCOMPARE(lostIn(name), std::pair(qint64(0), qint64(0)));
        {
            Peer p(pg->server(name), u"ujian-resit"_s);
            QCOMPARE(p.number(u"SELECT COUNT(*) FROM resit"_s), 3);
        }

        prepared = backup::dump::prepare(location, made->backup.path, &error);
        QVERIFY2(prepared, qPrintable(error));
        QVERIFY2(backup::dump::swap(*prepared, &error), qPrintable(error));
        QCOMPARE(lostIn(name), std::pair(qint64(2), qint64(1)));
        QCOMPARE(pay(location, u"4.00"_s), receipt(4));
        pg->dropDatabase(name);
        pg->dropDatabase(prepared->aside);
    }

    // A role that may not rename the database (not its owner, or without CREATEDB) is told so
    // with the server's reason before anything is restored.
    void aRoleWithoutTheRightsIsTold_data()
    {
        QTest::addColumn<bool>("owner");
        QTest::addColumn<QString>("server");
        QTest::newRow("bukan pemilik") << false << u"must be owner"_s;
        QTest::newRow("tanpa CREATEDB") << true << u"permission denied to rename"_s;
    }
    void aRoleWithoutTheRightsIsTold()
    {
        QFETCH(bool, owner);
        QFETCH(QString, server);
        KELUMBAR_SERVER_OR_SKIP(pg);
        QString name;
        const QString location = database(2, &name);
        QString error;
        const auto made = backup::make(location, &error);
        QVERIFY2(made, qPrintable(error));
        if (owner)
            QVERIFY(pg->sql(u"postgres"_s, u"ALTER DATABASE %1 OWNER TO %2"_s.arg(
                                               name, PgServer::passwordUser())));
        const QString theirs =
            store::locationOf(pg->server(name, u"Kaunter 1"_s, PgServer::passwordUser()));
        QVERIFY(!backup::dump::prepare(theirs, made->backup.path, &error));
        QVERIFY2(error.contains(u"tidak dibenarkan"_s), qPrintable(error));
        QVERIFY2(error.contains(server), qPrintable(error));
        QVERIFY2(error.contains(PgServer::passwordUser()), qPrintable(error));
        QVERIFY(databasesLike(pg, name + u"_"_s).isEmpty());
        pg->dropDatabase(name);
    }

    // Without pg_dump of the server's version the message names the version and the package.
    void aMissingToolNamesItsPackage()
    {
        QString error;
        QVERIFY(backup::dump::tool(99, u"pg_dump"_s, &error).isEmpty());
        QVERIFY2(error.contains(u"versi 99"_s), qPrintable(error));
        QVERIFY2(error.contains(u"postgresql-client-99"_s), qPrintable(error));
    }
};

QTEST_GUILESS_MAIN(TestDump)
#include "test_dump.moc"
