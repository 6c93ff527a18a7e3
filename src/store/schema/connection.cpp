#include "store/schema/connection.h"

#include "store/engine/dialect.h"
#include "store/engine/server.h"
#include "store/engine/sqlite_handle.h"
#include "store/schema/pg_schema.h"
#include "store/schema/versions.h"

#include <QHash>
#include <QMutex>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QThread>
#include <QUuid>
#include <optional>

using namespace Qt::StringLiterals;

namespace kelumbar::store {

namespace {

struct StoreUnderWay
{
    QString id;
    bool written = false;
    QString user;
};

QMutex& storesGuard()
{
    static QMutex guard;
    return guard;
}

// By connection name: the stores under way.
QHash<QString, StoreUnderWay>& stores()
{
    static QHash<QString, StoreUnderWay> map;
    return map;
}

} // namespace

void setStoreId(const QSqlDatabase& db, const QString& id)
{
    const QMutexLocker lock(&storesGuard());
    if (id.isEmpty())
        stores().remove(db.connectionName());
    else
        stores().insert(db.connectionName(), {id, false, {}});
}

QString storeIdOf(const QSqlDatabase& db)
{
    const QMutexLocker lock(&storesGuard());
    return stores().value(db.connectionName()).id;
}

void setStoreUser(const QSqlDatabase& db, const QString& user)
{
    const QMutexLocker lock(&storesGuard());
    auto it = stores().find(db.connectionName());
    if (it != stores().end())
        it->user = user;
}

QString storeUserOf(const QSqlDatabase& db)
{
    const QMutexLocker lock(&storesGuard());
    return stores().value(db.connectionName()).user;
}

void storeEntryWritten(const QSqlDatabase& db, const QString& id)
{
    const QMutexLocker lock(&storesGuard());
    auto it = stores().find(db.connectionName());
    if (it != stores().end() && it->id == id)
        it->written = true;
}

bool storeWroteEntry(const QSqlDatabase& db)
{
    const QMutexLocker lock(&storesGuard());
    return stores().value(db.connectionName()).written;
}

bool Connection::prepareSession(QSqlDatabase& db, const QString& counter, QSqlError& err)
{
    return pg::prepareSession(db, counter, err, &m_hasHead);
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
    if (!hasStoreIds(db))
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

} // namespace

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
    setStoreId(db, m_storeId);
    setStoreUser(db, m_user);
    const bool worked = work(db, e);
    const bool wrote = storeWroteEntry(db);
    const bool committed = worked && db.commit();
    setStoreId(db, {});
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

} // namespace kelumbar::store
