#include "snapshot.h"

#include "snapshot_sqlite.h"
#include "store/engine/files.h"
#include "store/engine/sqlite_handle.h"
#include "store/journal/journal.h"
#include "store/schema/connection.h"
#include "store/schema/versions.h"
#include "store/steps/database.h"

#include <QAtomicInteger>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace kelumbar::backup::snapshot {

namespace {

QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// Fills the buffer with exactly n bytes or fails: a short read is continued, an interrupted one
// repeated, and the end of the file before n bytes counts as failure. pread leaves the
// descriptor's own offset alone, which lets several threads share one fd.
bool readWhole(int fd, char* into, qint64 n, qint64 at)
{
    for (qint64 done = 0; done < n;) {
        const ssize_t r = ::pread(fd, into + done, size_t(n - done), at + done);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        done += r;
    }
    return true;
}

// Where the copy read back first differs from what was written, to a piece; -1 when nowhere.
// The pieces are read back in a few threads, each with a buffer of its own.
qint64 firstDifference(int fd, const Taken& taken)
{
    struct stat st
    {
    };
    // A copy that cannot be examined is reported as differing from byte 0, never as equal.
    if (::fstat(fd, &st) != 0)
        return 0;
    // With unequal lengths the first difference is put at the end of the shorter one, without
    // reading any bytes.
    if (st.st_size != taken.length)
        return std::min<qint64>(st.st_size, taken.length);
    const qint64 count = qint64(taken.pieces.size());
    // hardware_concurrency may return 0, which the clamp raises to 1. The upper bound needs count
    // to be at least 1, which holds because takeIn refuses a snapshot of no pages. A copy of 10
    // MiB has 3 pieces, so it gets at most 3 threads.
    const int threads =
        int(std::clamp<qint64>(std::thread::hardware_concurrency(), 1, std::min<qint64>(4, count)));
    // Index of the lowest differing piece found so far; count itself stands for none.
    std::atomic<qint64> first{count};
    const auto readBack = [&](int from) {
        QByteArray buffer(int(std::min(kPiece, std::max<qint64>(taken.length, 1))),
                          Qt::Uninitialized);
        // Each thread takes every threads-th piece: of 10 pieces and 4 threads, thread 1 reads 1,
        // 5 and 9. It stops early once a difference is known at or before its next piece, since a
        // later one could not change the result.
        for (qint64 i = from; i < count && i < first; i += threads) {
            // The last piece may be short: in a copy of 10 MiB, piece 2 starts at 8 MiB and holds
            // 2 MiB.
            const qint64 at = i * kPiece, n = std::min(kPiece, taken.length - at);
            if (!readWhole(fd, buffer.data(), n, at) ||
                hashOf(buffer.constData(), n) != taken.pieces[size_t(i)]) {
                // Only ever lowers first: a failed exchange reloads seen, and the loop ends once
                // another thread has stored an index no higher than i. The thread can then return,
                // as its remaining pieces all lie further on.
                for (qint64 seen = first; i < seen && !first.compare_exchange_weak(seen, i);)
                    ;
                return;
            }
        }
    };
    std::vector<std::thread> others;
    for (int t = 1; t < threads; ++t)
        others.emplace_back(readBack, t);
    // The calling thread does share 0 itself, so only threads - 1 are started.
    readBack(0);
    for (std::thread& t : others)
        t.join();
    return first < count ? first * kPiece : -1;
}

// Whether the database file itself now holds the snapshot of the read transaction open on
// another connection, and keeps holding it while that transaction lasts. A checkpoint never
// copies into the file a page newer than what an open read transaction sees, and it copies
// nothing at all while a reader reads the file alone; so when a checkpoint now reaches the
// end of the WAL, that end is the snapshot, and whatever is stored meanwhile stays in the WAL.
bool fileHoldsSnapshot(const QString& path)
{
    // Opened for writing, since a checkpoint writes to the database file. The caller's read
    // transaction must already have begun reading, or the end of the WAL could still move past its
    // snapshot.
    Db checkpoint(path, false);
    if (!checkpoint.open(nullptr))
        return false;
    QSqlQuery q(checkpoint.database());
    if (!q.exec(u"PRAGMA wal_checkpoint(PASSIVE)"_s) || !q.next())
        return false;
    const qint64 busy = q.value(0).toLongLong(), log = q.value(1).toLongLong(),
                 done = q.value(2).toLongLong();
    return busy == 0 && log >= 0 && log == done;
}

// Runs inside the transaction that take has begun. Reading the contents first fixes the snapshot,
// and the page count, the checkpoint and the copy must all follow it to speak of the same state.
std::optional<Taken> takeIn(Db& src, const QString& source, bool readOnly, int fd,
                            const QString& target, const Hooks& hooks, const Progress& progress,
                            QString* error)
{
    QSqlDatabase db = src.database();
    const auto contents = read(db, source, error); // the read transaction starts here
    if (!contents)
        return std::nullopt;
    QSqlQuery q(db);
    qint64 pages = 0, pageSize = 0;
    QString mode;
    // Read in the same transaction, so pages times page size is the snapshot's length: 2560 pages
    // of 4096 bytes make 10485760 bytes.
    if (q.exec(u"PRAGMA page_count"_s) && q.next())
        pages = q.value(0).toLongLong();
    if (q.exec(u"PRAGMA page_size"_s) && q.next())
        pageSize = q.value(0).toLongLong();
    if (q.exec(u"PRAGMA journal_mode"_s) && q.next())
        mode = q.value(0).toString().toLower();
    q.finish();
    if (pages <= 0 || pageSize <= 0) {
        if (error)
            *error = u"Fail \"%1\" tidak dapat dibaca (%2)"_s.arg(
                shown(source), store::storeFailure(q.lastError()));
        return std::nullopt;
    }
    if (hooks.afterSnapshot)
        hooks.afterSnapshot();
    // Out of WAL mode the read transaction's lock keeps every writer out of the file.
    const bool whole = mode != u"wal" || (!readOnly && fileHoldsSnapshot(source));
    if (hooks.whileCopying)
        hooks.whileCopying();
    // pieces is filled only by copyFile and stays empty after copyPages; pageByPage tells
    // checkCopy whether there are hashes to compare. A read-only source in WAL mode always goes
    // page by page, because the checkpoint would write to it.
    Taken taken{*contents, !whole, pages * pageSize, {}};
    const bool ok =
        whole ? copyFile(src.handle(), fd, taken.length, target, progress, &taken.pieces, error)
              : copyPages(src.handle(), target, progress, error);
    if (!ok)
        return std::nullopt;
    return taken;
}

} // namespace

