#include "failing_vfs.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <sqlite3.h>

namespace failing_vfs {

namespace {

std::mutex guard;
bool armed = false;
Plan plan;
int counts[3] = {0, 0, 0};
bool hasFired = false;

sqlite3_vfs* real = nullptr;
sqlite3_vfs wrapper;

struct File
{
    sqlite3_file base;
    sqlite3_file* real;
    bool counted; // a file of the database itself: the main file, its WAL or journal
};

sqlite3_file* realOf(sqlite3_file* f)
{
    return reinterpret_cast<File*>(f)->real;
}

// Whether this operation on this file fails now.
bool fails(sqlite3_file* f, Op op)
{
    if (!reinterpret_cast<File*>(f)->counted)
        return false;
    const std::lock_guard lock(guard);
    if (!armed)
        return false;
    if (hasFired && plan.sticky)
        return true;
    if (op != plan.op)
        return false;
    if (++counts[int(op)] == plan.nth) {
        hasFired = true;
        return true;
    }
    return false;
}

int failure(Op op)
{
    const std::lock_guard lock(guard);
    if (plan.error == Error::Full)
        return SQLITE_FULL;
    switch (op) {
    case Op::Write:
        return SQLITE_IOERR_WRITE;
    case Op::Sync:
        return SQLITE_IOERR_FSYNC;
    case Op::Truncate:
        return SQLITE_IOERR_TRUNCATE;
    }
    return SQLITE_IOERR;
}

int xClose(sqlite3_file* f)
{
    sqlite3_file* r = realOf(f);
    const int rc = r->pMethods ? r->pMethods->xClose(r) : SQLITE_OK;
    f->pMethods = nullptr;
    return rc;
}
int xRead(sqlite3_file* f, void* b, int n, sqlite3_int64 o)
{
    return realOf(f)->pMethods->xRead(realOf(f), b, n, o);
}
int xWrite(sqlite3_file* f, const void* b, int n, sqlite3_int64 o)
{
    if (fails(f, Op::Write))
        return failure(Op::Write);
    return realOf(f)->pMethods->xWrite(realOf(f), b, n, o);
}
int xTruncate(sqlite3_file* f, sqlite3_int64 size)
{
    if (fails(f, Op::Truncate))
        return failure(Op::Truncate);
    return realOf(f)->pMethods->xTruncate(realOf(f), size);
}
int xSync(sqlite3_file* f, int flags)
{
    if (fails(f, Op::Sync))
        return failure(Op::Sync);
    return realOf(f)->pMethods->xSync(realOf(f), flags);
}
int xFileSize(sqlite3_file* f, sqlite3_int64* s)
{
    return realOf(f)->pMethods->xFileSize(realOf(f), s);
}
int xLock(sqlite3_file* f, int l)
{
    return realOf(f)->pMethods->xLock(realOf(f), l);
}
int xUnlock(sqlite3_file* f, int l)
{
    return realOf(f)->pMethods->xUnlock(realOf(f), l);
}
int xCheckReservedLock(sqlite3_file* f, int* out)
{
    return realOf(f)->pMethods->xCheckReservedLock(realOf(f), out);
}
int xFileControl(sqlite3_file* f, int op, void* arg)
{
    return realOf(f)->pMethods->xFileControl(realOf(f), op, arg);
}
int xSectorSize(sqlite3_file* f)
{
    return realOf(f)->pMethods->xSectorSize(realOf(f));
}
int xDeviceCharacteristics(sqlite3_file* f)
{
    return realOf(f)->pMethods->xDeviceCharacteristics(realOf(f));
}
int xShmMap(sqlite3_file* f, int i, int sz, int extend, void volatile** p)
{
    return realOf(f)->pMethods->xShmMap(realOf(f), i, sz, extend, p);
}
int xShmLock(sqlite3_file* f, int offset, int n, int flags)
{
    return realOf(f)->pMethods->xShmLock(realOf(f), offset, n, flags);
}
void xShmBarrier(sqlite3_file* f)
{
    realOf(f)->pMethods->xShmBarrier(realOf(f));
}
int xShmUnmap(sqlite3_file* f, int deleteFlag)
{
    return realOf(f)->pMethods->xShmUnmap(realOf(f), deleteFlag);
}
int xFetch(sqlite3_file* f, sqlite3_int64 o, int n, void** p)
{
    return realOf(f)->pMethods->xFetch(realOf(f), o, n, p);
}
int xUnfetch(sqlite3_file* f, sqlite3_int64 o, void* p)
{
    return realOf(f)->pMethods->xUnfetch(realOf(f), o, p);
}

sqlite3_io_methods methods[4];

int xOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags)
{
    File* f = reinterpret_cast<File*>(file);
    f->real = reinterpret_cast<sqlite3_file*>(f + 1);
    f->counted = flags & (SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_WAL | SQLITE_OPEN_MAIN_JOURNAL);
    const int rc = real->xOpen(real, name, f->real, flags, outFlags);
    if (f->real->pMethods) {
        const int version = std::min(f->real->pMethods->iVersion, 3);
        file->pMethods = &methods[version];
    } else {
        file->pMethods = nullptr;
    }
    return rc;
}

} // namespace

void install()
{
    const std::lock_guard lock(guard);
    if (real)
        return;
    real = sqlite3_vfs_find(nullptr);
    wrapper = *real;
    wrapper.zName = "kelumbar-gagal";
    wrapper.szOsFile = int(sizeof(File)) + real->szOsFile;
    wrapper.pNext = nullptr;
    wrapper.xOpen = xOpen;
    for (int v = 1; v <= 3; ++v) {
        sqlite3_io_methods& m = methods[v];
        m = sqlite3_io_methods{};
        m.iVersion = v;
        m.xClose = xClose;
        m.xRead = xRead;
        m.xWrite = xWrite;
        m.xTruncate = xTruncate;
        m.xSync = xSync;
        m.xFileSize = xFileSize;
        m.xLock = xLock;
        m.xUnlock = xUnlock;
        m.xCheckReservedLock = xCheckReservedLock;
        m.xFileControl = xFileControl;
        m.xSectorSize = xSectorSize;
        m.xDeviceCharacteristics = xDeviceCharacteristics;
        if (v >= 2) {
            m.xShmMap = xShmMap;
            m.xShmLock = xShmLock;
            m.xShmBarrier = xShmBarrier;
            m.xShmUnmap = xShmUnmap;
        }
        if (v >= 3) {
            m.xFetch = xFetch;
            m.xUnfetch = xUnfetch;
        }
    }
    sqlite3_vfs_register(&wrapper, 1);
}

void arm(const Plan& p)
{
    const std::lock_guard lock(guard);
    plan = p;
    armed = true;
    hasFired = false;
    std::memset(counts, 0, sizeof counts);
}

void disarm()
{
    const std::lock_guard lock(guard);
    armed = false;
}

int seen(Op op)
{
    const std::lock_guard lock(guard);
    return counts[int(op)];
}

bool fired()
{
    const std::lock_guard lock(guard);
    return hasFired;
}

QString name(Op op)
{
    switch (op) {
    case Op::Write:
        return QStringLiteral("write");
    case Op::Sync:
        return QStringLiteral("sync");
    case Op::Truncate:
        return QStringLiteral("truncate");
    }
    return {};
}

} // namespace failing_vfs
