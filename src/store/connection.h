#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>
#include <functional>

namespace kelumbar::store {

// One named connection to the database: the SQLite file at a path, or the PostgreSQL server a
// location names (server.h). Every cursor and every direct query of a window holds its own;
// the connection closes with the object.
class Connection
{
public:
    explicit Connection(QString path);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Opens the file (or the server) for reading and writing; false with a Malay message on
    // failure.
    bool open(QString* error);
    // Lets go of the file; open() takes it up again.
    void close();
    bool isOpen() const;
    QSqlDatabase database() const;
    const QString& path() const { return m_path; }
    // Counts the openings: queries prepared on an earlier one must be prepared again.
    quint64 generation() const { return m_generation; }
    // Reading too follows the file at the path: when another file has been put there (the
    // database restored from a copy), the connection opens that one; on a server, a connection
    // the server dropped is opened again. True when it did.
    bool follow();

    // The connection is on a server.
    bool onServer() const { return m_server; }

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

private:
    // After a failed commit: the connection ended and opened again, the store looked up.
    bool settle(const QSqlError& failure, QString* error);
    // The file's WAL checkpointed and emptied, every reader of it let go first.
    bool emptyWal();
    // Whether the server's session of that process has ended (waiting a few seconds for it).
    bool sessionEnded(qint64 backend);
    bool fileIsStillOurs(QString* error);
    bool openOnServer(QString* error);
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

    QString m_path;
    QString m_name;
    QStringList m_retired; // the names of a server's connections that went
    quint64 m_inode = 0;
    quint64 m_generation = 0;
    // The file refused a write as read-only: the next write opens it again, so that it
    // succeeds once the file can be written.
    bool m_reopen = false;
    bool m_server = false;
    bool m_hasHead = false; // the server's database has the journal's head row
    Outcome m_outcome = Outcome::NotStored;
    QString m_storeId, m_reuse;
    bool m_foundStored = false;
    qint64 m_backend = 0; // the server's process of the connection
    int m_retries = 0;
};

// "Tidak dapat dipastikan sama ada <what> ini telah disimpan. Jangan masukkan semula; semak
// akaun ini selepas fail dapat dibaca." (on a server: once the server answers again).
QString unknownOutcome(const QString& what, bool onServer);

// The store's own refusal, a Malay text, as an error that storeFailure passes on as it is.
QSqlError refusal(const QString& text);

// Malay text for a failed store: why the database did not take it.
QString storeFailure(const QSqlError& error);

// The name under which SQLite reads a file without changing it or making any file beside it:
// as immutable when nothing lies beside it (no WAL, no rollback journal, so no store can be
// under way), else as it is. A connection opened on it needs QSQLITE_OPEN_URI.
QString readOnlyName(const QString& path);

// Sets the options every connection of the program uses (journal, durability, waiting).
bool configure(QSqlDatabase& db, QSqlError* error);

} // namespace kelumbar::store