Db::Db(QString path, bool readOnly) : m_path(std::move(path)), m_readOnly(readOnly)
{
    // Qt keeps connections in a registry by name, and adding a name twice would replace the
    // earlier one. The counter only has to give distinct numbers, so relaxed order is enough.
    static QAtomicInteger<quint64> counter;
    m_name = u"kelumbar-sandaran-%1"_s.arg(counter.fetchAndAddRelaxed(1));
}

// Any QSqlDatabase or QSqlQuery taken from this object must be gone before it, as Qt requires when
// a connection is removed. Callers therefore declare them after the Db, in the same or an inner
// scope.
Db::~Db()
{
    // Nothing was registered if open was not called or did not find the file.
    if (!QSqlDatabase::contains(m_name))
        return;
    QSqlDatabase::database(m_name, false).close();
    QSqlDatabase::removeDatabase(m_name);
}

bool Db::open(QString* error)
{
    // Without this test, a writable open would let SQLite create an empty database at a mistyped
    // or missing path.
    if (!QFileInfo::exists(m_path)) {
        if (error)
            *error = u"Fail \"%1\" tidak dijumpai."_s.arg(shown(m_path));
        return false;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, m_name);
    db.setDatabaseName(m_readOnly ? store::readOnlyName(m_path) : m_path);
    // A lock held by another connection is waited for up to 5000 ms before the statement fails.
    db.setConnectOptions(m_readOnly
                             ? u"QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=5000"_s
                             : u"QSQLITE_BUSY_TIMEOUT=5000"_s);
    if (!db.open()) {
        if (error)
            *error = u"Fail \"%1\" tidak dapat dibuka (%2)"_s.arg(
                shown(m_path), store::storeFailure(db.lastError()));
        return false;
    }
    return true;
}

