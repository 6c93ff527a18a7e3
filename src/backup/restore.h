#pragma once

#include "sandaran.h"

#include <QString>

#include <optional>

namespace kelumbar::backup {

struct Restored
{
    Backup safety;     // the backup of the file as it was before
    Contents contents; // what the file put in place held
};

// Puts `file` (a backup, or a database picked from elsewhere, which is only read) in place of
// the database at path. First a backup of the current file is made; when it fails its checks
// nothing is restored. Then the file is copied beside the database as one snapshot, synced,
// checked like a backup and renamed over the database, whole; then the steps of the file's
// versions it needs are run (with a backup before the first). The program must hold no
// connection to the database meanwhile. No value and a Malay message on failure; `replaced`
// tells whether the file was put in place all the same (its later steps failed).
std::optional<Restored> restore(const QString& databasePath, const QString& file, QString* error = nullptr,
                                const Progress& progress = {}, bool* replaced = nullptr);

} // namespace kelumbar::backup
