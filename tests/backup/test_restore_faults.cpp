// Backups and restores when a step fails under them: a restore killed or failing between its
// steps, a folder that cannot be synced after a rename, a journal left beside the database, and
// a backup a restore would refuse. Each time a fresh connection (or process) then reads what is
// on the disk against what the clerk was told.
#include "backup/checks.h"
#include "backup/restore.h"
#include "backup/sandaran.h"
#include "files.h"
#include "store/journal/journal.h"
#include "store/operations/accounts.h"
#include "store/operations/resit.h"
#include "store/schema/connection.h"
#include "store/steps/steps.h"
#include "support/testdb.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <dlfcn.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace kelumbar;

namespace {

// The sync of one folder fails as a failing disk makes it fail: fsync on that folder's
// descriptor returns EIO while a FailingSync lives; every other fsync is the system's own.
std::atomic<bool> failingArmed{false};
std::atomic<dev_t> failingDev{0};
std::atomic<ino_t> failingIno{0};
std::atomic<int> failedSyncs{0};

} // namespace

extern "C" int fsync(int fd)
{
    using Fsync = int (*)(int);
    static const Fsync real = reinterpret_cast<Fsync>(::dlsym(RTLD_NEXT, "fsync"));
    if (failingArmed) {
        struct stat st
        {
        };
        if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_dev == failingDev &&
            st.st_ino == failingIno) {
            ++failedSyncs;
            errno = EIO;
            return -1;
        }
    }
    return real(fd);
}

namespace {

struct FailingSync
{
    explicit FailingSync(const QString& folder)
    {
        struct stat st
        {
        };
        QVERIFY(::stat(QFile::encodeName(folder).constData(), &st) == 0);
        failingDev = st.st_dev;
        failingIno = st.st_ino;
        failedSyncs = 0;
        failingArmed = true;
    }
    ~FailingSync() { failingArmed = false; }
};

// A hook on the checks that run after a backup was made, taken off at the end of the test.
struct BeforeCheck
{
    explicit BeforeCheck(std::function<void(const QString&)> hook)
    {
        backup::Checks::instance().setBeforeCheck(std::move(hook));
    }
    ~BeforeCheck() { backup::Checks::instance().setBeforeCheck({}); }
};

// Accounts owing 500.00 each, with their journal entries, stored in one transaction.
void fill(const QString& path, int accounts)
{
    fillAccounts(path, accounts, u"Jumlah_perlu_bayar"_s, [](int) { return u"500.00"_s; });
}

// A payment stored as the account screen stores it, with its receipt; its number.
QString pay(const QString& path, const QString& amount)
{
    store::Connection c(path);
    if (!c.open(nullptr))
        return {};
    store::Accounts accounts(c);
    const auto a = accounts.read(1);
    if (!a)
        return {};
    const auto s = accounts.payment(*a, amount, u"22/12/2026"_s);
    return s.receipt ? s.receipt->number() : QString();
}

QString receipt(int n)
{
    return store::resit::number(store::journal::now().date().year(), n);
}

std::optional<backup::Made> makeAt(const QString& path, const QString& time)
{
    backup::Options o;
    o.time = QDateTime::fromString(time, u"yyyy-MM-dd HH:mm:ss"_s);
    return backup::make(path, nullptr, o);
}

// SQL on a file through a connection of SQLite's own, as another program would run it.
QString run(const QString& file, const QString& sql)
{
    sqlite3* h = nullptr;
    QString why;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &h, SQLITE_OPEN_READWRITE, nullptr) !=
            SQLITE_OK ||
        sqlite3_exec(h, sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        why = QString::fromUtf8(sqlite3_errmsg(h));
    sqlite3_close(h);
    return why;
}

// A database with an account, one receipt before the backup `chosen` and two after it; the
// current file in `db`, the backup chosen elsewhere (as "Pulih Dari Fail..." picks one).
struct Payments
{
    TestDb db;
    QTemporaryDir elsewhere;
    QString chosen;
    backup::Contents held;

