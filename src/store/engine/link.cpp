#include "store/engine/link.h"

#include "store/engine/dialect.h"
#include "store/engine/server.h"
#include "store/engine/sqlite_statement.h"

#include <QAtomicInteger>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QThread>
#include <QUrl>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace kelumbar::store {

namespace {

QString uniqueName()
{
    static QAtomicInteger<quint64> counter;
    return u"kelumbar-%1"_s.arg(counter.fetchAndAddRelaxed(1));
}

quint64 inodeOf(const QString& path)
{
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return quint64(st.st_ino);
}

} // namespace

Link::Link(QString path) : m_path(std::move(path)), m_name(uniqueName()), m_server(isServer(m_path))
{
}

Link::~Link()
{
    for (const QString& name : m_retired + QStringList{m_name}) {
        if (!QSqlDatabase::contains(name))
            continue;
        {
            QSqlDatabase db = QSqlDatabase::database(name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
}

QString readOnlyName(const QString& path)
{
    QString name =
        QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded);
    if (!QFile::exists(path + u"-wal"_s) && !QFile::exists(path + u"-journal"_s))
        name += u"?immutable=1"_s;
    return name;
}

bool configure(QSqlDatabase& db, QSqlError* error)
{
    // A name in double quotes is a name: a column that is not there is an error, never read as
    // the text of its name (SQLite's old leniency would show a missing field as its own name).
    sqlite::configure(db);
    QSqlQuery q(db);
    // WAL keeps readers and the one writer apart and survives a killed process whole;
    // FULL syncs every commit, so a store reported as done is on the disk.
    for (const auto* sql : {u"PRAGMA busy_timeout = 5000", u"PRAGMA journal_mode = WAL",
                            u"PRAGMA synchronous = FULL"}) {
        if (!q.exec(QString::fromUtf16(sql))) {
            if (error)
                *error = q.lastError();
            return false;
        }
    }
    return true;
}

bool Link::openOnServer(QString* error)
{
    const auto server = serverAt(m_path);
    if (QSqlDatabase::contains(m_name)) {
        // Opened again under a name of its own: the statements prepared on the connection that
        // went are let go on it, not on the new one, where they would end its transaction.
        QSqlDatabase::database(m_name, false).close();
        m_retired << m_name;
        m_name = uniqueName();
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(u"QPSQL"_s, m_name);
    if (!server || !openServer(db, *server, error))
        return false;
    QSqlError e;
    if (!prepareSession(db, server->counter, e)) {
        if (error)
            *error = storeFailure(e);
        db.close();
        return false;
    }
    {
        QSqlQuery q(db);
        if (q.exec(u"SELECT pg_backend_pid()"_s) && q.next())
            m_backend = q.value(0).toLongLong();
    }
    m_reopen = false;
    ++m_generation;
    return true;
}

bool Link::prepareSession(QSqlDatabase&, const QString&, QSqlError&)
{
    return true;
}

bool Link::open(QString* error)
{
    if (m_server)
        return openOnServer(error);
    QSqlDatabase db = QSqlDatabase::contains(m_name)
                          ? QSqlDatabase::database(m_name, false)
                          : QSqlDatabase::addDatabase(u"QSQLITE"_s, m_name);
    db.close();
    db.setDatabaseName(m_path);
    db.setConnectOptions(u"QSQLITE_BUSY_TIMEOUT=5000"_s);
    if (!QFile::exists(m_path)) {
        if (error)
            *error = u"Fail pangkalan data \"%1\" tidak dijumpai."_s.arg(m_path);
        return false;
    }
    QSqlError e;
    if (!db.open() || !configure(db, &e)) {
        if (error)
            *error = storeFailure(e.isValid() ? e : db.lastError());
        db.close();
        return false;
    }
    m_inode = inodeOf(m_path);
    ++m_generation;
    return true;
}

void Link::close()
{
    if (QSqlDatabase::contains(m_name))
        QSqlDatabase::database(m_name, false).close();
}

bool Link::follow()
{
    if (m_server)
        return (!isOpen() || m_reopen) && open(nullptr);
    const quint64 now = inodeOf(m_path);
    return now != 0 && now != m_inode && open(nullptr);
}

bool Link::isOpen() const
{
    return QSqlDatabase::contains(m_name) && QSqlDatabase::database(m_name, false).isOpen();
}

QSqlDatabase Link::database() const
{
    return QSqlDatabase::database(m_name, false);
}

bool Link::fileIsStillOurs(QString* error)
{
    if (m_server) {
        if (isOpen() && !m_reopen)
            return true;
        if (open(error))
            return true;
        if (error)
            *error += u" Tiada apa-apa yang disimpan."_s;
        return false;
    }
    const quint64 now = inodeOf(m_path);
    if (now == 0) {
        if (error)
            *error = u"Fail pangkalan data \"%1\" telah hilang."_s.arg(m_path);
        return false;
    }
    if (now != m_inode || !isOpen() || m_reopen) {
        // The file was put back, or refused writing before: work on the one now at the path.
        m_reopen = false;
        return open(error);
    }
    return true;
}

int sqliteCode(const QSqlError& e)
{
    const QString code = e.nativeErrorCode();
    bool ok = false;
    const int n = code.toInt(&ok);
    return ok && code.size() <= 4 ? (n & 0xff) : -1;
}

// Syncs a file of the database, when it is there.
bool syncFile(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool Link::sessionEnded(qint64 backend)
{
    QSqlQuery q(database());
    q.prepare(u"SELECT count(*) FROM pg_stat_activity WHERE pid = ?"_s);
    for (int i = 0; i < 50; ++i) {
        q.bindValue(0, backend);
        if (!q.exec() || !q.next())
            return false;
        if (q.value(0).toInt() == 0)
            return true;
        q.finish();
        QThread::msleep(100);
    }
    return false;
}

bool Link::emptyWal()
{
    QSqlQuery q(database());
    if (!q.exec(u"PRAGMA wal_checkpoint(TRUNCATE)"_s) || !q.next())
        return false;
    const bool done = q.value(0).toInt() == 0 && q.value(1).toInt() == 0;
    q.finish();
    return done && syncFile(m_path + u"-wal"_s);
}

QString unknownOutcome(const QString& what, bool onServer)
{
    return u"Tidak dapat dipastikan sama ada %1 ini telah disimpan. Jangan masukkan semula; semak "
           u"akaun ini selepas %2."_s.arg(what, onServer ? u"pelayan dapat dihubungi semula"_s
                                                         : u"fail dapat dibaca"_s);
}

QString failureNotice(const QString& reason)
{
    if (reason.startsWith(u"Tidak dapat dipastikan sama ada"_s))
        return reason;
    return u"Maklumat tidak dapat disimpan. %1\r\nMaklumat di skrin tidak diubah; sila cuba lagi."_s
        .arg(reason);
}

QSqlError refusal(const QString& text)
{
    return QSqlError(text, {}, QSqlError::UnknownError);
}

QString storeFailure(const QSqlError& error)
{
    const int code = sqliteCode(error); // primary result code
    // SQLite's own words go to the details, under what the clerk can do.
    const QString detail = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    const auto withDetail = [&](const QString& text) {
        return detail.trimmed().isEmpty() ? text : text + u"\nButiran: "_s + detail.trimmed();
    };
    switch (code) {
    case 8: // SQLITE_READONLY
        return u"Fail pangkalan data tidak boleh ditulis (hanya untuk dibaca)."_s;
    case 13: // SQLITE_FULL
        return withDetail(u"Cakera penuh. Kosongkan ruang pada cakera, kemudian cuba lagi."_s);
    case 5: // SQLITE_BUSY
    case 6: // SQLITE_LOCKED
        return u"Pangkalan data sedang digunakan oleh program lain."_s;
    case 10: // SQLITE_IOERR
        return withDetail(u"Ralat cakera semasa menyimpan. Semak cakera dan cuba lagi; jika ralat "
                          u"berulang, buat sandaran dan hubungi pegawai sistem."_s);
    case 14: // SQLITE_CANTOPEN
        return withDetail(u"Fail pangkalan data tidak dapat dibaca atau ditulis."_s);
    case 11: // SQLITE_CORRUPT
    case 26: // SQLITE_NOTADB
        return withDetail(u"Fail pangkalan data rosak."_s);
    case 19: // SQLITE_CONSTRAINT
        return u"Nilai tidak diterima oleh pangkalan data."_s;
    default:
        break;
    }
    if (code < 0)
        if (const auto onServer = dialect::serverFailure(error))
            return *onServer;
    // The store's own refusal: a Malay text with no error of the database behind it.
    if (error.nativeErrorCode().isEmpty() && error.databaseText().isEmpty() &&
        !error.driverText().isEmpty())
        return error.driverText();
    return u"Ralat pangkalan data: %1"_s.arg(detail);
}

} // namespace kelumbar::store
