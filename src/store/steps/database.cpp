#include "store/steps/database.h"

#include "store/engine/dialect.h"
#include "store/engine/server.h"
#include "store/schema/connection.h"
#include "store/schema/pg_schema.h"
#include "store/schema/schema.h"
#include "store/steps/steps.h"

#include <QAtomicInteger>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QVariant>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace kelumbar::store {

QString defaultDatabasePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + u"/bil air.db"_s;
}

namespace {

QString checkOpen(QSqlDatabase& db, const QString& path)
{
    QSqlQuery q(db);
    const bool server = dialect::onServer(db);
    if (!q.exec(
            server
                ? u"SELECT table_name FROM information_schema.tables WHERE table_schema = 'public'"_s
                : u"SELECT name FROM sqlite_master WHERE type = 'table'"_s))
        return u"Fail \"%1\" bukan pangkalan data Kelumbar (%2)"_s.arg(path,
                                                                       storeFailure(q.lastError()));
    QStringList tables;
    while (q.next())
        tables << q.value(0).toString();
    for (const Table& t : schema()) {
        if (!tables.contains(t.name, Qt::CaseInsensitive))
            return u"Pangkalan data \"%1\" tidak mempunyai jadual %2."_s.arg(path, t.name);
        QStringList cols;
        if (server) {
            q.prepare(u"SELECT column_name FROM information_schema.columns WHERE table_schema = "
                      u"'public' AND "
                      "table_name = ?"_s);
            q.addBindValue(t.name);
            q.exec();
            while (q.next())
                cols << q.value(0).toString();
        } else {
            q.exec(u"PRAGMA table_info(\"%1\")"_s.arg(t.name));
            while (q.next())
                cols << q.value(1).toString();
        }
        QStringList wanted = t.fieldNames();
        wanted.prepend(kKey);
        for (const QString& f : std::as_const(wanted))
            if (!cols.contains(f, Qt::CaseInsensitive))
                return u"Jadual %1 dalam pangkalan data \"%2\" tidak mempunyai ruangan %3."_s.arg(
                    t.name, path, f);
    }
    QSqlError err;
    const int version = versionOf(db, &err);
    if (version < 0)
        return u"Fail \"%1\" tidak dapat dibaca (%2)"_s.arg(path, storeFailure(err));
    if (version > latestVersion())
        return u"Pangkalan data \"%1\" dibuat oleh versi Kelumbar yang lebih baharu (versi %2). "
               "Sila gunakan versi program yang baharu itu."_s.arg(path)
                   .arg(version);
    for (const QString& t : tablesOfVersion(version))
        if (!tables.contains(t, Qt::CaseInsensitive))
            return u"Pangkalan data \"%1\" tidak mempunyai jadual %2."_s.arg(path, t);
    for (const Table* t : {&password(), &harga()}) {
        if (!q.exec(u"SELECT COUNT(*) FROM \"%1\""_s.arg(t->name)) || !q.next())
            return u"Fail \"%1\" tidak dapat dibaca (%2)"_s.arg(path, storeFailure(q.lastError()));
        if (q.value(0).toLongLong() < 1)
            return u"Jadual %1 dalam pangkalan data \"%2\" tidak mempunyai sebarang rekod."_s.arg(
                t->name, path);
    }
    return {};
}

bool createFile0600(const QString& path, QString* error)
{
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (error)
            *error = u"Fail \"%1\" tidak dapat dicipta."_s.arg(path);
        return false;
    }
    ::close(fd);
    return true;
}

bool fillNew(const QString& path, const std::function<bool(QSqlDatabase&)>& rows, QString* error)
{
    QString name = u"kelumbar-create"_s;
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        db.setDatabaseName(path);
        QSqlError e;
        if (db.open() && configure(db, &e) && db.transaction()) {
            QSqlQuery q(db);
            ok = true;
            for (const Table& t : schema())
                ok = ok && q.exec(createStatement(t));
            ok = ok && rows(db);
            if (!ok) {
                e = q.lastError().isValid() ? q.lastError() : db.lastError();
                db.rollback();
            } else if (!db.commit()) {
                ok = false;
                e = db.lastError();
            }
        } else if (!e.isValid()) {
            e = db.lastError();
        }
        if (!ok && error)
            *error = u"Pangkalan data tidak dapat dicipta: %1"_s.arg(storeFailure(e));
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

bool createVia(const QString& path, const std::function<bool(QSqlDatabase&)>& rows, QString* error)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        if (error)
            *error = u"Folder \"%1\" tidak dapat dicipta."_s.arg(QFileInfo(path).absolutePath());
        return false;
    }
    const QString temp = path + u".baru"_s;
    for (const auto& suffix : {u""_s, u"-wal"_s, u"-shm"_s})
        QFile::remove(temp + suffix);
    if (!createFile0600(temp, error))
        return false;
    if (!fillNew(temp, rows, error) || !QFile::rename(temp, path)) {
        if (error && error->isEmpty())
            *error = u"Fail \"%1\" tidak dapat dicipta."_s.arg(path);
        for (const auto& suffix : {u""_s, u"-wal"_s, u"-shm"_s})
            QFile::remove(temp + suffix);
        return false;
    }
    return true;
}

} // namespace

QString describe(const QString& location)
{
    const auto server = serverAt(location);
    if (!server)
        return location;
    return u"%1 (pelayan %2)"_s.arg(server->name, server->host);
}

