#pragma once

#include "backup/restore.h"
#include "backup/sandaran.h"

#include <QString>
#include <optional>

// A file that SQLite finds damaged at start, and the backup put in its place. Nothing here ever
// writes into the damaged file: it is only read, and kept beside the database under a name of
// its own, as it was, for whoever wants to look into it.
namespace kelumbar::app {

// The newest backup of the database that passes its checks (backup::inspect: SQLite finds it
// whole, it is a database of the program, its triggers are its own and its journal's chain is
// whole); none when no backup does.
std::optional<backup::Backup> newestSoundBackup(const QString& databasePath);

// The receipts and notices the damaged file issued after the backup, as far as the damaged file
// lets them be read (read-only): with `readable` false when it does not, and then both empty.
struct IssuedAfter
{
    QList<store::resit::Lost> receipts;
    QList<store::notis::Lost> notices;
    bool readable = true;
};
IssuedAfter issuedAfter(const QString& databasePath, const QString& backupFile);

// The name the damaged file is kept under, beside the database: "bil air-rosak-20270104-161500.db".
QString damagedName(const QString& databasePath, const QDateTime& time);

// Puts `from` in place of the damaged database at path. The damaged file is given a second name
// (damagedName) and its WAL goes with it, so that its bytes are never written and the file put in
// place never reads them; then the backup is copied beside the database, synced, checked and
// renamed into place whole (the restore's own copy), the steps of its versions run (a backup
// before the first), and the receipts and notices `issued` are recorded in it as lost, naming the
// kept damaged file, with a "Pemulihan" entry, in one transaction. Empty when done (`keptAs`
// names the damaged file's new name), else the Malay reason: then the database is the damaged
// file as it was, unless `replaced` says the backup was put in place and a later part failed.
QString restoreOverDamaged(const QString& databasePath, const backup::Backup& from,
                           const IssuedAfter& issued, QString* keptAs,
                           const backup::Progress& progress = {}, bool* replaced = nullptr);

} // namespace kelumbar::app