    bool make(int version = -1)
    {
        fill(db.path(), 3);
        if (pay(db.path(), u"10.00"_s) != receipt(1))
            return false;
        if (version >= 0) { // the file chosen is of an older version, with nothing paid
            TestDb older(u"rahsia"_s, elsewhere.path(), version);
            fill(older.path(), 3);
            chosen = older.path();
        } else {
            const auto made = makeAt(db.path(), u"2026-12-01 10:00:00"_s);
            if (!made)
                return false;
            chosen = elsewhere.filePath(u"pilihan.db"_s);
            if (!QFile::copy(made->backup.path, chosen))
                return false;
        }
        const auto c = backup::contentsOf(chosen);
        if (!c)
            return false;
        held = *c;
        return pay(db.path(), u"20.00"_s) == receipt(2) && pay(db.path(), u"30.00"_s) == receipt(3);
    }
};

// After a restore that was stopped, the next one puts the chosen file in place with the
// numbers it does not know recorded as lost, and the series goes on after the highest.
void restoresWholeAgain(Payments& p, const QStringList& lost)
{
    QString error;
    const auto done = backup::restore(p.db.path(), p.chosen, &error);
    QVERIFY2(done, qPrintable(error));
    QCOMPARE(p.db.column(u"resit_hilang"_s, u"bilangan"_s), lost);
    QCOMPARE(p.db.column(u"sejarah"_s, u"jenis"_s).last(), u"Pemulihan"_s);
    QCOMPARE(filesIn(p.db.folder()), QStringList{u"bil air.db"_s});
    QCOMPARE(pay(p.db.path(), u"40.00"_s), receipt(4));
}

const char* stepName(backup::Step s)
{
    switch (s) {
    case backup::Step::Versions:
        return "versions";
    case backup::Step::Record:
        return "record";
    case backup::Step::Rename:
        return "rename";
    }
    return "";
}

// The children: a restore that kills itself just before a step; a transaction in the
// rollback-journal form killed with its pages half written into the file.
int restoreChild(const QString& path, const QString& file, const QString& at)
{
    QString error;
    backup::restore(path, file, &error, {}, nullptr, [&](backup::Step s, const QString&) {
        if (at == QLatin1String(stepName(s)))
            ::raise(SIGKILL);
    });
    std::fprintf(stderr, "%s\n", qPrintable(error));
    return 3;
}

int hotJournalChild(const QString& path)
{
    sqlite3* h = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &h, SQLITE_OPEN_READWRITE, nullptr) !=
        SQLITE_OK)
        return 2;
    // A cache of a few pages: the write's pages go into the file before its commit.
    for (const char* sql :
         {"PRAGMA journal_mode = DELETE", "PRAGMA cache_size = 2", "BEGIN IMMEDIATE",
          "UPDATE bil_air SET Nama = Nama || ' (separuh)', Gerai = 'Lain'",
          "CREATE TABLE lebihan AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
          "WHERE i < 2000) SELECT i, randomblob(500) AS b FROM n"})
        if (sqlite3_exec(h, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            return 2;
    ::raise(SIGKILL);
    return 2;
}

bool runChild(const QStringList& args)
{
    QProcess p;
    p.start(QCoreApplication::applicationFilePath(), args);
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::CrashExit;
}

} // namespace