QSqlDatabase Db::database() const
{
    // The false keeps Qt from opening the connection as a side effect of looking it up.
    return QSqlDatabase::database(m_name, false);
}

sqlite3* Db::handle() const
{
    return store::sqliteHandle(database());
}

std::optional<Contents> read(const QSqlDatabase& db, const QString& shownPath, QString* error)
{
    const auto fail = [&](const QSqlQuery& q) -> std::optional<Contents> {
        if (error)
            *error = u"Fail \"%1\" tidak dapat dibaca (%2)"_s.arg(
                shown(shownPath), store::storeFailure(q.lastError()));
        return std::nullopt;
    };
    Contents c;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(u"SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"_s))
        return fail(q);
    // The names are gathered before any counting, because the same query object is used again for
    // each count.
    QStringList tables;
    while (q.next())
        tables << q.value(0).toString();
    for (const QString& t : std::as_const(tables)) {
        if (!q.exec(u"SELECT COUNT(*) FROM \"%1\""_s.arg(t)) || !q.next())
            return fail(q);
        c.rows.insert(t, q.value(0).toLongLong());
    }
    // SQLite creates this table only once some table uses AUTOINCREMENT; selecting from it earlier
    // would be an error, so lastKeys stays empty instead.
    if (tables.contains(u"sqlite_sequence"_s)) {
        if (!q.exec(u"SELECT name, seq FROM sqlite_sequence"_s))
            return fail(q);
        while (q.next())
            c.lastKeys.insert(q.value(0).toString(), q.value(1).toLongLong());
    }
    if (tables.contains(store::journal::kTable, Qt::CaseInsensitive)) {
        if (!q.exec(u"SELECT id, rantai FROM sejarah ORDER BY id DESC LIMIT 1"_s))
            return fail(q);
        if (q.next()) {
            c.journalEnd = q.value(0).toLongLong();
            c.chain = q.value(1).toString();
        }
    }
    QSqlError err;
    c.version = store::versionOf(db, &err);
    if (c.version < 0) {
        if (error)
            *error = u"Fail \"%1\" tidak dapat dibaca (%2)"_s.arg(shown(shownPath),
                                                                  store::storeFailure(err));
        return std::nullopt;
    }
    return c;
}

// To be called only with contents already found unequal: rows, last keys and the journal's end are
// compared in turn, and when all of those agree the version is taken to be what differs, without a
// test of its own.
QString difference(const Contents& copy, const Contents& expected, const QString& what)
{
    QString What = what;
    if (!What.isEmpty())
        What[0] = What[0].toUpper();
    for (auto it = expected.rows.cbegin(); it != expected.rows.cend(); ++it)
        if (!copy.rows.contains(it.key()))
            return u"Jadual %1 tiada dalam %2."_s.arg(it.key(), what);
        else if (copy.rows[it.key()] != it.value())
            return u"Jadual %1 dalam %2 mempunyai %3 rekod, bukan %4."_s.arg(it.key(), what)
                .arg(copy.rows[it.key()])
                .arg(it.value());
    // The first pass covers tables missing from the copy or with another count; this one finds
    // tables that only the copy has.
    for (auto it = copy.rows.cbegin(); it != copy.rows.cend(); ++it)
        if (!expected.rows.contains(it.key()))
            return u"%1 mempunyai jadual %2 yang tiada dalam pangkalan data."_s.arg(What, it.key());
    if (copy.lastKeys != expected.lastKeys)
        return u"Kunci terakhir jadual dalam %1 tidak sama."_s.arg(what);
    if (copy.journalEnd != expected.journalEnd || copy.chain != expected.chain)
        return u"Sejarah dalam %1 tidak berakhir pada entri yang sama (entri %2, bukan %3)."_s
            .arg(what)
            .arg(copy.journalEnd)
            .arg(expected.journalEnd);
    return u"Versi %1 (%2) tidak sama dengan versi pangkalan data (%3)."_s.arg(what)
        .arg(copy.version)
        .arg(expected.version);
}

