#include "pg_server.h"

#include "store/schema/connection.h"
#include "store/steps/database.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QUuid>
#include <QVariant>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

PgServer* g_server = nullptr;
QString g_why;
// Set at the first try, whatever its outcome, so that a failed set-up is not repeated for each
// test; g_why keeps the reason.
bool g_tried = false;

// The argument list for execv, ended by a null pointer. The pointers are taken only when bytes is
// complete, and stay good as long as bytes is left unchanged.
struct Argv
{
    explicit Argv(const QStringList& args)
    {
        for (const QString& a : args)
            bytes.push_back(QFile::encodeName(a));
        for (QByteArray& b : bytes)
            pointers.push_back(b.data());
        pointers.push_back(nullptr);
    }
    std::vector<QByteArray> bytes;
    std::vector<char*> pointers;
};

// Starts a program as the server's user, its output into `log`; the child gets SIGQUIT when this
// process ends, so that no server outlives its test. Its process id, or -1.
pid_t spawn(const QStringList& args, const QString& log, const QString& folder, bool drop,
            uid_t uid, gid_t gid)
{
    const Argv argv(args);
    const QByteArray logName = QFile::encodeName(log), dir = QFile::encodeName(folder);
    const pid_t pid = ::fork();
    if (pid != 0)
        return pid;
    // The child: only calls that are safe after fork, then exec.
    if (drop && (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0))
        ::_exit(126);
    ::prctl(PR_SET_PDEATHSIG, SIGQUIT);
    if (::chdir(dir.constData()) != 0)
        ::_exit(126);
    const int fd = ::open(logName.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::dup2(fd, 1);
        ::dup2(fd, 2);
    }
    const int null = ::open("/dev/null", O_RDONLY);
    if (null >= 0)
        ::dup2(null, 0);
    ::execv(argv.pointers[0], argv.pointers.data());
    ::_exit(127);
}

// The exit code of a child, or -1 when a signal ended it. An interrupted wait is taken up again.
int waitFor(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The last 600 bytes of a log, enough for an error message; empty when it cannot be read.
QString tail(const QString& log)
{
    QFile f(log);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray all = f.readAll();
    return QString::fromUtf8(all.right(600)).trimmed();
}

QString findBin(int* major)
{
    const QByteArray given = qgetenv("KELUMBAR_PG_BINDIR");
    QStringList candidates;
    if (!given.isEmpty())
        candidates << QString::fromLocal8Bit(given);
    QDir lib(u"/usr/lib/postgresql"_s);
    QStringList versions = lib.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    std::sort(versions.begin(), versions.end(),
              [](const QString& a, const QString& b) { return a.toInt() > b.toInt(); });
    for (const QString& v : versions)
        candidates << lib.filePath(v + u"/bin"_s);
    for (const QString& c : std::as_const(candidates)) {
        if (QFile::exists(c + u"/initdb"_s) && QFile::exists(c + u"/postgres"_s)) {
            *major = QDir(c).absolutePath().section(u'/', -2, -2).toInt();
            return c;
        }
    }
    return {};
}

void stopAtExit()
{
    if (!g_server)
        return;
    g_server->stop();
    // KELUMBAR_PG_KEEP keeps the folder, with the server's log, for a look after a failure.
    if (!qEnvironmentVariableIsSet("KELUMBAR_PG_KEEP"))
        QDir(g_server->socketFolder()).removeRecursively();
}

// Hands f a connection that is set up but not yet open; f opens it and returns a plain result.
// Remove is declared before db, so it is destroyed after it: Qt wants no handle left when a
// connection is removed.
template <typename F> auto withConnection(const QString& folder, const QString& database, F&& f)
{
    const QString name = u"pgserver-"_s + QUuid::createUuid().toString();
    struct Remove
    {
        QString name;
        ~Remove() { QSqlDatabase::removeDatabase(name); }
    } remove{name};
    QSqlDatabase db = QSqlDatabase::addDatabase(u"QPSQL"_s, name);
    db.setHostName(folder);
    db.setDatabaseName(database);
    db.setUserName(PgServer::superuser());
    db.setConnectOptions(u"connect_timeout=5"_s);
    auto result = f(db);
    db.close();
    return result;
}

} // namespace

