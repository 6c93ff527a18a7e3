// Backups as files: each one a consistent snapshot taken while others write, checked before it
// counts, its folder and file its owner's alone; a damaged copy refused and removed with the
// older backups left whole; the keeping rule applied only after a new backup passed; copies to
// another folder checked again; the restore with its safety backup first.
#include "backup/checks.h"
#include "backup/restore.h"
#include "backup/sandaran.h"
#include "files.h"
#include "restored.h"
#include "store/engine/server.h"
#include "store/journal/journal.h"
#include "store/operations/accounts.h"
#include "store/operations/cursor.h"
#include "store/operations/settings.h"
#include "store/schema/connection.h"
#include "store/steps/database.h"
#include "store/steps/steps.h"
#include "support/pg_server.h"
#include "support/testdb.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>

using namespace Qt::StringLiterals;
using namespace kelumbar;

namespace {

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

int modeOf(const QString& path)
{
    struct stat st
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// A database with accounts, each with its journal entry, stored in one transaction.
void fill(TestDb& db, int accounts)
{
    fillAccounts(db.path(), accounts, u"BTRM"_s, [](int i) { return u"%1.00"_s.arg(i); });
}

// Another connection's stores: every account renamed, many journal entries and a row of the
// selection; then it checkpoints the WAL as far as it may, as SQLite does on its own after
// large stores.
void storeElsewhere(const QString& path, const QString& name)
{
    store::Connection c(path);
    QVERIFY(c.open(nullptr));
    QString error;
    QVERIFY2(c.write(
                 [&](QSqlDatabase& db, QSqlError& err) {
                     QSqlQuery q(db);
                     if (!q.exec(u"UPDATE bil_air SET Nama = '%1'"_s.arg(name))) {
                         err = q.lastError();
                         return false;
                     }
                     store::journal::Writer out(db);
                     for (int i = 0; i < 5000; ++i) {
                         store::journal::Draft d;
                         d.kind = store::journal::Kind::Kemaskini;
                         d.account = 1;
                         d.nama = name;
                         d.changes << store::journal::Change{u"Nama"_s, u"lama"_s,
                                                             name + QString::number(i)};
                         if (!out.append(d, err))
                             return false;
                     }
                     return q.exec(u"INSERT INTO bil_air_aktif (Nama) VALUES ('%1')"_s.arg(name));
                 },
                 &error),
             qPrintable(error));
    QVERIFY(QSqlQuery(c.database()).exec(u"PRAGMA wal_checkpoint(PASSIVE)"_s));
}

QDateTime on(const QString& text)
{
    return QDateTime::fromString(text, u"yyyy-MM-dd HH:mm:ss"_s);
}

std::optional<backup::Made> makeAt(const QString& path, const QString& time,
                                   QString* error = nullptr)
{
    backup::Options o;
    o.time = on(time);
    return backup::make(path, error, o);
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

// Edits the file as a program that is not this one would: its protections taken off first.
void tamper(const QString& path, const QStringList& sql)
{
    store::Connection c(path);
    QVERIFY(c.open(nullptr));
    QSqlQuery q(c.database());
    for (const QString& s : sql)
        QVERIFY2(q.exec(s), qPrintable(s + u": "_s + q.lastError().text()));
}

// Damages a file as a failing disk or another program would: bytes overwritten in its middle,
// or the file cut short. Run in the checking thread: it checks nothing itself.
void damage(const QString& file, const QString& how)
{
    if (how == u"garbage") {
        QFile f(file);
        if (f.open(QIODevice::ReadWrite) && f.seek(f.size() / 2))
            f.write(QByteArray(8192, '\x5a'));
    } else if (how == u"cut") {
        QFile::resize(file, QFileInfo(file).size() / 2);
    }
}

// A hook on the checks that run after a backup was made, taken off at the end of the test.
struct BeforeCheck
{
    explicit BeforeCheck(std::function<void(const QString&)> hook)
    {
        backup::Checks::instance().setBeforeCheck(std::move(hook));
    }
    ~BeforeCheck() { backup::Checks::instance().setBeforeCheck({}); }
};

QStringList namesOf(const QList<backup::Backup>& backups)
{
    QStringList out;
    for (const backup::Backup& b : backups)
        out << QFileInfo(b.path).fileName();
    return out;
}

} // namespace

class TestSandaran : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A database on a server is not replaced by a SQLite file (its backups are dumps, restored by
    // the server's own restore): the restore refuses and says so.
    void aFileIsNotRestoredOntoAServer()
    {
        PgServer* server = nullptr;
        KELUMBAR_SERVER_OR_SKIP(server);
        const QString name = server->newDatabase(true);
        const QString location = store::locationOf(server->server(name));
        TestDb file;
        QString error;
        QVERIFY(!backup::changedSinceNewest(location));
        QVERIFY(!backup::restore(location, file.path(), &error));
        QVERIFY2(error.contains(u"tidak dipulihkan terus"_s), qPrintable(error));
        store::Connection c(location);
        QVERIFY(c.open(nullptr));
        QSqlQuery q(c.database());
        QVERIFY(q.exec(u"SELECT COUNT(*) FROM bil_air"_s) && q.next());
        QCOMPARE(q.value(0).toInt(), 0);
        server->dropDatabase(name);
    }

    // The folder is 0700 and the backup 0600 whatever the umask, the folder narrowed when it
    // was wider; the backup is named by its time and nothing else is left in the folder.
    void backupIsItsOwnersAlone_data()
    {
        QTest::addColumn<int>("umask");
        QTest::addColumn<int>("folderBefore");
        QTest::newRow("umask 022, new folder") << 022 << -1;
        QTest::newRow("umask 0, new folder") << 0 << -1;
        QTest::newRow("umask 077, new folder") << 077 << -1;
        QTest::newRow("folder there, 0755") << 022 << 0755;
        QTest::newRow("folder there, 0777") << 0 << 0777;
    }
    void backupIsItsOwnersAlone()
    {
        QFETCH(int, umask);
        QFETCH(int, folderBefore);
        TestDb db;
        fill(db, 20);
        const QString folder = backup::folderOf(db.path());
        QCOMPARE(folder, QDir(db.folder()).filePath(u"sandaran"_s));
        if (folderBefore >= 0) {
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(::chmod(QFile::encodeName(folder).constData(), mode_t(folderBefore)) == 0);
        }
        const mode_t old = ::umask(mode_t(umask));
        QString error;
        const auto made = makeAt(db.path(), u"2026-12-22 17:30:05"_s, &error);
        ::umask(old);
        QVERIFY2(made, qPrintable(error));
        QCOMPARE(made->backup.path, QDir(folder).filePath(u"bil air-20261222-173005.db"_s));
        QCOMPARE(modeOf(folder), 0700);
        QCOMPARE(modeOf(made->backup.path), 0600);
        QCOMPARE(filesIn(folder), QStringList{u"bil air-20261222-173005.db"_s});
        QCOMPARE(made->contents, *backup::contentsOf(db.path()));
        QCOMPARE(made->contents.accounts(), 20);
        QCOMPARE(made->contents.entries(), 20);
        QVERIFY(backup::inspect(made->backup.path));
        QCOMPARE(made->backup.size, QFileInfo(made->backup.path).size());
        // Reading a backup leaves nothing beside it.
        QVERIFY(backup::contentsOf(made->backup.path));
        QCOMPARE(filesIn(folder), QStringList{u"bil air-20261222-173005.db"_s});
    }

    // A backup taken while a cursor holds changes it has not stored and another connection
    // stores: the backup is the snapshot of its moment, whole and checked, and holds neither.
    void consistentWhileOthersStore_data()
    {
        QTest::addColumn<bool>("olderReader");
        QTest::addColumn<bool>("beforeCopy");
        QTest::addColumn<bool>("whileCopying");
        QTest::addColumn<bool>("pageByPage");
        QTest::addColumn<bool>("later"); // its integrity_check after the backup was made
        QTest::newRow("nobody stores: the file's bytes")
            << false << false << false << false << false;
        QTest::newRow("stores while the bytes are copied")
            << false << false << true << false << false;
        QTest::newRow("stores after the snapshot: page by page")
            << false << true << false << true << false;
        QTest::newRow("stores before and while copying") << false << true << true << true << false;
        // The last stores are in the WAL alone: a reader of an older snapshot keeps them there.
        QTest::newRow("a reader of an older snapshot") << true << false << false << true << false;
        QTest::newRow("an older reader, stores while copying")
            << true << false << true << true << false;
        QTest::newRow("the file's bytes, checked later") << false << false << true << false << true;
        QTest::newRow("an older reader, checked later") << true << false << true << true << true;
    }
    void consistentWhileOthersStore()
    {
        QFETCH(bool, olderReader);
        QFETCH(bool, beforeCopy);
        QFETCH(bool, whileCopying);
        QFETCH(bool, pageByPage);
        QFETCH(bool, later);
        TestDb db;
        fill(db, 300);
        store::Connection reader(db.path());
        if (olderReader) {
            QVERIFY(reader.open(nullptr));
            QSqlDatabase r = reader.database();
            QVERIFY(r.transaction());
            QVERIFY(QSqlQuery(r).exec(u"SELECT COUNT(*) FROM sejarah"_s));
            storeElsewhere(db.path(), u"Terakhir"_s);
        }
        store::Cursor screen(db.path(), store::bilAir());
        QVERIFY(screen.open());
        Box nama(screen, u"Nama"_s);
        nama.set(u"Belum Disimpan"_s);
        const auto before = backup::contentsOf(db.path());
        QVERIFY(before);

        backup::Options o;
        o.time = on(u"2026-12-22 10:00:00"_s);
        if (beforeCopy)
            o.afterSnapshot = [&] { storeElsewhere(db.path(), u"Sebelum"_s); };
        if (whileCopying)
            o.whileCopying = [&] { storeElsewhere(db.path(), u"Semasa"_s); };
        o.checkLater = later;
        QString error;
        const auto made = backup::make(db.path(), &error, o);
        QVERIFY2(made, qPrintable(error));
        QCOMPARE(made->checked, !later);
        if (later) {
            backup::Checks::instance().wait(db.path());
            QCOMPARE(backup::Checks::instance().takeFailures(db.path()), QStringList());
        }
        QCOMPARE(backup::list(db.path()).value(0).path, made->backup.path);
        QCOMPARE(made->pageByPage, pageByPage);
        QCOMPARE(made->contents, *before);
        const auto held = backup::inspect(made->backup.path, &error);
        QVERIFY2(held, qPrintable(error));
        QCOMPARE(*held, *before);
        // The others' stores went into the database, not into the backup.
        const auto now = backup::contentsOf(db.path());
        QCOMPARE(now->entries(), before->entries() + 5000 * (int(beforeCopy) + int(whileCopying)));
        {
            store::Connection copy(made->backup.path);
            QVERIFY(copy.open(nullptr));
            QSqlQuery q(copy.database());
            QVERIFY(q.exec(
                u"SELECT COUNT(*) FROM bil_air WHERE Nama IN ('Sebelum', 'Semasa', 'Belum Disimpan')"_s));
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toInt(), 0);
            QVERIFY(q.exec(u"SELECT COUNT(*) FROM bil_air WHERE Nama = 'Terakhir'"_s) && q.next());
            QCOMPARE(q.value(0).toInt(), olderReader ? 300 : 0);
            const auto chain = store::journal::verify(copy.database());
            QVERIFY2(chain.whole, qPrintable(chain.why));
            QCOMPARE(chain.entries, before->entries());
        }
        QVERIFY(screen.hasPendingChanges());
    }

    // A copy damaged after it was written fails its checks and is removed; the older backups
    // stay as they were, and the keeping rule removes none of them.
    void damagedCopyIsRemoved_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("named");
        QTest::addColumn<bool>(
            "later"); // the integrity_check left until after: the bytes read back find it
        QTest::newRow("bytes overwritten") << u"garbage"_s << u"rosak"_s << false;
        QTest::newRow("cut short") << u"cut"_s << u"tidak lulus semakan"_s << false;
        QTest::newRow("an account removed")
            << u"DELETE FROM bil_air WHERE turutan = 3"_s << u"bil_air"_s << false;
        QTest::newRow("a journal entry added")
            << u"INSERT INTO sejarah (masa, jenis, perubahan, rantai) VALUES ('x', 'Kemaskini', '{}', 'x')"_s
            << u"sejarah"_s << false;
        QTest::newRow("a table gone") << u"DROP TABLE tetapan"_s << u"tetapan"_s << false;
        QTest::newRow("bytes overwritten, checked later") << u"garbage"_s << u"rosak"_s << true;
        QTest::newRow("cut short, checked later") << u"cut"_s << u"tidak sama"_s << true;
        QTest::newRow("an account removed, checked later")
            << u"DELETE FROM bil_air WHERE turutan = 3"_s << u"bil_air"_s << true;
    }
    void damagedCopyIsRemoved()
    {
        QFETCH(QString, damage);
        QFETCH(QString, named);
        QFETCH(bool, later);
        TestDb db;
        fill(db, 200);
        const QString folder = backup::folderOf(db.path());
        QVERIFY(makeAt(db.path(), u"2026-12-20 09:00:00"_s));
        QVERIFY(makeAt(db.path(), u"2026-12-21 09:00:00"_s));
        const QStringList older = filesIn(folder);
        QList<QByteArray> hashes;
        for (const QString& f : older)
            hashes << hashOf(QDir(folder).filePath(f));
        const QByteArray database = hashOf(db.path());

        backup::Options o;
        o.time = on(u"2026-12-22 09:00:00"_s);
        o.checkLater = later;
        bool damaged = false;
        o.afterWrite = [&](const QString& copy) {
            QVERIFY(copy.startsWith(folder));
            if (damage == u"garbage") {
                QFile f(copy);
                QVERIFY(f.open(QIODevice::ReadWrite));
                QVERIFY(f.seek(f.size() / 2));
                f.write(QByteArray(8192, '\x5a'));
            } else if (damage == u"cut") {
                QVERIFY(QFile::resize(copy, QFileInfo(copy).size() / 2));
            } else {
                QSqlDatabase d = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"damage"_s);
                d.setDatabaseName(copy);
                QVERIFY(d.open());
                for (const QString& sql : damage.split(u"; "_s))
                    QVERIFY2(QSqlQuery(d).exec(sql), qPrintable(sql));
                d.close();
                d = QSqlDatabase();
                QSqlDatabase::removeDatabase(u"damage"_s);
            }
            damaged = true;
        };
        QString error;
        QVERIFY(!backup::make(db.path(), &error, o));
        QVERIFY(damaged);
        QVERIFY2(error.contains(u"tidak lulus semakan"_s) && error.contains(named),
                 qPrintable(error));
        QCOMPARE(filesIn(folder), older);
        for (qsizetype i = 0; i < older.size(); ++i) {
            QCOMPARE(hashOf(QDir(folder).filePath(older[i])), hashes[i]);
            QVERIFY(backup::inspect(QDir(folder).filePath(older[i])));
        }
        QCOMPARE(backup::list(db.path()).size(), 2);
        QCOMPARE(hashOf(db.path()), database);
    }

    // Ten backups, then an eleventh that fails: still all ten. Then one that passes: the
    // oldest goes, and only then.
    void olderGoOnlyAfterANewOnePassed()
    {
        TestDb db;
        fill(db, 10);
        for (int i = 0; i < 10; ++i)
            QVERIFY(makeAt(db.path(), u"2026-12-22 08:%1:00"_s.arg(i, 2, 10, QChar(u'0'))));
        const QList<backup::Backup> ten = backup::list(db.path());
        QCOMPARE(ten.size(), 10);
        QCOMPARE(ten.last().time, on(u"2026-12-22 08:00:00"_s));
        backup::Options o;
        o.time = on(u"2026-12-22 09:00:00"_s);
        o.afterWrite = [](const QString& copy) { QFile::resize(copy, 4096); };
        QVERIFY(!backup::make(db.path(), nullptr, o));
        QCOMPARE(backup::list(db.path()).size(), 10);
        QCOMPARE(backup::list(db.path()).last().time, on(u"2026-12-22 08:00:00"_s));
        QVERIFY(makeAt(db.path(), u"2026-12-22 09:00:00"_s));
        const QList<backup::Backup> after = backup::list(db.path());
        QCOMPARE(after.size(), 10);
        QCOMPARE(after.first().time, on(u"2026-12-22 09:00:00"_s));
        QCOMPARE(after.last().time, on(u"2026-12-22 08:01:00"_s));
        QVERIFY(!QFileInfo::exists(ten.last().path));
    }

    // A backup whose integrity_check runs after the clerk stopped waiting counts only once it
    // passed: until then it is no backup (not listed, so never offered for a restore, and not
    // counted by the keeping rule). One that fails is removed, its reason kept for the clerk, and
    // the older backups stay as they were; one that passes takes its name, and only then does
    // the oldest go.
    void uncheckedCountsOnlyOnceItPassed_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("passes") << QString();
        QTest::newRow("bytes overwritten once it was in place") << u"garbage"_s;
        QTest::newRow("cut short once it was in place") << u"cut"_s;
    }
    void uncheckedCountsOnlyOnceItPassed()
    {
        QFETCH(QString, how);
        TestDb db;
        fill(db, 200);
        for (int i = 0; i < 10; ++i)
            QVERIFY(makeAt(db.path(), u"2026-12-22 08:%1:00"_s.arg(i, 2, 10, QChar(u'0'))));
        const QString folder = backup::folderOf(db.path());
        const QStringList ten = filesIn(folder);
        QList<QByteArray> hashes;
        for (const QString& f : ten)
            hashes << hashOf(QDir(folder).filePath(f));
        QStringList listedMeanwhile, uncheckedMeanwhile;
        const BeforeCheck hook([&](const QString& file) {
            listedMeanwhile = namesOf(backup::list(db.path()));
            uncheckedMeanwhile = namesOf(backup::unchecked(db.path()));
            damage(file, how);
        });
        backup::Options o;
        o.time = on(u"2026-12-22 09:00:00"_s);
        o.checkLater = true;
        QString error;
        const auto made = backup::make(db.path(), &error, o);
        QVERIFY2(made, qPrintable(error));
        QVERIFY(!made->checked);
        const QString name = u"bil air-20261222-090000.db"_s;
        QCOMPARE(made->backup.path, QDir(folder).filePath(name));
        QCOMPARE(made->contents, *backup::contentsOf(db.path()));
        backup::Checks::instance().wait(db.path());
        QVERIFY(!backup::Checks::instance().running(db.path()));
        listedMeanwhile.sort();
        QCOMPARE(listedMeanwhile, ten);
        QCOMPARE(uncheckedMeanwhile, QStringList{name + u".semak"_s});
        QCOMPARE(backup::unchecked(db.path()).size(), 0);
        const QStringList failures = backup::Checks::instance().takeFailures(db.path());
        if (how.isEmpty()) {
            QCOMPARE(failures, QStringList());
            const auto listed = backup::list(db.path());
            QCOMPARE(listed.size(), 10);
            QCOMPARE(listed.first().path, made->backup.path);
            QCOMPARE(listed.last().time, on(u"2026-12-22 08:01:00"_s));
            QCOMPARE(*backup::inspect(made->backup.path), made->contents);
        } else {
            QCOMPARE(failures.size(), 1);
            QVERIFY2(failures[0].contains(name) &&
                         failures[0].contains(u"tidak lulus semakan dan telah dibuang"_s),
                     qPrintable(failures[0]));
            QCOMPARE(filesIn(folder), ten);
            for (qsizetype i = 0; i < ten.size(); ++i)
                QCOMPARE(hashOf(QDir(folder).filePath(ten[i])), hashes[i]);
        }
        QCOMPARE(backup::Checks::instance().takeFailures(db.path()), QStringList());
    }

    // What a program that ended before the check of a backup left is checked when next asked
    // for: a whole one becomes a backup, a damaged one goes. Backups named as backups, as older
    // versions of the program left them, count as checked.
    void uncheckedLeftByAnEarlierRun()
    {
        TestDb db;
        fill(db, 200);
        const auto old = makeAt(db.path(), u"2026-12-20 10:00:00"_s);
        const auto whole = makeAt(db.path(), u"2026-12-21 10:00:00"_s);
        const auto damaged = makeAt(db.path(), u"2026-12-22 10:00:00"_s);
        QVERIFY(old && whole && damaged);
        for (const auto& m : {whole, damaged})
            QVERIFY(QFile::rename(m->backup.path, backup::uncheckedName(m->backup.path)));
        damage(backup::uncheckedName(damaged->backup.path), u"garbage"_s);
        QCOMPARE(namesOf(backup::list(db.path())), QStringList{u"bil air-20261220-100000.db"_s});
        QCOMPARE(namesOf(backup::unchecked(db.path())),
                 (QStringList{u"bil air-20261221-100000.db.semak"_s,
                              u"bil air-20261222-100000.db.semak"_s}));
        backup::Checks::instance().start(db.path());
        backup::Checks::instance().wait(db.path());
        const QStringList failures = backup::Checks::instance().takeFailures(db.path());
        QCOMPARE(failures.size(), 1);
        QVERIFY2(failures[0].contains(u"bil air-20261222-100000.db"_s) &&
                     failures[0].contains(u"rosak"_s),
                 qPrintable(failures[0]));
        QCOMPARE(namesOf(backup::list(db.path())),
                 (QStringList{u"bil air-20261221-100000.db"_s, u"bil air-20261220-100000.db"_s}));
        QCOMPARE(filesIn(backup::folderOf(db.path())),
                 (QStringList{u"bil air-20261220-100000.db"_s, u"bil air-20261221-100000.db"_s}));
        QCOMPARE(*backup::inspect(whole->backup.path), whole->contents);
        // Nothing is left to check: asking again starts nothing.
        backup::Checks::instance().start(db.path());
        QVERIFY(!backup::Checks::instance().running(db.path()));
    }

    // A backup being restored stays while a check that ends meanwhile runs the keeping rule.
    void keepingRuleSparesTheOneBeingRestored()
    {
        TestDb db;
        fill(db, 10);
        for (int i = 0; i < 10; ++i)
            QVERIFY(makeAt(db.path(), u"2026-12-22 08:%1:00"_s.arg(i, 2, 10, QChar(u'0'))));
        const QString oldest = backup::list(db.path()).last().path;
        {
            const backup::Spare spare(oldest);
            backup::Options o;
            o.time = on(u"2026-12-22 09:00:00"_s);
            o.checkLater = true;
            QVERIFY(backup::make(db.path(), nullptr, o));
            backup::Checks::instance().wait(db.path());
            QVERIFY(QFileInfo::exists(oldest));
            QCOMPARE(backup::list(db.path()).size(), 11);
        }
        QVERIFY(makeAt(db.path(), u"2026-12-22 09:01:00"_s));
        QVERIFY(!QFileInfo::exists(oldest));
        QCOMPARE(backup::list(db.path()).size(), 10);
    }

    // Two backups of the same second get names of their own, the later listed first.
    void sameSecondGetsANameOfItsOwn()
    {
        TestDb db;
        const auto a = makeAt(db.path(), u"2026-12-22 17:30:05"_s);
        const auto b = makeAt(db.path(), u"2026-12-22 17:30:05"_s);
        QVERIFY(a && b);
        QCOMPARE(QFileInfo(b->backup.path).fileName(), u"bil air-20261222-173005-2.db"_s);
        const auto listed = backup::list(db.path());
        QCOMPARE(listed.size(), 2);
        QCOMPARE(listed[0].path, b->backup.path);
        QCOMPARE(listed[1].path, a->backup.path);
    }

    // Only files named as backups of this database count; what a cut-off backup left is not
    // one and goes at the next backup.
    void onlyBackupsAreListed()
    {
        TestDb db;
        const QString folder = backup::folderOf(db.path());
        QVERIFY(QDir().mkpath(folder));
        for (const QString& name :
             {u"bil air-20261222-173005.db.baru"_s, u"bil air-20261222-173005.db.baru-journal"_s,
              u"lain-20261222-173005.db"_s, u"bil air.db"_s, u"catatan.txt"_s, u"bil air-2026.db"_s,
              u"bil air-20261399-173005.db"_s}) {
            QFile f(QDir(folder).filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("x");
        }
        QCOMPARE(backup::list(db.path()).size(), 0);
        QVERIFY(backup::changedSinceNewest(db.path()));
        const auto made = makeAt(db.path(), u"2026-12-22 17:30:05"_s);
        QVERIFY(made);
        QCOMPARE(made->backup.path, QDir(folder).filePath(u"bil air-20261222-173005.db"_s));
        QCOMPARE(backup::list(db.path()).size(), 1);
        QCOMPARE(filesIn(folder).filter(u".baru"_s), QStringList());
        QVERIFY(filesIn(folder).contains(u"catatan.txt"_s));
    }

    // Whether the database changed since the newest backup, after each kind of store.
    void changedSinceNewest_data()
    {
        QTest::addColumn<QString>("store");
        QTest::addColumn<bool>("changed");
        QTest::newRow("nothing") << QString() << false;
        QTest::newRow("an account stored") << u"account"_s << true;
        QTest::newRow("an account added")
            << u"INSERT INTO bil_air (Nama) VALUES ('Baru')"_s << true;
        QTest::newRow("the selection filled")
            << u"INSERT INTO bil_air_aktif (Nama) SELECT Nama FROM bil_air"_s << true;
        QTest::newRow("a setting stored") << u"setting"_s << true;
        QTest::newRow("a file version step") << u"PRAGMA user_version = 1"_s << true;
    }
    void changedSinceNewest()
    {
        QFETCH(QString, store);
        QFETCH(bool, changed);
        TestDb db;
        fill(db, 5);
        QVERIFY(backup::changedSinceNewest(db.path()));
        QVERIFY(makeAt(db.path(), u"2026-12-22 10:00:00"_s));
        QVERIFY(!backup::changedSinceNewest(db.path()));
        if (store == u"account") {
            store::Cursor c(db.path(), store::bilAir());
            QVERIFY(c.open());
            c.setField(u"Nama"_s, u"Lain"_s);
            QVERIFY(c.Update());
        } else if (store == u"setting") {
            store::Connection c(db.path());
            QVERIFY(c.open(nullptr));
            QVERIFY(store::settings::store(c, u"pegawai"_s, u"Encik Ali"_s, QString(), nullptr));
        } else if (!store.isEmpty()) {
            db.exec(store);
        }
        QCOMPARE(backup::changedSinceNewest(db.path()), changed);
    }

    // The selection emptied and filled again to the same count still counts as a change: its
    // keys move on.
    void selectionRefilledCountsAsAChange()
    {
        TestDb db;
        fill(db, 5);
        db.exec(u"INSERT INTO bil_air_aktif (Nama) SELECT Nama FROM bil_air"_s);
        QVERIFY(makeAt(db.path(), u"2026-12-22 10:00:00"_s));
        db.exec(u"DELETE FROM bil_air_aktif"_s);
        db.exec(u"INSERT INTO bil_air_aktif (Nama) SELECT Nama FROM bil_air WHERE turutan > 1"_s);
        db.exec(u"INSERT INTO bil_air_aktif (Nama) VALUES ('x')"_s);
        QCOMPARE(db.count(u"bil_air_aktif"_s), 5);
        QVERIFY(backup::changedSinceNewest(db.path()));
    }

    // A copy to another folder (a USB stick) is checked again there and never overwrites.
    void copyToAnotherFolder()
    {
        TestDb db;
        fill(db, 30);
        const auto made = makeAt(db.path(), u"2026-12-22 17:30:05"_s);
        QVERIFY(made);
        QTemporaryDir stick;
        QString error;
        const QString first = backup::copyTo(made->backup.path, stick.path(), &error);
        QVERIFY2(!first.isEmpty(), qPrintable(error));
        QCOMPARE(first, QDir(stick.path()).filePath(u"bil air-20261222-173005.db"_s));
        QCOMPARE(hashOf(first), hashOf(made->backup.path));
        QCOMPARE(modeOf(first), 0600);
        const QByteArray firstHash = hashOf(first);
        const QString second = backup::copyTo(made->backup.path, stick.path(), &error);
        QCOMPARE(second, QDir(stick.path()).filePath(u"bil air-20261222-173005-2.db"_s));
        QCOMPARE(hashOf(first), firstHash);
        QCOMPARE(*backup::inspect(second), made->contents);
        QCOMPARE(filesIn(stick.path()).size(), 2);
        QVERIFY(backup::copyTo(made->backup.path, stick.filePath(u"tiada"_s), &error).isEmpty());
        QVERIFY(error.contains(u"tidak dijumpai"_s));
    }

    // A file that is no database of this program, or is damaged, is refused with its reason.
    void inspectNamesWhatIsWrong_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("named");
        QTest::newRow("random bytes") << u"bytes"_s << u"bukan pangkalan data"_s;
        QTest::newRow("another program's database") << u"foreign"_s << u"tidak mempunyai jadual"_s;
        QTest::newRow("a damaged backup") << u"damaged"_s << u"rosak"_s;
        QTest::newRow("no file") << u"none"_s << u"tidak dijumpai"_s;
    }
    void inspectNamesWhatIsWrong()
    {
        QFETCH(QString, kind);
        QFETCH(QString, named);
        QTemporaryDir dir;
        const QString file = dir.filePath(u"lain.db"_s);
        if (kind == u"bytes") {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            for (int i = 0; i < 4096; ++i)
                f.putChar(char((i * 7919 + 13) % 251));
        } else if (kind == u"foreign") {
            QSqlDatabase d = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"foreign"_s);
            d.setDatabaseName(file);
            QVERIFY(d.open());
            QVERIFY(QSqlQuery(d).exec(u"CREATE TABLE nota (teks TEXT)"_s));
            d.close();
            d = QSqlDatabase();
            QSqlDatabase::removeDatabase(u"foreign"_s);
        } else if (kind == u"damaged") {
            TestDb db;
            fill(db, 200);
            const auto made = makeAt(db.path(), u"2026-12-22 10:00:00"_s);
            QVERIFY(QFile::copy(made->backup.path, file));
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.seek(f.size() / 2));
            f.write(QByteArray(4096, '\x5a'));
        }
        QString error;
        QVERIFY(!backup::inspect(file, &error));
        QVERIFY2(error.contains(named), qPrintable(error));
    }

    // A restore first keeps a checked backup of the file as it is, then puts the chosen one in
    // place whole, as a file of the owner's alone.
    void restoreKeepsASafetyBackupFirst()
    {
        TestDb db(u"lama"_s);
        fill(db, 40);
        const auto chosen = makeAt(db.path(), u"2026-12-01 10:00:00"_s);
        QVERIFY(chosen);
        db.addAccount(u"Pasar"_s, u"Selepas"_s);
        db.exec(u"UPDATE password SET password = 'baru'"_s);
        const auto current = backup::contentsOf(db.path());
        QString error;
        const auto done = backup::restore(db.path(), chosen->backup.path, &error);
        QVERIFY2(done, qPrintable(error));
        QCOMPARE(done->contents, chosen->contents);
        QCOMPARE(restoredFrom(db.path(), chosen->contents), QString());
        QCOMPARE(db.value(u"password"_s, u"password"_s), u"lama"_s);
        QCOMPARE(*backup::inspect(done->safety.path), *current);
        QCOMPARE(backup::list(db.path()).size(), 2);
        QCOMPARE(modeOf(db.path()), 0600);
        QCOMPARE(filesIn(db.folder()), QStringList{u"bil air.db"_s});
        QVERIFY(backup::inspect(chosen->backup.path)); // the chosen backup stays as it was
    }

    // A copy of an older version is brought up to date after it is put in place.
    void restoreOfAnOlderFileRunsItsSteps()
    {
        QTemporaryDir old;
        const QString file = old.filePath(u"lama.db"_s);
        QVERIFY(store::createEmptyTables(file, nullptr));
        {
            store::Connection c(file);
            QVERIFY(c.open(nullptr));
            QSqlQuery q(c.database());
            QVERIFY(q.exec(u"INSERT INTO password (password) VALUES ('lama')"_s));
            QVERIFY(q.exec(
                u"INSERT INTO Harga (kadar_tetap, kiri, atas, jenis_kedudukan, tanda) VALUES ('3', 0, 0, 1, 'L')"_s));
            QVERIFY(q.exec(u"INSERT INTO bil_air (Nama, Gerai) VALUES ('Ali', 'Pasar')"_s));
        }
        const QByteArray before = hashOf(file);
        TestDb db;
        QString error;
        QVERIFY2(backup::restore(db.path(), file, &error), qPrintable(error));
        QCOMPARE(hashOf(file), before); // the file picked is only read
        QCOMPARE(filesIn(old.path()), QStringList{u"lama.db"_s});
        store::Connection c(db.path());
        QVERIFY(c.open(nullptr));
        QCOMPARE(store::versionOf(c.database()), store::latestVersion());
        QCOMPARE(store::journal::entriesOf(c.database(), 1).value(0).jenis, u"Baki awal"_s);
        // The safety backup of the file replaced, then the backup before the steps.
        const auto backups = backup::list(db.path());
        QCOMPARE(backups.size(), 2);
        QCOMPARE(backup::contentsOf(backups[0].path)->version, 0);
        QCOMPARE(backup::contentsOf(backups[1].path)->version, store::latestVersion());
    }

    // Nothing is restored while a connection is open on the file, or when the safety backup
    // cannot be made.
    void restoreRefused_data()
    {
        QTest::addColumn<QString>("why");
        QTest::addColumn<QString>("named");
        QTest::newRow("a connection still open") << u"open"_s << u"masih dibuka"_s;
        QTest::newRow("no safety backup")
            << u"nobackup"_s << u"Sandaran fail semasa tidak dapat dibuat"_s;
    }
    void restoreRefused()
    {
        QFETCH(QString, why);
        QFETCH(QString, named);
        TestDb db;
        fill(db, 10);
        const auto made = makeAt(db.path(), u"2026-12-01 10:00:00"_s);
        QVERIFY(made);
        QTemporaryDir elsewhere;
        const QString chosen = elsewhere.filePath(u"pilihan.db"_s);
        QVERIFY(QFile::copy(made->backup.path, chosen));
        db.addAccount(u"Pasar"_s, u"Selepas"_s);
        std::optional<store::Connection> open;
        if (why == u"open") {
            open.emplace(db.path());
            QVERIFY(open->open(nullptr));
            QVERIFY(QSqlQuery(open->database()).exec(u"SELECT COUNT(*) FROM Harga"_s));
        } else {
            QFile::remove(made->backup.path);
            QVERIFY(QDir().rmdir(backup::folderOf(db.path())));
            QFile blocker(backup::folderOf(db.path())); // a file where the folder should be
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        const auto contents = backup::contentsOf(db.path());
        QString error;
        bool replaced = true;
        QVERIFY(!backup::restore(db.path(), chosen, &error, {}, &replaced));
        QVERIFY2(error.contains(named), qPrintable(error));
        QVERIFY(!replaced);
        QCOMPARE(*backup::contentsOf(db.path()), *contents);
    }
    // A restore never gives a receipt number out again: the numbers issued after the backup are
    // named before, recorded in the restored file as lost (naming the safety backup that holds
    // them), and the series goes on after the highest ever issued.
    void restoreKeepsTheReceiptNumbersUsed()
    {
        TestDb db;
        db.addAccount({{u"Nama"_s, u"Ali"_s},
                       {u"Gerai"_s, u"Pasar"_s},
                       {u"Jumlah_perlu_bayar"_s, u"500.00"_s}});
        const int year = store::journal::now().date().year();
        const QString n1 = store::resit::number(year, 1);
        QCOMPARE(pay(db.path(), u"10.00"_s), n1);
        const auto chosen = makeAt(db.path(), u"2026-12-01 10:00:00"_s);
        QVERIFY(chosen);
        QCOMPARE(pay(db.path(), u"20.00"_s), store::resit::number(year, 2));
        QCOMPARE(pay(db.path(), u"30.00"_s), store::resit::number(year, 3));
        QString error;
        const auto lost = backup::receiptsAfter(db.path(), chosen->backup.path, &error);
        QVERIFY2(lost, qPrintable(error));
        QCOMPARE(
            backup::lostWarning(*lost),
            u"2 resit (%1 hingga %2) dikeluarkan selepas sandaran ini. Bayaran itu tidak akan ada "
            u"dalam fail "
            "yang dipulihkan."_s.arg(store::resit::number(year, 2), store::resit::number(year, 3)));

        const auto done = backup::restore(db.path(), chosen->backup.path, &error);
        QVERIFY2(done, qPrintable(error));
        const QString safety = QFileInfo(done->safety.path).fileName();
        QCOMPARE(db.column(u"resit"_s, u"bilangan"_s), QStringList{u"1"_s});
        QCOMPARE(db.column(u"resit_hilang"_s, u"bilangan"_s), (QStringList{u"2"_s, u"3"_s}));
        QCOMPARE(db.column(u"resit_hilang"_s, u"sandaran"_s), QStringList(2, safety));
        QCOMPARE(db.column(u"sejarah"_s, u"jenis"_s).last(), u"Pemulihan"_s);
        const QString note = db.column(u"sejarah"_s, u"catatan"_s).last();
        QVERIFY2(note.contains(QFileInfo(chosen->backup.path).fileName()) && note.contains(safety),
                 qPrintable(note));
        QCOMPARE(pay(db.path(), u"40.00"_s), store::resit::number(year, 4));
        // The lost numbers can never be changed, removed, replaced, or given to a receipt.
        {
            store::Connection c(db.path());
            QVERIFY(c.open(nullptr));
            QSqlQuery q(c.database());
            QVERIFY(!q.exec(u"DELETE FROM resit_hilang"_s));
            QVERIFY(!q.exec(u"UPDATE resit_hilang SET sandaran = 'x'"_s));
            QVERIFY(!q.exec(
                u"INSERT OR REPLACE INTO resit_hilang VALUES (%1, 2, 'x', 'x', 'x')"_s.arg(year)));
            QVERIFY(!q.exec(u"INSERT INTO resit_hilang VALUES (%1, 4, 'x', 'x', 'x')"_s.arg(year)));
        }
        QCOMPARE(db.column(u"resit_hilang"_s, u"sandaran"_s), QStringList(2, safety));

        // Restoring the same backup again keeps the numbers lost the first time as lost.
        const auto again = backup::restore(db.path(), chosen->backup.path, &error);
        QVERIFY2(again, qPrintable(error));
        QCOMPARE(db.column(u"resit_hilang"_s, u"bilangan"_s),
                 (QStringList{u"2"_s, u"3"_s, u"4"_s}));
        QCOMPARE(db.column(u"resit_hilang"_s, u"sandaran"_s).first(), safety);
        QCOMPARE(pay(db.path(), u"50.00"_s), store::resit::number(year, 5));
    }

    // The backup chosen is never removed by the keeping rule during its own restore, even when
    // the safety backup pushes it out of the ten newest.
    void restoreKeepsTheChosenBackup()
    {
        TestDb db;
        fill(db, 5);
        const auto chosen = makeAt(db.path(), u"2026-12-22 08:00:00"_s);
        QVERIFY(chosen);
        for (int i = 1; i <= 9; ++i) {
            db.addAccount(u"Pasar"_s, u"Lagi %1"_s.arg(i));
            QVERIFY(makeAt(db.path(), u"2026-12-22 08:%1:00"_s.arg(i, 2, 10, QChar(u'0'))));
        }
        QCOMPARE(backup::list(db.path()).size(), 10);
        QString error;
        const auto done = backup::restore(db.path(), chosen->backup.path, &error);
        QVERIFY2(done, qPrintable(error));
        QVERIFY(QFileInfo::exists(chosen->backup.path));
        QCOMPARE(db.count(u"bil_air"_s), 5);
    }

    // A file whose protections are not the program's own, or whose journal's chain breaks, is
    // refused with the reason before anything changes.
    void restoreRefusesAnUnprotectedFile_data()
    {
        QTest::addColumn<QStringList>("sql");
        QTest::addColumn<QString>("named");
        QTest::newRow("a trigger removed") << QStringList{u"DROP TRIGGER resit_tiada_padam"_s}
                                           << u"resit_tiada_padam yang melindungi fail ini tiada"_s;
        QTest::newRow("a trigger changed")
            << QStringList{u"DROP TRIGGER sejarah_tiada_ubah"_s,
                           u"CREATE TRIGGER sejarah_tiada_ubah BEFORE UPDATE ON sejarah WHEN 0 "
                           "BEGIN SELECT RAISE(ABORT, 'Sejarah tidak boleh diubah.'); END"_s}
            << u"sejarah_tiada_ubah telah diubah"_s;
        QTest::newRow("a trigger added")
            << QStringList{u"CREATE TRIGGER lain AFTER INSERT ON resit BEGIN SELECT 1; END"_s}
            << u"pencetus lain yang bukan milik program"_s;
        // The history rewritten and its triggers put back as they were: the chain shows it.
        QTest::newRow("the chain broken")
            << QStringList{u"DROP TRIGGER sejarah_tiada_ubah"_s,
                           u"UPDATE sejarah SET \"Nama\" = 'Lain' WHERE id = 2"_s, QString()}
            << u"Entri 2 tidak sepadan"_s;
    }
    void restoreRefusesAnUnprotectedFile()
    {
        QFETCH(QStringList, sql);
        QFETCH(QString, named);
        TestDb db;
        fill(db, 5);
        QTemporaryDir other;
        const QString file = other.filePath(u"lain.db"_s);
        QVERIFY(QFile::copy(db.path(), file));
        QStringList statements = sql;
        for (QString& s : statements)
            if (s.isEmpty()) // the trigger as the program makes it
                s = store::triggersOfVersion(store::latestVersion()).value(u"sejarah_tiada_ubah"_s);
        tamper(file, statements);
        QString error;
        QVERIFY(!backup::inspect(file, &error));
        QVERIFY2(error.contains(named), qPrintable(error));
        const QByteArray before = hashOf(db.path());
        QVERIFY(!backup::restore(db.path(), file, &error));
        QCOMPARE(hashOf(db.path()), before);
    }
};

QTEST_GUILESS_MAIN(TestSandaran)
#include "test_sandaran.moc"