std::optional<Taken> take(const QString& source, bool readOnly, int fd, const QString& target,
                          const Hooks& hooks, const Progress& progress, QString* error)
{
    std::optional<Taken> taken;
    {
        Db src(source, readOnly);
        if (!src.open(error))
            return std::nullopt;
        // The counts and the copy come from one read transaction, which holds one snapshot:
        // whatever other connections store meanwhile is in neither.
        QSqlDatabase db = src.database();
        if (!db.transaction()) {
            if (error)
                *error = u"Fail \"%1\" tidak dapat dibaca (%2)"_s.arg(
                    shown(source), store::storeFailure(db.lastError()));
            return std::nullopt;
        }
        taken = takeIn(src, source, readOnly, fd, target, hooks, progress, error);
        // Nothing was written, so the rollback merely ends the read transaction, before the inner
        // block closes the connection.
        db.rollback();
    }
    QString why;
    // Pages copied from a database in WAL mode bring its mode mark with them. copyFile has already
    // changed that mark in the bytes it wrote, so its copies skip this step.
    if (taken && taken->pageByPage && !rollbackForm(target, &why)) {
        if (error)
            *error = u"Salinan \"%1\" tidak dapat disiapkan. %2"_s.arg(shown(target), why);
        return std::nullopt;
    }
    return taken;
}

QString checkCopy(int fd, int readFd, const QString& copy, const Taken& taken, bool integrityLater)
{
    // The sync writes the copy to the disk while the checks read it from memory.
    int syncError = 0;
    qint64 differs = -1;
    QString whole;
    std::thread sync([&] { syncError = ::fsync(fd) == 0 ? 0 : errno; });
    std::thread bytes, check;
    if (!taken.pageByPage)
        bytes = std::thread([&] { differs = firstDifference(readFd, taken); });
    QString guarded;
    if (!integrityLater)
        check = std::thread([&] {
            whole = integrity(copy);
            if (whole.isEmpty()) // what a restore refuses is no backup
                guarded = trusted(copy);
        });
    QString why = store::checkDatabase(copy);
    // A copy taken page by page has no bytes read to hold it against: what it holds is held
    // against what the snapshot held.
    std::optional<Contents> held;
    if (why.isEmpty() && taken.pageByPage)
        held = contentsOf(copy, &why);
    for (std::thread* t : {&sync, &bytes, &check})
        if (t->joinable())
            t->join();
    if (syncError)
        return store::files::writeFailure(syncError, copy);
    if (differs >= 0) {
        // Named further by what the other checks find in it.
        QString found = integrityLater ? integrity(copy) : whole;
        if (found.isEmpty())
            found = why;
        if (found.isEmpty())
            if (const auto c = contentsOf(copy, &found); c && *c != taken.contents)
                found = difference(*c, taken.contents, u"salinan"_s);
        const QString sentence =
            u"Salinan tidak sama dengan pangkalan data yang disalin mulai bait %1."_s.arg(differs);
        return found.isEmpty() ? sentence : sentence + u' ' + found;
    }
    if (!whole.isEmpty())
        return whole;
    if (!why.isEmpty())
        return why;
    if (held && *held != taken.contents)
        return difference(*held, taken.contents, u"salinan"_s);
    return guarded;
}

} // namespace kelumbar::backup::snapshot

