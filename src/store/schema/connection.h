#pragma once

#include "store/engine/link.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>
#include <functional>

namespace kelumbar::store {

// The program's connection: a link (link.h) with the one write path of every store. Every cursor
// and every direct query of a window holds its own; the connection closes with the object.
class Connection : public Link
{
public:
    explicit Connection(QString path) : Link(std::move(path)) {}

    // Runs work inside one transaction. On failure everything is rolled back and error
    // holds a Malay message; a file removed or replaced under the program is refused
    // rather than written into a file that no one will see again. On a server the transaction
    // first takes the journal's head row, which every store takes first: stores of every
    // counter follow one another in one order, and none waits for another in a circle.
    // `journalHead` false: a write of the counter's own tables (its selection) takes no part.
    //
    // Every write carries an id of its own, written in the journal entries it appends. When a
    // write that appended an entry fails at its commit, or on a failure of the disk or the
    // connection, its outcome is not guessed: the connection is ended and opened again and the id
    // looked up. Found: the store is done and write() returns true (outcome() Stored). Not found:
    // nothing is stored (NotStored). Not readable: Unknown, and error says so.
    bool write(const std::function<bool(QSqlDatabase&, QSqlError&)>& work, QString* error,
               bool journalHead = true);

    enum class Outcome
    {
        Stored,
        NotStored,
        Unknown, // the store may or may not be in the database: it could not be read
    };
    // What the last write did.
    Outcome outcome() const { return m_outcome; }
    // The id of the last write.
    const QString& storeId() const { return m_storeId; }
    // The next write carries this id (an entry whose store's outcome was not known, stored
    // again): when a store with it is in the database already, that write does nothing and
    // returns true with foundStored().
    void reuseStoreId(const QString& id) { m_reuse = id; }
    // The last write found its id stored already and did nothing.
    bool foundStored() const { return m_foundStored; }

private:
    bool prepareSession(QSqlDatabase& db, const QString& counter, QSqlError& err) override;
    // After a failed commit: the connection ended and opened again, the store looked up.
    bool settle(const QSqlError& failure, QString* error);
    bool beginOnServer(bool journalHead, QSqlError& err);

    bool m_hasHead = false; // the server's database has the journal's head row
    Outcome m_outcome = Outcome::NotStored;
    QString m_storeId, m_reuse;
    bool m_foundStored = false;
};

// Every store carries an id of its own (Connection::write gives it): each entry the store appends
// on that connection is written with it (simpanan), so that a store whose commit was reported
// failed can be looked up afterwards. Empty: the connection has no store under way.
void setStoreId(const QSqlDatabase& db, const QString& id);
QString storeIdOf(const QSqlDatabase& db);
// The journal's writer wrote an entry with the id of the store under way.
void storeEntryWritten(const QSqlDatabase& db, const QString& id);
// Whether the store under way on the connection has appended an entry with its id.
bool storeWroteEntry(const QSqlDatabase& db);
} // namespace kelumbar::store
