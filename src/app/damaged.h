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

// Puts `from` in place of the damaged database at path through the restore's own path
// (backup::restoreOverDamaged): the damaged file kept as it was beside it (`keptAs`), the
// numbers `issued` recorded as lost in the file before it is put in place. Empty when done,
// else the Malay reason: then the database is the damaged file as it was, unless `replaced`
// says the backup was put in place and a later part failed.
QString restoreOverDamaged(const QString& databasePath, const backup::Backup& from,
                           const IssuedAfter& issued, QString* keptAs,
                           const backup::Progress& progress = {}, bool* replaced = nullptr);

} // namespace kelumbar::app