namespace kelumbar::backup::snapshot {

// Maps thousandths of a part onto a range of the whole: with 0 and 900, 500 becomes 450 and 1000
// becomes 900. The unmeasurable -1 passes through unscaled, and an empty callback stays empty so
// that callers' tests for one still work.
Progress part(const Progress& whole, int from, int to)
{
    if (!whole)
        return {};
    return [=](int permille) { whole(permille < 0 ? -1 : from + (to - from) * permille / 1000); };
}

QString syncFolder(const QString& folder)
{
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int err = fd < 0 ? errno : 0;
    if (fd >= 0) {
        if (::fsync(fd) != 0)
            err = errno;
        ::close(fd);
    }
    // A file system that cannot sync a folder at all (some a USB stick may have) says so: there
    // is nothing more to be done there, and the copy written is synced itself.
    if (err == 0 || err == EINVAL || err == ENOTSUP || err == ENOSYS)
        return {};
    return u"Folder \"%1\" tidak dapat disegerakkan ke cakera (%2)."_s.arg(
        shown(folder), QString::fromLocal8Bit(std::strerror(err)));
}

std::optional<Taken> checkedCopy(const QString& source, const QString& target, const CopyOptions& o,
                                 QString* error, bool* renamed)
{
    if (renamed)
        *renamed = false;
    const QString temp = target + u".baru"_s;
    store::files::removeWithSides(temp);
    const int fd = store::files::createOwnersFile(temp, error, o.strictModes);
    if (fd < 0)
        return std::nullopt;
    // Open before any check opens the copy and closed after the last: closing a descriptor of a
    // file takes away the locks SQLite holds on it.
    const int readFd = ::open(QFile::encodeName(temp).constData(), O_RDONLY | O_CLOEXEC);
    std::optional<Taken> taken;
    if (readFd < 0) {
        if (error)
            *error = store::files::writeFailure(errno, temp);
    } else {
        taken = take(source, o.readOnly, fd, temp, o.hooks, part(o.progress, 0, 900), error);
    }
    QString why;
    if (taken) {
        if (o.afterWrite)
            o.afterWrite(temp);
        if (o.progress)
            o.progress(-1);
        why = checkCopy(fd, readFd, temp, *taken, o.integrityLater);
    }
    ::close(fd);
    if (readFd >= 0)
        ::close(readFd);
    // What is written into the copy before its rename: on the disk, and nothing left beside it
    // that the copy would need when it is read under its new name.
    QString before;
    if (taken && why.isEmpty() && o.beforeRename) {
        before = o.beforeRename(temp);
        for (const QString& side : {u"-journal"_s, u"-wal"_s})
            if (before.isEmpty() && QFileInfo::exists(temp + side))
                before = u"Salinan \"%1\" tidak dapat disiapkan: fail \"%2\" masih ada di "
                         "sisinya."_s.arg(shown(temp), shown(temp + side));
        if (before.isEmpty()) {
            const int sync = ::open(QFile::encodeName(temp).constData(), O_RDWR | O_CLOEXEC);
            if (sync < 0 || ::fsync(sync) != 0)
                before = store::files::writeFailure(errno, temp);
            if (sync >= 0)
                ::close(sync);
        }
    }
    int err = 0;
    if (taken && why.isEmpty() && before.isEmpty()) {
        if (o.atRename)
            o.atRename(temp);
        const QByteArray from = QFile::encodeName(temp), to = QFile::encodeName(target);
        err = o.replace ? (::rename(from.constData(), to.constData()) == 0 ? 0 : errno)
                        : store::files::renameNoReplace(temp, target);
        if (err == 0) {
            const QString folder = QFileInfo(target).absolutePath();
            const QString unsynced = syncFolder(folder);
            if (unsynced.isEmpty())
                return taken;
            // The rename may not be on the disk: a copy that took a new name is no copy made
            // and goes; one that replaced a file is in its place, and the caller is told.
            if (o.replace) {
                if (renamed)
                    *renamed = true;
            } else {
                QFile::remove(target);
                syncFolder(folder);
            }
            if (error)
                *error = unsynced;
            return std::nullopt;
        }
    }
    store::files::removeWithSides(temp);
    if (error && !why.isEmpty())
        *error = u"Salinan tidak lulus semakan dan telah dibuang. %1"_s.arg(why);
    else if (error && !before.isEmpty())
        *error = before;
    else if (error && err)
        *error = store::files::writeFailure(err, target);
    return std::nullopt;
}

} // namespace kelumbar::backup::snapshot
