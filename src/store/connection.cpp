#include "connection.h"

#include "dialect.h"
#include "pg_schema.h"
#include "server.h"
#include "sqlite_statement.h"

#include <QAtomicInteger>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QUrl>
#include <sys/stat.h>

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

Connection::Connection(QString path)
    : m_path(std::move(path)), m_name(uniqueName()), m_server(isServer(m_path))
{
}

Connection::~Connection()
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

bool Connection::openOnServer(QString* error)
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
    if (!pg::prepareSession(db, server->counter, e, &m_hasHead)) {
        if (error)
            *error = storeFailure(e);
        db.close();
        return false;
    }
    m_reopen = false;
    ++m_generation;
    return true;
}

bool Connection::open(QString* error)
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

void Connection::close()
{
    if (QSqlDatabase::contains(m_name))
        QSqlDatabase::database(m_name, false).close();
}

bool Connection::follow()
{
    if (m_server)
        return (!isOpen() || m_reopen) && open(nullptr);
    const quint64 now = inodeOf(m_path);
    return now != 0 && now != m_inode && open(nullptr);
}

bool Connection::isOpen() const
{
    return QSqlDatabase::contains(m_name) && QSqlDatabase::database(m_name, false).isOpen();
}

QSqlDatabase Connection::database() const
{
    return QSqlDatabase::database(m_name, false);
}

bool Connection::fileIsStillOurs(QString* error)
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

bool Connection::beginOnServer(bool journalHead, QSqlError& err)
{
    QSqlDatabase db = database();
    QSqlQuery q(db);
    if (!q.exec(u"BEGIN"_s)) {
        err = q.lastError();
        return false;
    }
    if (journalHead && m_hasHead &&
        !q.exec(u"SELECT id FROM sejarah_kepala WHERE satu = 1 FOR UPDATE"_s)) {
        err = q.lastError();
        db.rollback();
        return false;
    }
    return true;
}

bool Connection::write(const std::function<bool(QSqlDatabase&, QSqlError&)>& work, QString* error,
                       bool journalHead)
{
    if (!fileIsStillOurs(error))
        return false;
    QSqlDatabase db = database();
    QSqlError e;
    if (m_server) {
        // A connection the server dropped (it was restarted) is opened once more before the
        // transaction begins: nothing has been done yet.
        if (!beginOnServer(journalHead, e)) {
            const bool lost = dialect::connectionLost(e);
            QString why;
            if (lost && !open(&why)) {
                m_reopen = true;
                if (error)
                    *error = why + u" Tiada apa-apa yang disimpan."_s;
                return false;
            }
            if (!lost || !beginOnServer(journalHead, e = QSqlError())) {
                m_reopen = dialect::connectionLost(e);
                if (error)
                    *error = storeFailure(e);
                return false;
            }
            db = database();
        }
        if (work(db, e) && db.commit())
            return true;
        if (!e.isValid())
            e = db.lastError();
        db.rollback();
        m_reopen = dialect::connectionLost(e);
        if (error)
            *error = storeFailure(e);
        return false;
    }
    // IMMEDIATE: the write lock is taken at the start, so that a store that reads first and
    // then writes cannot be refused as busy half-way, after another connection wrote between.
    {
        QSqlQuery begin(db);
        if (!begin.exec(u"BEGIN IMMEDIATE"_s)) {
            m_reopen = (begin.lastError().nativeErrorCode().toInt() & 0xff) == 8;
            if (error)
                *error = storeFailure(begin.lastError());
            return false;
        }
    }
    if (work(db, e) && db.commit())
        return true;
    if (!e.isValid())
        e = db.lastError();
    db.rollback();
    m_reopen = (e.nativeErrorCode().toInt() & 0xff) == 8; // SQLITE_READONLY
    if (error)
        *error = storeFailure(e);
    return false;
}

QSqlError refusal(const QString& text)
{
    return QSqlError(text, {}, QSqlError::UnknownError);
}

QString storeFailure(const QSqlError& error)
{
    if (const auto onServer = dialect::serverFailure(error))
        return *onServer;
    const int code = error.nativeErrorCode().toInt() & 0xff; // primary result code
    switch (code) {
    case 8: // SQLITE_READONLY
        return u"Fail pangkalan data tidak boleh ditulis (hanya untuk dibaca)."_s;
    case 13: // SQLITE_FULL
        return u"Ruang cakera telah penuh."_s;
    case 5: // SQLITE_BUSY
    case 6: // SQLITE_LOCKED
        return u"Pangkalan data sedang digunakan oleh program lain."_s;
    case 10: // SQLITE_IOERR
    case 14: // SQLITE_CANTOPEN
        return u"Fail pangkalan data tidak dapat dibaca atau ditulis."_s;
    case 11: // SQLITE_CORRUPT
    case 26: // SQLITE_NOTADB
        return u"Fail pangkalan data rosak."_s;
    case 19: // SQLITE_CONSTRAINT
        return u"Nilai tidak diterima oleh pangkalan data."_s;
    default:
        break;
    }
    // The store's own refusal: a Malay text with no error of the database behind it.
    if (error.nativeErrorCode().isEmpty() && error.databaseText().isEmpty() &&
        !error.driverText().isEmpty())
        return error.driverText();
    const QString detail = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    return u"Ralat pangkalan data: %1"_s.arg(detail);
}

} // namespace kelumbar::store