PgServer* PgServer::shared()
{
    if (g_tried)
        return g_server;
    g_tried = true;
    auto* s = new PgServer;
    if (!s->setUp(&g_why)) {
        // An early failure has no folder yet. A late one may leave a server running, which must
        // end before its folder is removed.
        if (!s->m_folder.isEmpty()) {
            s->stop();
            QDir(s->m_folder).removeRecursively();
        }
        delete s;
        return nullptr;
    }
    g_server = s;
    std::atexit(stopAtExit);
    // What the program keeps in its data folder for a server's database (its dumps) goes into the
    // server's own folder, gone with it: never the user's, never another run's.
    const QString home = s->m_folder + u"/data-home"_s;
    if (QDir().mkpath(home))
        qputenv("XDG_DATA_HOME", QFile::encodeName(home));
    return g_server;
}

QString PgServer::whyNot()
{
    return g_why;
}

bool PgServer::required()
{
    // Being set is what counts, even to 0 or to nothing.
    return qEnvironmentVariableIsSet("KELUMBAR_REQUIRE_POSTGRESQL");
}

bool PgServer::setUp(QString* error)
{
    m_bin = findBin(&m_major);
    if (m_bin.isEmpty()) {
        *error =
            u"PostgreSQL tidak dipasang (tiada initdb dan postgres di /usr/lib/postgresql/*/bin)."_s;
        return false;
    }
    if (!QSqlDatabase::isDriverAvailable(u"QPSQL"_s)) {
        *error = u"Pemacu QPSQL Qt (libqt6sql6-psql) tidak dipasang."_s;
        return false;
    }
    QByteArray folder = "/tmp/kelumbar-pg-XXXXXX";
    if (!::mkdtemp(folder.data())) {
        *error = u"Folder sementara pelayan tidak dapat dicipta."_s;
        return false;
    }
    m_folder = QString::fromLocal8Bit(folder);
    m_data = m_folder + u"/data"_s;
    if (::geteuid() == 0) {
        // PostgreSQL refuses to run as root: as nobody, in a folder that is nobody's.
        const passwd* pw = ::getpwnam("nobody");
        if (!pw) {
            *error = u"Pengguna \"nobody\" tiada untuk menjalankan pelayan."_s;
            return false;
        }
        m_uid = pw->pw_uid;
        m_gid = pw->pw_gid;
        m_dropPrivileges = true;
        if (::chown(folder.constData(), m_uid, m_gid) != 0) {
            *error = u"Folder pelayan tidak dapat diberi kepada nobody."_s;
            return false;
        }
    }
    ::chmod(folder.constData(), 0700);
    const QString log = m_folder + u"/initdb.log"_s;
    const pid_t init =
        spawn({m_bin + u"/initdb"_s, u"-D"_s, m_data, u"-U"_s, superuser(), u"--auth=trust"_s,
               u"-E"_s, u"UTF8"_s, u"--locale=C"_s, u"--no-sync"_s, u"--no-instructions"_s},
              log, m_folder, m_dropPrivileges, m_uid, m_gid);
    if (init < 0 || waitFor(init) != 0) {
        *error = u"initdb gagal: %1"_s.arg(tail(log));
        return false;
    }
    // The superuser of the tests without a password; every other role with its password.
    QFile hba(m_data + u"/pg_hba.conf"_s);
    if (!hba.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        hba.write("local all uji trust\nlocal all all scram-sha-256\n") < 0) {
        *error = u"pg_hba.conf tidak dapat ditulis."_s;
        return false;
    }
    hba.close();
    if (!start(error))
        return false;
    return sql(u"postgres"_s,
               u"CREATE ROLE %1 LOGIN PASSWORD '%2'"_s.arg(passwordUser(), password()), error);
}

