#include "connection.h"

#include "dialect.h"
#include "journal.h"
#include "pg_schema.h"
#include "server.h"
#include "sqlite_handle.h"
#include "sqlite_statement.h"

#include <QAtomicInteger>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QThread>
#include <QUrl>
#include <QUuid>
#include <cerrno>
#include <fcntl.h>
#include <optional>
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
    {
        QSqlQuery q(db);
        if (q.exec(u"SELECT pg_backend_pid()"_s) && q.next())
            m_backend = q.value(0).toLongLong();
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

bool Connection::beginOnServer(Head head, QSqlError& err)
{
    QSqlDatabase db = database();
    QSqlQuery q(db);
    if (!q.exec(u"BEGIN"_s)) {
        err = q.lastError();
        return false;
    }
    if (head == Head::First && m_hasHead &&
        !q.exec(u"SELECT id FROM sejarah_kepala WHERE satu = 1 FOR UPDATE"_s)) {
        err = q.lastError();
        db.rollback();
        return false;
    }
    return true;
}

namespace {

QString newStoreId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// SQLite's primary result code; -1 for an error that is no SQLite error.
int sqliteCode(const QSqlError& e)
{
    const QString code = e.nativeErrorCode();
    bool ok = false;
    const int n = code.toInt(&ok);
    return ok && code.size() <= 4 ? (n & 0xff) : -1;
}

// A failure after which a store may be in the database although it was reported failed.
bool uncertain(const QSqlError& e, bool server)
{
    if (server)
        return dialect::connectionLost(e);
    switch (sqliteCode(e)) {
    case 10: // SQLITE_IOERR
    case 11: // SQLITE_CORRUPT
    case 13: // SQLITE_FULL
    case 14: // SQLITE_CANTOPEN
    case 15: // SQLITE_PROTOCOL
    case 26: // SQLITE_NOTADB
        return true;
    default:
        return false;
    }
}

// A failure of a write of the file, not of its sync: SQLITE_FULL (a write the disk refused for
// want of room, or wrote in part) or SQLITE_IOERR_WRITE.
bool failedAtAWrite(const QSqlError& e)
{
    bool ok = false;
    const int code = e.nativeErrorCode().toInt(&ok);
    return ok && ((code & 0xff) == 13 || code == (10 | (3 << 8)));
}

// Whether an entry of the store is in the journal; no value when it cannot be read.
std::optional<bool> storeIsIn(const QSqlDatabase& db, const QString& id)
{
    if (!journal::hasStoreIds(db))
        return false;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(u"SELECT 1 FROM sejarah WHERE simpanan = ? LIMIT 1"_s))
        return std::nullopt;
    q.addBindValue(id);
    if (!q.exec())
        return std::nullopt;
    return q.next();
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

} // namespace

bool Connection::sessionEnded(qint64 backend)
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

bool Connection::emptyWal()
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

bool Connection::settle(const QSqlError& failure, QString* error)
{
    const QString why = storeFailure(failure);
    const auto unknown = [&] {
        m_outcome = Outcome::Unknown;
        m_reopen = true;
        // The server's own text says nothing was stored, which is not known here.
        const QString detail =
            m_server ? u"Sambungan ke pelayan pangkalan data terputus semasa menyimpan."_s : why;
        if (error)
            *error = unknownOutcome(u"perubahan"_s, m_server) + u"\n\n"_s + detail;
        return false;
    };
    // The connection that failed is not trusted with the answer: it ends, and the database is
    // opened again as the next start would open it.
    close();
    const qint64 before = m_backend;
    QString openWhy;
    if (!open(&openWhy))
        return unknown();
    // On a server the session that lost its client may still be finishing its COMMIT: it is
    // looked up only once that session has ended.
    if (m_server && before && !sessionEnded(before))
        return unknown();
    const auto found = storeIsIn(database(), m_storeId);
    if (!found)
        return unknown();
    if (*found) {
        // In the file after all: made to stay there before it is called done.
        if (!m_server && !(syncFile(m_path + u"-wal"_s) && syncFile(m_path)))
            return unknown();
        m_outcome = Outcome::Stored;
        return true;
    }
    // Not in the file as this process sees it; but the frames of a commit whose sync failed can
    // still lie at the end of the WAL, and the next start's recovery would take them up. The WAL
    // is checkpointed and emptied, so that they are gone for good before nothing is called
    // stored. A write that failed (the disk full, or refusing a write) wrote no whole commit: the
    // frames go in order and the commit's is the last.
    if (!m_server && !failedAtAWrite(failure) && !emptyWal())
        return unknown();
    m_outcome = Outcome::NotStored;
    if (error)
        *error = why;
    return false;
}

bool Connection::write(const std::function<bool(QSqlDatabase&, QSqlError&)>& work, QString* error,
                       bool journalHead)
{
    return write(work, error, journalHead ? Head::First : Head::None);
}

namespace {

// The server broke the transaction off so that another could go on (two stores waiting on each
// other's rows in a circle, or a serialization failure): it rolled back whole.
bool brokenOff(const QSqlError& e)
{
    const QString code = e.nativeErrorCode();
    return code == u"40P01" || code == u"40001";
}

// How often a store broken off is run again before its failure is told.
constexpr int kTries = 30;

} // namespace

bool Connection::write(const std::function<bool(QSqlDatabase&, QSqlError&)>& work, QString* error,
                       Head head)
{
    m_outcome = Outcome::NotStored;
    m_foundStored = false;
    m_retries = 0;
    const QString given = std::exchange(m_reuse, QString());
    m_storeId = given.isEmpty() ? newStoreId() : given;
    for (int attempt = 1;; ++attempt) {
        QString why;
        const Try t = tryWrite(work, &why, head, given);
        if (t == Try::Again && attempt < kTries) {
            ++m_retries;
            // Each of the two waits a moment of its own before it runs again.
            QThread::usleep(500 + QRandomGenerator::global()->bounded(1000u * unsigned(attempt)));
            continue;
        }
        if (error && t != Try::Done)
            *error = why;
        return t == Try::Done;
    }
}

Connection::Try Connection::tryWrite(const std::function<bool(QSqlDatabase&, QSqlError&)>& work,
                                     QString* error, Head head, const QString& given)
{
    m_outcome = Outcome::NotStored;
    if (!fileIsStillOurs(error))
        return Try::Failed;
    QSqlDatabase db = database();
    QSqlError e;
    if (m_server) {
        // A connection the server dropped (it was restarted) is opened once more before the
        // transaction begins: nothing has been done yet.
        if (!beginOnServer(head, e)) {
            const bool lost = dialect::connectionLost(e);
            QString why;
            if (lost && !open(&why)) {
                m_reopen = true;
                if (error)
                    *error = why + u" Tiada apa-apa yang disimpan."_s;
                return Try::Failed;
            }
            if (!lost || !beginOnServer(head, e = QSqlError())) {
                m_reopen = dialect::connectionLost(e);
                if (error)
                    *error = storeFailure(e);
                return brokenOff(e) ? Try::Again : Try::Failed;
            }
            db = database();
        }
    } else {
        // IMMEDIATE: the write lock is taken at the start, so that a store that reads first and
        // then writes cannot be refused as busy half-way, after another connection wrote between.
        QSqlQuery begin(db);
        if (!begin.exec(u"BEGIN IMMEDIATE"_s)) {
            m_reopen = sqliteCode(begin.lastError()) == 8;
            if (error)
                *error = storeFailure(begin.lastError());
            return Try::Failed;
        }
    }
    // A store given again: done already when its id is in the journal.
    if (!given.isEmpty()) {
        const auto found = storeIsIn(db, given);
        if (!found || *found) {
            db.rollback();
            if (!found) {
                if (error)
                    *error = unknownOutcome(u"perubahan"_s, m_server);
                m_outcome = Outcome::Unknown;
                m_reopen = true;
                return Try::Failed;
            }
            m_foundStored = true;
            m_outcome = Outcome::Stored;
            return Try::Done;
        }
    }
    journal::setStoreId(db, m_storeId);
    const bool worked = work(db, e);
    const bool wrote = journal::storeWroteEntry(db);
    const bool committed = worked && db.commit();
    journal::setStoreId(db, {});
    if (committed) {
        m_outcome = Outcome::Stored;
        return Try::Done;
    }
    if (!e.isValid())
        e = db.lastError();
    // Qt's driver gives a failed commit no code: SQLite's own, so that the failure is told for
    // what it is.
    if (!m_server && e.nativeErrorCode().isEmpty())
        if (const int code = lastSqliteError(db))
            e = QSqlError(e.driverText(), e.databaseText(), e.type(), QString::number(code));
    db.rollback();
    // The server broke it off and said so: rolled back whole, nothing of it stored.
    if (m_server && brokenOff(e)) {
        if (error)
            *error = storeFailure(e);
        return Try::Again;
    }
    // Reported failed, but perhaps in the database: looked up, never guessed.
    if (wrote && (worked || uncertain(e, m_server)))
        return settle(e, error) ? Try::Done : Try::Failed;
    m_reopen = m_server ? dialect::connectionLost(e) : sqliteCode(e) == 8; // SQLITE_READONLY
    if (error)
        *error = storeFailure(e);
    return Try::Failed;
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