std::optional<bool> serverHasTables(const QString& location, QString* error)
{
    Connection conn(location);
    if (!conn.open(error))
        return std::nullopt;
    return dialect::hasTable(conn.database(), bilAir().name) ||
           dialect::hasTable(conn.database(), u"versi_skema"_s);
}

QString checkDatabase(const QString& path)
{
    if (isServer(path)) {
        Connection conn(path);
        QString error;
        if (!conn.open(&error))
            return error;
        QSqlDatabase db = conn.database();
        return checkOpen(db, describe(path));
    }
    if (!QFileInfo::exists(path))
        return u"Fail pangkalan data \"%1\" tidak dijumpai."_s.arg(path);
    // A name of its own for each check: a check may run in a thread beside another.
    static QAtomicInteger<quint64> counter;
    const QString name = u"kelumbar-check-%1"_s.arg(counter.fetchAndAddRelaxed(1));
    QString message;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        db.setDatabaseName(readOnlyName(path));
        db.setConnectOptions(u"QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI"_s);
        if (!db.open())
            message =
                u"Fail \"%1\" tidak dapat dibuka (%2)"_s.arg(path, storeFailure(db.lastError()));
        else
            message = checkOpen(db, path);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return message;
}

namespace {

// The Harga row and the password row of a new database, then the steps.
bool firstRows(QSqlDatabase& db, const QString& storedPassword, const FirstValues& v,
               QSqlError& err)
{
    QSqlQuery q(db);
    q.prepare(u"INSERT INTO password (password) VALUES (?)"_s);
    q.addBindValue(storedPassword);
    if (!q.exec()) {
        err = q.lastError();
        return false;
    }
    q.prepare(u"INSERT INTO \"Harga\" (kadar_tetap, kiri, atas, jenis_kedudukan, tanda) "
              "VALUES (?, ?, ?, ?, ?)"_s);
    q.addBindValue(v.kadarTetap);
    q.addBindValue(v.kiri);
    q.addBindValue(v.atas);
    q.addBindValue(v.jenisKedudukan);
    q.addBindValue(v.tanda);
    if (!q.exec()) {
        err = q.lastError();
        return false;
    }
    return applySteps(db, 0, err, v.version);
}

// The program's tables on a server database that has none, in one transaction.
bool createOnServer(const QString& location, const QString& storedPassword, QString* error,
                    const FirstValues& v)
{
    const auto has = serverHasTables(location, error);
    if (!has)
        return false;
    if (*has) {
        if (error)
            *error = u"Pangkalan data %1 sudah mempunyai jadual program; ia tidak diubah."_s.arg(
                describe(location));
        return false;
    }
    Connection conn(location);
    if (!conn.open(error))
        return false;
    QString why;
    const bool ok = conn.write(
        [&](QSqlDatabase& db, QSqlError& err) {
            QSqlQuery q(db);
            for (const QString& sql : pg::tableStatements()) {
                if (!q.exec(sql)) {
                    err = q.lastError();
                    return false;
                }
            }
            return firstRows(db, storedPassword, v, err);
        },
        &why, false);
    if (!ok && error)
        *error = u"Pangkalan data tidak dapat dicipta: %1"_s.arg(why);
    return ok;
}

} // namespace

bool createServerTables(QSqlDatabase& db, QSqlError& err)
{
    QSqlQuery q(db);
    for (const QString& sql : pg::tableStatements()) {
        if (!q.exec(sql)) {
            err = q.lastError();
            return false;
        }
    }
    return applySteps(db, 0, err);
}

bool createDatabase(const QString& path, const QString& storedPassword, QString* error,
                    const FirstValues& v)
{
    if (isServer(path))
        return createOnServer(path, storedPassword, error, v);
    return createVia(
        path,
        [&](QSqlDatabase& db) {
            QSqlError err;
            return firstRows(db, storedPassword, v, err);
        },
        error);
}

bool copyDatabase(const QString& path, const QString& target, QString* error)
{
    // VACUUM INTO writes one consistent snapshot into an empty file; made first with mode
    // 0600, the copy is never readable by others.
    if (!createFile0600(target, error))
        return false;
    Connection conn(path);
    bool ok = conn.open(error);
    if (ok) {
        QSqlQuery q(conn.database());
        q.prepare(u"VACUUM INTO ?"_s);
        q.addBindValue(target);
        ok = q.exec();
        if (!ok && error)
            *error =
                u"Salinan \"%1\" tidak dapat dibuat: %2"_s.arg(target, storeFailure(q.lastError()));
    }
    if (!ok)
        QFile::remove(target);
    return ok;
}

bool createEmptyTables(const QString& path, QString* error)
{
    if (!createFile0600(path, error))
        return false;
    if (!fillNew(
            path, [](QSqlDatabase&) { return true; }, error)) {
        QFile::remove(path);
        return false;
    }
    return true;
}

// The lock is the system's lock on the open file "bil air.db.lock": the system lets go of it
// when the process ends, however it ends, and taking it writes nothing to the disk.
InstanceLock::InstanceLock(const QString& databasePath) : m_path(databasePath + u".lock"_s) {}

InstanceLock::~InstanceLock()
{
    if (m_fd >= 0)
        ::close(m_fd); // the file stays: removing it could let two copies lock two files
}

bool InstanceLock::tryLock()
{
    if (m_fd >= 0)
        return true;
    const int fd =
        ::open(QFile::encodeName(m_path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

} // namespace kelumbar::store
