#pragma once

#include "sandaran.h"
#include "store/operations/notis.h"
#include "store/operations/resit.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// Backups of a database on a PostgreSQL server: dumps made by the server's own pg_dump from one
// snapshot, whose row counts and journal end are read in the same transaction; each dump is read
// back through pg_restore and compared with them before it counts. A restore puts a dump into a
// new database, checks it, and swaps it in while no counter is connected; the old database is
// kept aside under another name.
namespace kelumbar::backup::dump {

// The folder of the dumps of the server's database: "sandaran/<database>" in the program's data
// folder.
QString folderOf(const QString& location);

// The program of PostgreSQL's client (pg_dump, pg_restore) of the server's major version; empty
// and the Malay reason, naming the Debian package that brings it, when it is not installed.
QString tool(int major, const QString& name, QString* error);

// What the server's database holds as the connection sees it, in the caller's transaction when
// it has one: every table of every schema but the server's own ("schema.table" outside public),
// the last journal entry and its chain value, the schema's version.
std::optional<Contents> read(const QSqlDatabase& db, QString* error);

// What a dump holds, read back through pg_restore: the rows of each table, the journal's last
// entry and its chain value, the schema's version. No value and the Malay reason when it cannot
// be read whole.
std::optional<Contents> readBack(const QString& file, QString* error);

// The same for the list of the backups: read back once per dump as it lies (its size and time
// of change), then remembered for the program's run; a dump made by write() is known already.
std::optional<Contents> known(const QString& file, QString* error);

struct Hooks
{
    // For tests: once the snapshot's contents are read and before pg_dump runs; and with the dump
    // as written, before it is read back.
    std::function<void()> afterSnapshot;
    std::function<void(const QString& file)> afterWrite;
};

// Writes a dump of the server's database at `target` (which must not exist) through a temporary
// name beside it: pg_dump of the snapshot, synced, read back and compared with the snapshot's
// contents, then renamed into place. Those contents, or no value and the Malay reason; nothing is
// left at either name then.
std::optional<Contents> write(const QString& location, const QString& target, const Hooks& hooks,
                              const Progress& progress, QString* error);

// Copies a dump into another folder (a USB stick) under a free name, read back there. The path
// of the copy, or empty and the Malay reason.
QString copyTo(const QString& file, const QString& folder, QString* error);

// The counters connected to the server's database other than this program: their names, sorted.
// No value and the Malay reason when the server cannot tell.
std::optional<QStringList> othersConnected(const QString& location, QString* error);

// "Kaunter 2 dan Kaunter 3 masih menggunakan pangkalan data ini...": why no restore is made.
QString othersText(const QStringList& counters);

// A dump restored into a new database of the server, checked, ready to be swapped in.
struct Prepared
{
    QString location;  // of the database that is restored
    QString fresh;     // the new database's name
    QString aside;     // the name the old database takes
    Contents contents; // what the dump holds
    QList<store::resit::Lost> lost;
    QList<store::notis::Lost> lostNotices;
};

// Restores the dump into a new database next to the one at `location`, checks that it holds what
// the dump holds, and records there the receipts and notices of arrears issued after the dump
// as lost, with a "Pemulihan" entry. Refused while another counter is connected. No value and the
// Malay reason; the new database is dropped then.
std::optional<Prepared> prepare(const QString& location, const QString& file, QString* error,
                                const Progress& progress = {});

// Swaps the prepared database in: this program's own presence lets go of the counters' lock,
// the lock is taken alone, and from the maintenance database the old database is renamed aside
// and the new one into its name (the server refuses a rename while anyone is connected to it, so
// no counter connecting meanwhile is left on a database renamed under it). The presence takes the
// lock again on the database now in place. False and the Malay reason; the new database is
// dropped then and the old one stays in place.
bool swap(const Prepared& prepared, QString* error);

// Drops a prepared database that is not to be swapped in.
void discard(const Prepared& prepared);

} // namespace kelumbar::backup::dump
