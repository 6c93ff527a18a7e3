#pragma once

#include <QString>

// The writes, syncs and truncates of the files in one folder, counted and failed in the process
// itself: the C library's write, pwrite, fsync, fdatasync and ftruncate are taken over by the
// program that links this (its symbols exported, so that SQLite and Qt call them too). Once
// armed, the Nth of those calls on a file of the folder (the database, its -wal and -journal,
// the backups and their temporary copies, the folder itself when it is synced; not SQLite's
// -shm index, which is a map of memory) fails as its kind says; every other call goes through.
namespace faultcalls {

enum class Kind
{
    Io,    // that one call fails with EIO; the disk is sound again after it
    Full,  // ENOSPC from that call on, for every write and sync, until disarmed
    Short, // a write of that call writes half and says so, then the disk is full (as Full)
};
QString name(Kind kind);

// Counts from now; n = 0 counts without failing anything.
void arm(const QString& folder, int n, Kind kind);

struct Report
{
    int counted = 0;    // calls on the folder's files since armed
    bool fired = false; // the Nth came
    QString what;       // the call that failed: "fdatasync bil air.db-wal"
};
// Stops counting and failing; what happened since arm().
Report disarm();

// The same on a PostgreSQL server: the Nth statement a connection sends (libpq's PQexec and
// PQsendQuery, as the Qt driver sends every statement) finds its session ended by the server
// (pg_terminate_backend), before the statement, or once it has run and before its answer is read
// (a statement sent with PQexec only; one sent otherwise is ended before).
enum class ServerKind
{
    Before,
    After,
};
QString name(ServerKind kind);
void armServer(int n, ServerKind kind);
Report disarmServer();

} // namespace faultcalls
