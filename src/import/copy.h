#pragma once

#include <QString>

#include <functional>

// Reading an old Access (Jet) file of the water accounts into a new database of the program.
// Only the import helper links this: libmdb runs in that child process, never in the program.
namespace kelumbar::import {

// Rows copied so far, and rows in the four tables together.
using Progress = std::function<void(qint64 done, qint64 total)>;

// Copies every row of the four tables of the Access file at source, in the file's own row
// order, into a new database at target (which must not exist yet), in one transaction.
// The Access file is opened read-only. Empty when done, else a Malay message; on failure
// nothing is left at target.
QString copyAccessFile(const QString& source, const QString& target, const Progress& progress = {});

} // namespace kelumbar::import
