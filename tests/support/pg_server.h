#pragma once

#include "store/engine/server.h"

#include <QString>
#include <QStringList>

// A PostgreSQL server of the tests' own: initdb into a temporary folder, listening on a Unix
// socket in that folder only (no TCP port), run as an unprivileged user when the tests run as
// root (PostgreSQL refuses to run as root), and stopped when the test program ends, however it
// ends. One server per test program; a fresh database per test.
class PgServer
{
public:
    // The server of this test program, started at the first call; nullptr (and whyNot()) when it
    // cannot be started here.
    static PgServer* shared();
    static QString whyNot();
    // Whether a server must run (CI sets KELUMBAR_REQUIRE_POSTGRESQL): a test that cannot have
    // one fails instead of skipping.
    static bool required();

    // The server's superuser, for the tests' own connections.
    static QString superuser() { return QStringLiteral("uji"); }
    // A role that must give a password (scram-sha-256): "berkata" with the password "laluan".
    static QString passwordUser() { return QStringLiteral("berkata"); }
    static QString password() { return QStringLiteral("laluan"); }

    QString socketFolder() const { return m_folder; }
    int majorVersion() const { return m_major; }
    QString binFolder() const { return m_bin; }

    // The server as kelumbar.conf would name it, on database `name`, for the counter given.
    kelumbar::store::Server server(const QString& name,
                                   const QString& counter = QStringLiteral("Kaunter 1"),
                                   const QString& user = superuser()) const;
    // A new database: empty (no table of the program), or made from a template holding the
    // program's schema at the latest version with the first start's values (password "rahsia"
    // stored plain, as the tests' files hold it). Its name; empty on failure.
    QString newDatabase(bool withSchema);
    void dropDatabase(const QString& name);

    // Runs SQL as the superuser on the database; false with the server's reason.
    bool sql(const QString& database, const QString& statement, QString* error = nullptr) const;

    // Stops the server (fast shutdown) and starts it again, for the tests of a server that
    // goes away under a window.
    bool stop();
    bool start(QString* error = nullptr);

private:
    PgServer() = default;
    bool setUp(QString* error);

    QString m_folder, m_data, m_bin;
    int m_major = 0;
    long m_pid = 0;
    unsigned m_uid = 0, m_gid = 0;
    bool m_dropPrivileges = false;
    int m_next = 0;
    bool m_template = false;
};

// In a test function: `var` is the test program's server; without one the test skips with the
// reason, or fails where a server is required (CI).
#define KELUMBAR_SERVER_OR_SKIP(var)                                                               \
    do {                                                                                           \
        (var) = PgServer::shared();                                                                \
        if (!(var)) {                                                                              \
            if (PgServer::required())                                                              \
                QFAIL(qPrintable(PgServer::whyNot()));                                             \
            QSKIP(qPrintable(PgServer::whyNot()));                                                 \
        }                                                                                          \
    } while (false)
