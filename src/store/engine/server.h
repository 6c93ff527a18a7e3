#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <optional>

// Where the data lives: the SQLite file of the program's data folder (with nothing to set up),
// or a PostgreSQL server that several counters share, as kelumbar.conf names it. A window is
// given a location as a text: a file path, or the location of a server registered here, which
// store::Connection opens through QtSql's QPSQL driver.
namespace kelumbar::store {

struct Server
{
    QString host; // a host name, or the folder of a Unix socket
    int port = 5432;
    QString name; // the database
    QString user;
    QString sslmode; // passed to libpq as it is; empty: libpq's own default
    QString counter; // this PC's counter ("kaunter"); the host name by default
    // Typed at start and kept in memory only; empty: libpq finds its own (its password file).
    QString password;
};

// What kelumbar.conf chooses. No server (and no error) without the file, or with jenis=sqlite.
struct Choice
{
    std::optional<Server> server;
    QString error; // Malay, naming the key: the file cannot serve
};

// ~/.config/kelumbar/kelumbar.conf: the program's XDG config folder.
QString confPath();
// Reads the group [pangkalan_data] of the INI file: jenis, hos, port, nama, pengguna, sslmode,
// kaunter.
Choice readConf(const QString& file = confPath());

// The location text of a server, registered in this process with its password, so that every
// connection of every window opens it; the password never appears in the text.
QString locationOf(const Server& server);
// Whether a location names a server, and which (with the password registered).
bool isServer(const QString& location);
std::optional<Server> serverAt(const QString& location);
// The same server with another database on it.
Server withDatabase(Server server, const QString& name);

// Opens `db` (a QPSQL connection not yet open) on the server: false with libpq's reason in
// `error`, and in `needsPassword` whether libpq asked for a password it was not given.
bool openServer(QSqlDatabase& db, const Server& server, QString* error,
                bool* needsPassword = nullptr);

// The text of a failure to reach the server, in Malay with libpq's own words.
QString serverFailure(const Server& server, const QString& libpqText);

// This connection's counter: the server's counter, empty on the SQLite file.
QString counterOf(const QSqlDatabase& db);
// The schema of a counter's own tables (its selection) on the server: "kaunter_" and the name when
// that fits in PostgreSQL's 63 bytes; else a beginning of the name and a hash of all of it, so that
// names sharing their first bytes have schemas of their own.
QString counterSchema(const QString& counter);

// This counter shown as connected to the server for as long as the program runs: a connection
// of its own holding the shared advisory lock every running counter holds, which a restore of
// the server's database must have alone.
class CounterPresence
{
public:
    explicit CounterPresence(QString location);
    ~CounterPresence();
    CounterPresence(const CounterPresence&) = delete;
    CounterPresence& operator=(const CounterPresence&) = delete;

    // Takes the lock (waiting while a restore has it); false with a Malay message.
    bool hold(QString* error);
    bool held() const { return m_held; }

    // For a restore, which must have the database alone: this program's presences on the
    // location let go of the lock, closing their connections; and take it again afterwards.
    static void letGo(const QString& location);
    static bool holdAgain(const QString& location, QString* error);
    // The server processes of this program's presences on the location, which a restore leaves
    // out of the counters it names.
    static QList<qint64> backends(const QString& location);

private:
    void close();

    QString m_location;
    QString m_name;
    bool m_held = false;
    qint64 m_backend = 0;
};

} // namespace kelumbar::store
