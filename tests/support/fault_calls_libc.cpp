// The C library's calls that write, sync or truncate a file, taken over for the fault sweep
// (fault_calls.h). No header that declares them (unistd.h) is included here, so that these
// definitions are the only ones the compiler sees.
#include <dlfcn.h>
#include <errno.h>
#include <pthread.h>
#include <stdio.h>
#include <string.h>
#include <sys/types.h>

extern "C" {

ssize_t readlink(const char* path, char* buf, size_t size);

enum
{
    KIND_IO = 0,
    KIND_FULL = 1,
    KIND_SHORT = 2
};

static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
static int armed;
static int at; // the call that fails, from 1; 0: none
static int kind;
static int counted;
static int fired;
static int full; // the disk is full: every write and sync fails with ENOSPC
static char folder[4096];
static size_t folderLength;
static char what[4200];

void kelumbar_faults_arm(const char* dir, int n, int k)
{
    pthread_mutex_lock(&lock);
    snprintf(folder, sizeof folder, "%s", dir);
    folderLength = strlen(folder);
    at = n;
    kind = k;
    counted = 0;
    fired = 0;
    full = 0;
    what[0] = 0;
    armed = 1;
    pthread_mutex_unlock(&lock);
}

int kelumbar_faults_disarm(int* firedOut, char* whatOut, size_t whatSize)
{
    pthread_mutex_lock(&lock);
    armed = 0;
    full = 0;
    *firedOut = fired;
    snprintf(whatOut, whatSize, "%s", what);
    const int n = counted;
    pthread_mutex_unlock(&lock);
    return n;
}

enum Decision
{
    PASS,
    FAIL_EIO,
    FAIL_ENOSPC,
    HALF
};

// Whether the descriptor is one of the folder's files (or the folder), not an -shm index.
static int ours(int fd, char* path, size_t size)
{
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, path, size - 1);
    if (n <= 0)
        return 0;
    path[n] = 0;
    if (strncmp(path, folder, folderLength) != 0 ||
        (path[folderLength] != 0 && path[folderLength] != '/'))
        return 0;
    return !(n > 4 && strcmp(path + n - 4, "-shm") == 0);
}

static enum Decision decide(int fd, const char* call, int isWrite)
{
    if (!__atomic_load_n(&armed, __ATOMIC_ACQUIRE))
        return PASS;
    char path[4096];
    pthread_mutex_lock(&lock);
    enum Decision d = PASS;
    if (armed && ours(fd, path, sizeof path)) {
        ++counted;
        if (full) {
            d = FAIL_ENOSPC;
        } else if (at > 0 && counted == at) {
            fired = 1;
            // The file as named in the folder; the folder itself as "."
            const char* inside = path[folderLength] ? path + folderLength + 1 : ".";
            snprintf(what, sizeof what, "%s %s", call, inside);
            if (kind == KIND_IO) {
                d = FAIL_EIO;
            } else {
                full = 1;
                d = kind == KIND_SHORT && isWrite ? HALF : FAIL_ENOSPC;
            }
        }
    }
    pthread_mutex_unlock(&lock);
    return d;
}

#define REAL(name, type)                                                                           \
    static type real = 0;                                                                          \
    if (!real)                                                                                     \
    real = (type)dlsym(RTLD_NEXT, name)

typedef ssize_t (*write_t)(int, const void*, size_t);
typedef ssize_t (*pwrite_t)(int, const void*, size_t, long);
typedef int (*sync_t)(int);
typedef int (*truncate_t)(int, long);

static ssize_t failed(enum Decision d)
{
    errno = d == FAIL_EIO ? EIO : ENOSPC;
    return -1;
}

ssize_t write(int fd, const void* buf, size_t count)
{
    REAL("write", write_t);
    const enum Decision d = decide(fd, "write", 1);
    if (d == HALF && count > 1)
        return real(fd, buf, count / 2);
    if (d != PASS)
        return failed(d == HALF ? FAIL_ENOSPC : d);
    return real(fd, buf, count);
}

static ssize_t anyPwrite(pwrite_t real, int fd, const void* buf, size_t count, long offset)
{
    const enum Decision d = decide(fd, "pwrite", 1);
    if (d == HALF && count > 1)
        return real(fd, buf, count / 2, offset);
    if (d != PASS)
        return failed(d == HALF ? FAIL_ENOSPC : d);
    return real(fd, buf, count, offset);
}

ssize_t pwrite(int fd, const void* buf, size_t count, long offset)
{
    REAL("pwrite", pwrite_t);
    return anyPwrite(real, fd, buf, count, offset);
}

ssize_t pwrite64(int fd, const void* buf, size_t count, long offset)
{
    REAL("pwrite64", pwrite_t);
    return anyPwrite(real, fd, buf, count, offset);
}

static int anySync(sync_t real, const char* call, int fd)
{
    const enum Decision d = decide(fd, call, 0);
    if (d != PASS)
        return (int)failed(d == HALF ? FAIL_ENOSPC : d);
    return real(fd);
}

int fsync(int fd)
{
    REAL("fsync", sync_t);
    return anySync(real, "fsync", fd);
}

int fdatasync(int fd)
{
    REAL("fdatasync", sync_t);
    return anySync(real, "fdatasync", fd);
}

static int anyTruncate(truncate_t real, int fd, long length)
{
    const enum Decision d = decide(fd, "ftruncate", 0);
    if (d != PASS)
        return (int)failed(d == FAIL_EIO ? FAIL_EIO : FAIL_ENOSPC);
    return real(fd, length);
}

int ftruncate(int fd, long length)
{
    REAL("ftruncate", truncate_t);
    return anyTruncate(real, fd, length);
}

int ftruncate64(int fd, long length)
{
    REAL("ftruncate64", truncate_t);
    return anyTruncate(real, fd, length);
}

} // extern "C"