class TestRestoreFaults : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // What the restore writes into the file it puts in place fails: the file as it was stays
    // in place and nothing beside it; the clerk is told that nothing was restored, and the next
    // restore records what this one could not.
    void aFailedRecordLeavesTheFileAsItWas_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("the receipts lost")
            << u"CREATE TRIGGER rosak BEFORE INSERT ON resit_hilang BEGIN SELECT RAISE(ABORT, "
               "'cakera rosak'); END"_s;
        QTest::newRow("the restore's entry")
            << u"CREATE TRIGGER rosak BEFORE INSERT ON sejarah WHEN new.jenis = 'Pemulihan' "
               "BEGIN SELECT RAISE(ABORT, 'cakera rosak'); END"_s;
    }
    void aFailedRecordLeavesTheFileAsItWas()
    {
        QFETCH(QString, fault);
        Payments p;
        QVERIFY(p.make());
        const QByteArray before = hashOf(p.db.path());
        QString error;
        bool replaced = true;
        int faults = 0;
        const auto done = backup::restore(p.db.path(), p.chosen, &error, {}, &replaced,
                                          [&](backup::Step s, const QString& file) {
                                              if (s == backup::Step::Record) {
                                                  QCOMPARE(run(file, fault), QString());
                                                  ++faults;
                                              }
                                          });
        QCOMPARE(faults, 1);
        QVERIFY(!done);
        QVERIFY(!replaced);
        QVERIFY2(error.contains(u"tiada apa-apa dipulihkan"_s), qPrintable(error));
        QCOMPARE(hashOf(p.db.path()), before);
        QCOMPARE(p.db.column(u"resit"_s, u"bilangan"_s), (QStringList{u"1"_s, u"2"_s, u"3"_s}));
        QCOMPARE(filesIn(p.db.folder()), QStringList{u"bil air.db"_s});
        restoresWholeAgain(p, {u"2"_s, u"3"_s});
    }

    // A restore killed before any of its steps leaves the file as it was; the next restore
    // puts the chosen file in place whole, with the numbers it does not know recorded as lost.
    void aKilledRestoreLeavesTheFileAsItWas_data()
    {
        QTest::addColumn<QString>("at");
        QTest::addColumn<bool>("older");
        QTest::newRow("before the steps of its versions") << u"versions"_s << true;
        QTest::newRow("before the numbers lost are recorded") << u"record"_s << false;
        QTest::newRow("before the numbers lost are recorded, older") << u"record"_s << true;
        QTest::newRow("before the rename") << u"rename"_s << false;
    }
    void aKilledRestoreLeavesTheFileAsItWas()
    {
        QFETCH(QString, at);
        QFETCH(bool, older);
        Payments p;
        QVERIFY(p.make(older ? store::latestVersion() - 1 : -1));
        const QByteArray before = hashOf(p.db.path());
        QVERIFY(runChild({u"--restore"_s, p.db.path(), p.chosen, at}));
        QCOMPARE(hashOf(p.db.path()), before);
        QCOMPARE(p.db.column(u"resit"_s, u"bilangan"_s), (QStringList{u"1"_s, u"2"_s, u"3"_s}));
        QCOMPARE(p.db.count(u"resit_hilang"_s), 0);
        restoresWholeAgain(p, older ? QStringList{u"1"_s, u"2"_s, u"3"_s}
                                    : QStringList{u"2"_s, u"3"_s});
    }

    // A folder that cannot be synced after a backup took its name there: the backup is not
    // made, nothing counts as one, and a restore whose safety backup it was does not go on.
    void aFolderNotSyncedIsTold_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("a backup") << u"backup"_s;
        QTest::newRow("a backup checked later") << u"later"_s;
        QTest::newRow("the safety backup of a restore") << u"restore"_s;
    }
    void aFolderNotSyncedIsTold()
    {
        QFETCH(QString, what);
        Payments p;
        QVERIFY(p.make());
        const QString folder = backup::folderOf(p.db.path());
        const QStringList there = filesIn(folder);
        const QByteArray before = hashOf(p.db.path());
        QString error;
        if (what == u"backup") {
            std::optional<backup::Made> made;
            {
                FailingSync failing(folder);
                made = backup::make(p.db.path(), &error);
            }
            QVERIFY(failedSyncs > 0);
            QVERIFY(!made);
        } else if (what == u"later") {
            std::optional<FailingSync> failing;
            const BeforeCheck hook([&](const QString&) { failing.emplace(folder); });
            backup::Options o;
            o.checkLater = true;
            QVERIFY2(backup::make(p.db.path(), &error, o), qPrintable(error));
            backup::Checks::instance().wait(p.db.path());
            failing.reset();
            QVERIFY(failedSyncs > 0);
            const QStringList failures = backup::Checks::instance().takeFailures(p.db.path());
            QCOMPARE(failures.size(), 1);
            error = failures.first();
            QVERIFY2(error.contains(u"tidak lulus semakan dan telah dibuang"_s), qPrintable(error));
            QVERIFY(backup::unchecked(p.db.path()).isEmpty());
        } else {
            bool replaced = true;
            std::optional<backup::Restored> done;
            {
                FailingSync failing(folder);
                done = backup::restore(p.db.path(), p.chosen, &error, {}, &replaced);
            }
            QVERIFY(failedSyncs > 0);
            QVERIFY(!done);
            QVERIFY(!replaced);
            QVERIFY2(error.contains(u"Sandaran fail semasa tidak dapat dibuat"_s),
                     qPrintable(error));
            QCOMPARE(hashOf(p.db.path()), before);
            QCOMPARE(filesIn(p.db.folder()), QStringList{u"bil air.db"_s});
        }
        QVERIFY2(error.contains(u"tidak dapat disegerakkan ke cakera"_s), qPrintable(error));
        QCOMPARE(filesIn(folder), there);
        QCOMPARE(backup::list(p.db.path()).size(), there.size());
    }

    // The folder of the database that cannot be synced after the restore's rename: the file is
    // in place, whole with the numbers lost, and the clerk is told that it may not be on the disk.
    void aRestoreNotSyncedIsTold()
    {
        Payments p;
        QVERIFY(p.make());
        QString error;
        bool replaced = false;
        std::optional<backup::Restored> done;
        {
            std::optional<FailingSync> failing;
            done = backup::restore(p.db.path(), p.chosen, &error, {}, &replaced,
                                   [&](backup::Step s, const QString&) {
                                       if (s == backup::Step::Rename)
                                           failing.emplace(p.db.folder());
                                   });
        }
        QVERIFY(failedSyncs > 0);
        QVERIFY(!done);
        QVERIFY(replaced);
        QVERIFY2(error.contains(u"tidak dapat disegerakkan ke cakera"_s), qPrintable(error));
        QCOMPARE(p.db.column(u"resit_hilang"_s, u"bilangan"_s), (QStringList{u"2"_s, u"3"_s}));
        QCOMPARE(p.db.column(u"sejarah"_s, u"jenis"_s).last(), u"Pemulihan"_s);
        QCOMPARE(pay(p.db.path(), u"40.00"_s), receipt(4));
    }

    // A journal left beside the database by a write in the rollback-journal form that was cut
    // off holds the file's own rollback: it is rolled back into that file before the restore
    // reads it, the safety backup holds the file as it was before that write, and nothing of
    // it is left beside the file put in place. One that holds nothing (a journal emptied and
    // left) goes too: it is never left beside the file put in place.
    void aJournalLeftBesideIsRolledBackFirst_data()
    {
        QTest::addColumn<bool>("hot");
        QTest::newRow("a write cut off") << true;
        QTest::newRow("an empty journal") << false;
    }
    void aJournalLeftBesideIsRolledBackFirst()
    {
        Payments p;
        QVERIFY(p.make());
        const QStringList names = p.db.column(u"bil_air"_s, u"Nama"_s);
        QFETCH(bool, hot);
        if (hot) {
            const QByteArray before = hashOf(p.db.path());
            QVERIFY(runChild({u"--hot-journal"_s, p.db.path()}));
            QVERIFY(QFileInfo(p.db.path() + u"-journal"_s).size() > 0);
            QVERIFY(hashOf(p.db.path()) != before); // pages of the write are in the file
        } else {
            QFile empty(p.db.path() + u"-journal"_s);
            QVERIFY(empty.open(QIODevice::WriteOnly));
        }
        QString error;
        const auto done = backup::restore(p.db.path(), p.chosen, &error);
        QVERIFY2(done, qPrintable(error));
        QCOMPARE(filesIn(p.db.folder()), QStringList{u"bil air.db"_s});
        QCOMPARE(done->contents, p.held);
        QCOMPARE(p.db.column(u"resit_hilang"_s, u"bilangan"_s), (QStringList{u"2"_s, u"3"_s}));
        QCOMPARE(p.db.column(u"sejarah"_s, u"jenis"_s).last(), u"Pemulihan"_s);
        QVERIFY2(backup::inspect(done->safety.path, &error), qPrintable(error));
        TestDb safety(u"x"_s);
        QVERIFY(QFile::remove(safety.path()));
        QVERIFY(QFile::copy(done->safety.path, safety.path()));
        QCOMPARE(safety.column(u"bil_air"_s, u"Nama"_s), names);
        QVERIFY(!backup::contentsOf(safety.path())->rows.contains(u"lebihan"_s));
        QCOMPARE(safety.column(u"resit"_s, u"bilangan"_s), (QStringList{u"1"_s, u"2"_s, u"3"_s}));
    }

    // A copy that a restore would refuse is no backup: neither listed nor counted, whether its
    // checks are waited for or run later.
    void aBackupARestoreRefusesIsNone_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("later");
        QTest::addColumn<QString>("named");
        for (const bool later : {false, true}) {
            const char* when = later ? ", checked later" : "";
            QTest::addRow("the chain broken%s", when)
                << u"chain"_s << later << u"tidak lengkap: Entri 2 tidak sepadan"_s;
            QTest::addRow("a trigger added%s", when)
                << u"trigger"_s << later << u"pencetus lain yang bukan milik program"_s;
        }
    }
    void aBackupARestoreRefusesIsNone()
    {
        QFETCH(QString, how);
        QFETCH(bool, later);
        QFETCH(QString, named);
        TestDb db;
        fill(db.path(), 5);
        if (how == u"chain") {
            // A row of the journal rewritten, its protections put back as the program makes them.
            db.tamper(u"sejarah"_s, u"UPDATE sejarah SET \"Nama\" = 'Lain' WHERE id = 2"_s);
            const auto own = store::triggersOfVersion(store::latestVersion());
            for (const QString& t : {u"sejarah_tiada_ubah"_s, u"sejarah_tiada_padam"_s})
                if (own.contains(t))
                    db.exec(own.value(t));
        } else {
            db.exec(u"CREATE TRIGGER lain AFTER INSERT ON resit BEGIN SELECT 1; END"_s);
        }
        QString refused;
        QVERIFY(!backup::inspect(db.path(), &refused));
        QVERIFY2(refused.contains(named), qPrintable(refused));

        QString error;
        backup::Options o;
        o.checkLater = later;
        const auto made = backup::make(db.path(), &error, o);
        if (later) {
            QVERIFY2(made, qPrintable(error));
            QVERIFY(!made->checked);
            backup::Checks::instance().wait(db.path());
            const QStringList failures = backup::Checks::instance().takeFailures(db.path());
            QCOMPARE(failures.size(), 1);
            error = failures.first();
        } else {
            QVERIFY(!made);
        }
        QVERIFY2(error.contains(named), qPrintable(error));
        QVERIFY(backup::list(db.path()).isEmpty());
        QVERIFY(backup::unchecked(db.path()).isEmpty());
        QCOMPARE(filesIn(backup::folderOf(db.path())), QStringList());
    }

    // The current file is what needs a restore: its journal broken, no backup of it can pass
    // the checks. It is kept whole as it is, never listed, and the backup is put in its place.
    void aFileNoBackupCanBeMadeOfIsKeptAsItIs()
    {
        Payments p;
        QVERIFY(p.make());
        p.db.tamper(u"sejarah"_s, u"UPDATE sejarah SET \"Nama\" = 'Lain' WHERE id = 2"_s);
        const auto own = store::triggersOfVersion(store::latestVersion());
        for (const QString& t : {u"sejarah_tiada_ubah"_s, u"sejarah_tiada_padam"_s})
            if (own.contains(t))
                p.db.exec(own.value(t));
        QVERIFY(!backup::inspect(p.db.path()));
        QFile current(p.db.path());
        QVERIFY(current.open(QIODevice::ReadOnly));
        const QByteArray bytes = current.readAll();
        current.close();
        const int listed = int(backup::list(p.db.path()).size());

        QString error;
        const auto done = backup::restore(p.db.path(), p.chosen, &error);
        QVERIFY2(done, qPrintable(error));
        QVERIFY2(done->safety.path.endsWith(u".rosak"_s), qPrintable(done->safety.path));
        QFile kept(done->safety.path);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), bytes);
        QCOMPARE(int(backup::list(p.db.path()).size()), listed);
        // The receipts the broken file issued are lost to the restored one, naming what keeps them.
        QCOMPARE(p.db.column(u"resit_hilang"_s, u"bilangan"_s), (QStringList{u"2"_s, u"3"_s}));
        QCOMPARE(p.db.column(u"resit_hilang"_s, u"sandaran"_s).value(0),
                 QFileInfo(done->safety.path).fileName());
        QCOMPARE(pay(p.db.path(), u"40.00"_s), receipt(4));
    }
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 5 && args[1] == u"--restore")
        return restoreChild(args[2], args[3], args[4]);
    if (args.size() == 3 && args[1] == u"--hot-journal")
        return hotJournalChild(args[2]);
    TestRestoreFaults t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_restore_faults.moc"
