#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>

namespace kelumbar::store {

// One named link to a database: the SQLite file at a path, or the PostgreSQL server a location
// names (server.h). It knows the engines, not the program's tables: the write path above it
// (Connection) does. The link closes with the object.
class Link
{
public:
    explicit Link(QString path);
    virtual ~Link();
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;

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
    // database restored from a copy), the link opens that one; on a server, a connection the
    // server dropped is opened again. True when it did.
    bool follow();

    // The link is on a server.
    bool onServer() const { return m_server; }

protected:
    // A server's session made ready once it is connected, before anything else runs on it.
    virtual bool prepareSession(QSqlDatabase& db, const QString& counter, QSqlError& err);
    // False (with a Malay message) when the file was removed; opens again the file put at the
    // path, or a connection that refused writing or that the server dropped.
    bool fileIsStillOurs(QString* error);
    // The file's WAL checkpointed and emptied, every reader of it let go first.
    bool emptyWal();
    // Whether the server's session of that process has ended (waiting a few seconds for it).
    bool sessionEnded(qint64 backend);

    QString m_path;
    QString m_name;
    QStringList m_retired; // the names of a server's connections that went
    quint64 m_inode = 0;
    quint64 m_generation = 0;
    // The file refused a write as read-only: the next write opens it again, so that it
    // succeeds once the file can be written.
    bool m_reopen = false;
    bool m_server = false;
    qint64 m_backend = 0; // the server's process of the connection

private:
    bool openOnServer(QString* error);
};

// SQLite's primary result code of an error; -1 for an error that is no SQLite error.
int sqliteCode(const QSqlError& e);

// Syncs a file, when it is there (a file that is not there is no failure).
bool syncFile(const QString& path);

// "Tidak dapat dipastikan sama ada <what> ini telah disimpan. Jangan masukkan semula; semak
// akaun ini selepas fail dapat dibaca." (on a server: once the server answers again).
QString unknownOutcome(const QString& what, bool onServer);

// The store's own refusal, a Malay text, as an error that storeFailure passes on as it is.
QSqlError refusal(const QString& text);

// Malay text for a failed store: why the database did not take it.
QString storeFailure(const QSqlError& error);

// What the clerk is told of a store that failed for `reason` (storeFailure's text): that nothing
// was stored and the screen is unchanged; a store whose outcome is not known (unknownOutcome) is
// told as it is, never as not stored.
QString failureNotice(const QString& reason);

// The name under which SQLite reads a file without changing it or making any file beside it:
// as immutable when nothing lies beside it (no WAL, no rollback journal, so no store can be
// under way), else as it is. A connection opened on it needs QSQLITE_OPEN_URI.
QString readOnlyName(const QString& path);

// Sets the options every connection of the program uses (journal, durability, waiting).
bool configure(QSqlDatabase& db, QSqlError* error);

} // namespace kelumbar::store
