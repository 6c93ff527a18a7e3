#pragma once

#include "sandaran.h"

#include <QString>
#include <functional>
#include <optional>

// Backups of a database on a PostgreSQL server: dumps made by the server's own pg_dump from one
// snapshot, whose row counts and journal end are read in the same transaction; each dump is read
// back through pg_restore (dump_readback.h) and compared with them before it counts. A restore
// puts a dump into a new database (dump_restore.h), checks it, and swaps it in (dump_swap.h)
// while no counter is connected (dump_presence.h); the old database is kept aside under another
// name.
namespace kelumbar::backup::dump {

// The folder of the dumps of the server's database: "sandaran/<database>" in the program's data
// folder.
QString folderOf(const QString& location);

// The program of PostgreSQL's client (pg_dump, pg_restore) of the server's major version; empty
// and the Malay reason, naming the Debian package that brings it, when it is not installed.
QString tool(int major, const QString& name, QString* error);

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

} // namespace kelumbar::backup::dump