bool PgServer::start(QString* error)
{
    const QString log = m_folder + u"/postgres.log"_s;
    // Durability is not what the tests are about: no fsync, so that they stay fast.
    m_pid = spawn({m_bin + u"/postgres"_s, u"-D"_s, m_data, u"-k"_s, m_folder, u"-c"_s,
                   u"listen_addresses="_s, u"-c"_s, u"fsync=off"_s, u"-c"_s,
                   u"synchronous_commit=off"_s, u"-c"_s, u"full_page_writes=off"_s, u"-c"_s,
                   u"shared_buffers=16MB"_s, u"-c"_s, u"max_connections=80"_s},
                  log, m_folder, m_dropPrivileges, m_uid, m_gid);
    if (m_pid <= 0) {
        if (error)
            *error = u"postgres tidak dapat dimulakan."_s;
        return false;
    }
    for (int i = 0; i < 400; ++i) {
        int status = 0;
        if (::waitpid(pid_t(m_pid), &status, WNOHANG) == pid_t(m_pid)) {
            m_pid = 0;
            if (error)
                *error = u"postgres berhenti semasa dimulakan: %1"_s.arg(tail(log));
            return false;
        }
        if (QFile::exists(m_folder + u"/.s.PGSQL.5432"_s) &&
            withConnection(m_folder, u"postgres"_s, [](QSqlDatabase& db) { return db.open(); }))
            return true;
        QThread::msleep(25);
    }
    if (error)
        *error = u"postgres tidak bersedia dalam 10 saat: %1"_s.arg(tail(log));
    return false;
}

bool PgServer::stop()
{
    if (m_pid <= 0)
        return true;
    ::kill(pid_t(m_pid), SIGINT); // a fast shutdown: sessions ended, no wait for clients
    // Waits until the server is gone, so that start() can use the same data folder straight after.
    waitFor(pid_t(m_pid));
    m_pid = 0;
    return true;
}

kelumbar::store::Server PgServer::server(const QString& name, const QString& counter,
                                         const QString& user) const
{
    kelumbar::store::Server s;
    s.host = m_folder;
    s.port = 5432;
    s.name = name;
    s.user = user;
    s.counter = counter;
    if (user == passwordUser())
        s.password = password();
    return s;
}

// Each call has its own connection and opens no transaction, which CREATE DATABASE and DROP
// DATABASE would refuse.
bool PgServer::sql(const QString& database, const QString& statement, QString* error) const
{
    return withConnection(m_folder, database, [&](QSqlDatabase& db) {
        if (!db.open()) {
            if (error)
                *error = db.lastError().text();
            return false;
        }
        QSqlQuery q(db);
        if (!q.exec(statement)) {
            if (error)
                *error = q.lastError().text();
            return false;
        }
        return true;
    });
}

QString PgServer::newDatabase(bool withSchema)
{
    if (withSchema && !m_template) {
        QString error;
        if (!sql(u"postgres"_s, u"CREATE DATABASE kelumbar_templat"_s, &error)) {
            qWarning("PgServer: %s", qPrintable(error));
            return {};
        }
        const QString location = kelumbar::store::locationOf(server(u"kelumbar_templat"_s));
        kelumbar::store::FirstValues first;
        if (!kelumbar::store::createDatabase(location, u"rahsia"_s, &error, first)) {
            qWarning("PgServer: %s", qPrintable(error));
            return {};
        }
        {
            // The first counter's own tables, made at its first connection, are in the template
            // too.
            kelumbar::store::Connection c(location);
            c.open(nullptr);
        }
        m_template = true;
    }
    const QString name = u"uji_%1"_s.arg(++m_next);
    QString error;
    if (!sql(u"postgres"_s,
             withSchema ? u"CREATE DATABASE %1 TEMPLATE kelumbar_templat"_s.arg(name)
                        : u"CREATE DATABASE %1"_s.arg(name),
             &error)) {
        qWarning("PgServer: %s", qPrintable(error));
        return {};
    }
    return name;
}

void PgServer::dropDatabase(const QString& name)
{
    // FORCE ends the sessions a test left open, which would otherwise block the drop. It is sent
    // from postgres because a session cannot drop its own database.
    sql(u"postgres"_s, u"DROP DATABASE IF EXISTS %1 WITH (FORCE)"_s.arg(name));
}
