#pragma once

#include <QString>

#include <functional>

// The program's side of an import: runs the helper kelumbar-import as a child process
// within time limits and puts the new database in place only when all went well.
namespace kelumbar::import {

struct RunOptions
{
    // The helper to run; empty: the one beside the program, else the one the build made.
    QString helper;
    // The helper is ended when it has said nothing for this long...
    int quietLimitMs = 30'000;
    // ...and in any case after this long.
    int limitMs = 600'000;
};

// Rows copied so far and rows in all, as the helper reports them.
using Progress = std::function<void(qint64 done, qint64 total)>;

QString helperPath();

// Imports the Access file at source into a new database at target. The database is written
// to a temporary file beside target, checked, and renamed to target only after the whole
// import succeeded. Empty when done, else a Malay message; a failure leaves neither target
// nor the temporary file behind, and the Access file is never changed.
QString importAccess(const QString& source, const QString& target, const RunOptions& options = {},
                     const Progress& progress = {});

// The temporary file that importAccess writes before the rename.
QString temporaryPath(const QString& target);

} // namespace kelumbar::import
