#pragma once

#include <QString>

// Real failures of the disk under SQLite: a VFS over the default one, made the default of the
// process, that fails the Nth write, sync or truncate of a database's own files (the database,
// its WAL and its rollback journal) from the moment it is armed. A failed sync does not reach the
// disk's sync at all, so that what was written stays in the system's cache, as after a failing
// disk: the next start of the file may find it there.
namespace failing_vfs {

enum class Op
{
    Write,
    Sync,
    Truncate,
};

enum class Error
{
    Io,   // SQLITE_IOERR_WRITE, _FSYNC or _TRUNCATE
    Full, // SQLITE_FULL
};

struct Plan
{
    Op op = Op::Sync;
    int nth = 1; // the first of them counted from arm() is 1
    Error error = Error::Io;
    bool sticky = false; // every write, sync and truncate after it fails too: the disk is gone
};

// Makes the VFS the default of the process (once); connections opened after it use it.
void install();
void arm(const Plan& plan);
void disarm();
// How many of op were seen since arm(), and whether the plan's failure happened.
int seen(Op op);
bool fired();
QString name(Op op);

} // namespace failing_vfs
