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

    // Where a write on a server takes the journal's head row, which orders the stores of every
    // counter in one chain.
    enum class Head
    {
        // At BEGIN: the whole transaction follows every other store's (a write that reads what
        // another counter may be writing: the order of the accounts, a restore, the settings).
        First,
        // At the journal's write (journal::Writer), as late as it can be: what the transaction
        // does before it (the account's own row, its counter's totals) waits on no other counter.
        // What it reads of what other counters share it reads after taking the head
        // (journal::Writer::lockHead).
        AtJournal,
        // Not at all: a write of the counter's own tables (its selection).
        None,
    };

    // Runs work inside one transaction. On failure everything is rolled back and error
    // holds a Malay message; a file removed or replaced under the program is refused
    // rather than written into a file that no one will see again. On a server the transaction
    // takes the journal's head row where `head` says (first, unless told otherwise). Two stores
    // that took their rows in different orders and so waited on each other in a circle (the
    // server's deadlock, or its serialization failure) are not a failure to the clerk: the one
    // the server broke off is rolled back and its work run again, whole, with the same store id.
    // `journalHead` false: a write of the counter's own tables (its selection) takes no part.
    //
    // Every write carries an id of its own, written in the journal entries it appends. When a
    // write that appended an entry fails at its commit, or on a failure of the disk or the
    // connection, its outcome is not guessed: the connection is ended and opened again and the id
    // looked up. Found: the store is done and write() returns true (outcome() Stored). Not found:
    // nothing is stored (NotStored). Not readable: Unknown, and error says so.
    bool write(const std::function<bool(QSqlDatabase&, QSqlError&)>& work, QString* error,
               bool journalHead = true);
    bool write(const std::function<bool(QSqlDatabase&, QSqlError&)>& work, QString* error,
               Head head);
    // How many times the last write's work was run again after the server broke it off.
    int retries() const { return m_retries; }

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

    // The user logged in on this connection, by login name, and the names of their roles
    // (store/operations/rights.h): every journal entry its writes append names the user, and the
    // operations refuse what the roles do not allow. None set (empty): the entries name no user
    // and nothing is refused for want of a right.
    void setUser(const QString& name, const QStringList& roles)
    {
        m_user = name;
        m_roles = roles;
    }
    const QString& user() const { return m_user; }
    const QStringList& roles() const { return m_roles; }
    bool hasUser() const { return !m_user.isEmpty(); }

private:
    bool prepareSession(QSqlDatabase& db, const QString& counter, QSqlError& err) override;
    // After a failed commit: the connection ended and opened again, the store looked up.
    bool settle(const QSqlError& failure, QString* error);
    bool beginOnServer(Head head, QSqlError& err);
    // One try of a write: begun, the store id looked up when given, the work run and committed.
    enum class Try
    {
        Done,
        Failed,
        Again, // broken off by the server for waiting in a circle: nothing stored, run again
    };
    Try tryWrite(const std::function<bool(QSqlDatabase&, QSqlError&)>& work, QString* error,
                 Head head, const QString& given);

    bool m_hasHead = false; // the server's database has the journal's head row
    Outcome m_outcome = Outcome::NotStored;
    QString m_storeId, m_reuse;
    QString m_user;
    QStringList m_roles;
    bool m_foundStored = false;
    int m_retries = 0;
};

// Every store carries an id of its own (Connection::write gives it): each entry the store appends
// on that connection is written with it (simpanan), so that a store whose commit was reported
// failed can be looked up afterwards. Empty: the connection has no store under way.
void setStoreId(const QSqlDatabase& db, const QString& id);
QString storeIdOf(const QSqlDatabase& db);
// The user of the store under way on the connection (Connection::setUser), which the journal's
// writer names in each entry; empty: none.
void setStoreUser(const QSqlDatabase& db, const QString& user);
QString storeUserOf(const QSqlDatabase& db);
// The journal's writer wrote an entry with the id of the store under way.
void storeEntryWritten(const QSqlDatabase& db, const QString& id);
// Whether the store under way on the connection has appended an entry with its id.
bool storeWroteEntry(const QSqlDatabase& db);
} // namespace kelumbar::store
