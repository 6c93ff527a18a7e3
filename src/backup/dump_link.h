#pragma once

#include "store/engine/server.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

// What the dump's files share of the server: a connection of their own to one of its
// databases, the environment and the words of its client programs, its statements on whole
// databases. Only the files of the server's backups include this.
namespace kelumbar::backup::dump {

constexpr int kLockWait = 5000; // ms pg_restore and pg_dump may wait for a lock

// A path as the clerk reads it.
QString shown(const QString& path);

// A name quoted as an identifier of the server's SQL.
QString quotedName(const QString& name);

// The server's own words of an error, on one line.
QString serverText(const QSqlError& e);

// A connection of its own to a database of the server, closed with the object.
class Link
{
public:
    explicit Link(store::Server server);
    ~Link();
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;

    bool open(QString* error);
    // Closes the connection; the name goes with the object, once no copy of it is left.
    void close();
    QSqlDatabase database() const { return QSqlDatabase::database(m_name, false); }
    const store::Server& server() const { return m_server; }

private:
    store::Server m_server;
    QString m_name;
};

// The environment of pg_dump and pg_restore: the server named in PG* variables, the password
// among them; never on their command line, which every user of the machine can read.
QProcessEnvironment environmentOf(const store::Server& s);

// The last lines pg_dump or pg_restore wrote on their error output, for the clerk.
QString toolSaid(QProcess& p);

// The server's major version; 0 and the Malay reason when it cannot be read.
int majorOf(const QSqlDatabase& db, QString* error);

// A connection to the server's maintenance database, from which databases are made and renamed.
bool openMaintenance(Link& link, QString* error);

// Runs one statement; false with the server's error.
bool exec(const QSqlDatabase& db, const QString& sql, QSqlError* err);

// Drops a database of the server, from its maintenance database, if it is there.
void dropDatabase(const store::Server& server, const QString& name);

// The server's refusal of a statement on databases, in Malay with its own words.
QString refusal(const QSqlError& e, const store::Server& s, const QString& what);

} // namespace kelumbar::backup::dump
