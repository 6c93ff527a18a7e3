#pragma once

#include <QMap>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>

// The database on a PostgreSQL server: the same tables, columns and names as the SQLite file
// (every name quoted, texts compared byte by byte as SQLite compares them), its triggers as
// PL/pgSQL functions. A server's database is made whole at the version of the lost notice numbers
// (baseline()); the steps after it run on both engines. Its version is kept in versi_skema. Each
// counter's selection lives in a schema of its own, ahead of the shared one on the counter's
// search path.
namespace kelumbar::store::pg {

// The four tables of the old file, with their hidden keys.
QStringList tableStatements();
// Everything the steps up to the lost notice numbers give a file, on a database holding the four
// tables: the journal, settings, receipts, kept order, runs and totals, bank payments, and the
// triggers that keep the journal and the receipts append-only (TRUNCATE refused too).
bool baseline(QSqlDatabase& db, QSqlError& err);

// The step of several counters on the server: the journal's counter column, its head row (with
// the trigger that lets an entry in only as the next after it), the receipt counter of each year.
bool addCounters(QSqlDatabase& db, QSqlError& err);

// The version of the database (0 when it has no versi_skema); -1 and err on failure.
int version(const QSqlDatabase& db, QSqlError* err);
bool setVersion(QSqlDatabase& db, int version, QSqlError& err);

// The step of the counters' own rows on a server: the accounts' totals a row of each counter and
// block, and the notice numbers' counter of each kind and year, standing on the highest issued or
// lost.
bool addCounterRows(QSqlDatabase& db, QSqlError& err);
// The statement that sets the notice counters from the notices and the numbers lost.
QString noticeCountersFromRows();
// The step of the users on a server: the table pengguna (its name unique whatever its letter
// case) and the journal's column of the user; the counters' roles get on the table the rights
// they have on the password. (The step brings the password over as "pentadbir" on either engine.)
bool addUsers(QSqlDatabase& db, QSqlError& err);

// Sets up a connection just opened: the counter's own schema on its search path (made, with
// its selection's tables, when the database has the program's tables and the counter has none
// yet). `head`: whether the database has the journal's head row.
bool prepareSession(QSqlDatabase& db, const QString& counter, QSqlError& err, bool* head);

// The counter's own tables, made from the shared ones when missing: the selection and its
// summary.
QStringList counterTables();

// The program's triggers on the database (name and the SQL of its function), for the check
// that nothing was added, taken away or changed.
QMap<QString, QString> triggersIn(const QSqlDatabase& db);

// The program's own triggers of a database of this version (their names, with the text
// triggersIn gives them).
QMap<QString, QString> expectedTriggers(int version);

// The names of the SQL functions the triggers call.
QStringList functionNames();

} // namespace kelumbar::store::pg
