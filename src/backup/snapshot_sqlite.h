#pragma once

#include "snapshot.h"

#include <QHashFunctions>
#include <QString>
#include <vector>

struct sqlite3;

// The part of taking a snapshot that goes through SQLite's own C functions: the file's bytes read
// through the connection's open file, the online backup, the journal mode of a copy.
namespace kelumbar::backup::snapshot {

// A hash of a piece of a copy, to find a byte that differs from what was read: not one to
// withstand a forger, who could as well write a whole file.
inline size_t hashOf(const char* data, qint64 n)
{
    constexpr size_t kSeed = size_t(0x9e3779b97f4a7c15ull);
    return qHashBits(data, size_t(n), kSeed);
}

// Writes the `length` bytes of the database open on `h`, read through its own open file in its
// read transaction, to `fd`, hashing each piece of kPiece bytes into `pieces`.
bool copyFile(sqlite3* h, int fd, qint64 length, const QString& target, const Progress& progress,
              std::vector<size_t>* pieces, QString* error);

// The copy page by page through SQLite's online backup into the file at `target`.
bool copyPages(sqlite3* from, const QString& target, const Progress& progress, QString* error);

// Puts the copy at `file` in the rollback-journal form.
bool rollbackForm(const QString& file, QString* error);

} // namespace kelumbar::backup::snapshot
