#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <optional>

// What differs between the two engines the store runs on, the SQLite file and a PostgreSQL
// server: the SQL both share is written once, with these pieces where they part.
namespace kelumbar::store::dialect {

// The connection is on a PostgreSQL server.
bool onServer(const QSqlDatabase& db);

// Whether the database has the table (on the server: one the connection's search path finds).
bool hasTable(const QSqlDatabase& db, const QString& name);

// A table of this counter's own (its selection: bil_air_aktif, pilihan_*) as SQL names it: on a
// server in the counter's schema, whatever the search path finds first; on SQLite, whose file
// is one counter's, the name as it is.
QString ownTable(const QSqlDatabase& db, const QString& table);

// " INDEXED BY <index>" on SQLite, whose planner is told which index serves; nothing on the
// server.
QString indexedBy(const QSqlDatabase& db, const QString& index);
// " FOR UPDATE" on the server: the rows read are this transaction's until it ends. Nothing on
// SQLite, whose writer holds the whole file.
QString forUpdate(const QSqlDatabase& db);
// " RETURNING turutan" on the server, which gives an added row's key only so.
QString returningKey(const QSqlDatabase& db);
// The key of the row the INSERT (with returningKey) just added.
qint64 insertedKey(QSqlQuery& q);

// The Malay text of a failure the server reported, by its SQLSTATE; no value for an error that
// is not the server's.
std::optional<QString> serverFailure(const QSqlError& error);
// The connection to the server was lost (the server stopped, the network went): the next
// store opens it again.
bool connectionLost(const QSqlError& error);

// The server's clock now, in local time: the time of the entries the transaction writes.
QDateTime serverTime(const QSqlDatabase& db);

} // namespace kelumbar::store::dialect
