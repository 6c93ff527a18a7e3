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

    // Runs work inside one transaction. On failure everything is rolled back and error
    // holds a Malay message; a file removed or replaced under the program is refused
    // rather than written into a file that no one will see again. On a server the transaction
    // first takes the journal's head row, which every store takes first: stores of every
    // counter follow one another in one order, and none waits for another in a circle.
    // `journalHead` false: a write of the counter's own tables (its selection) takes no part.
    bool write(const std::function<bool(QSqlDatabase&, QSqlError&)>& work, QString* error,
               bool journalHead = true);

private:
    bool fileIsStillOurs(QString* error);
    bool openOnServer(QString* error);
    bool beginOnServer(bool journalHead, QSqlError& err);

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
};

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
