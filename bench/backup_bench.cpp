#include "backup/checks.h"
#include "backup/sandaran.h"
#include "backup/snapshot.h"
#include "groups.h"
#include "store/schema/connection.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlQuery>
#include <fcntl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace kelumbar;

namespace bench {

namespace {

// The plain copy a backup is measured against: cp, then the copy synced to the disk.
void copyAndSync(const QString& from, const QString& to)
{
    QProcess::execute(u"cp"_s, {from, to});
    const int fd = ::open(QFile::encodeName(to).constData(), O_RDONLY | O_CLOEXEC);
    ::fsync(fd);
    ::close(fd);
}

void removeBackups(const QString& path)
{
    backup::Checks::instance().wait(path);
    for (const auto& b : backup::list(path))
        QFile::remove(b.path);
}

} // namespace

void benchBackup(const Generated& g, int size)
{
    const int runs = 5;
    const QString folder = QFileInfo(g.path).absoluteDir().filePath(u"sandaran-bench"_s);
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(u"bil air.db"_s);
    const QString plain = QDir(folder).filePath(u"salinan.db"_s);
    QFile::copy(withJournal(g, size), path);
    report(u"14 database file (1M entries)"_s, size,
           Stat{double(QFileInfo(path).size()) / (1024.0 * 1024.0), 0, 1}, std::nullopt, u"MiB"_s);

    // The backup the clerk makes ("Buat Sandaran"): the part waited for (the copy, its bytes read
    // back, the sync and the rename) beside cp and fsync of the same file, in turn; then its
    // integrity_check, which runs afterwards in a thread, timed from the end of that part. Both
    // read the file from the system's cache, as at the end of a day's work.
    bool pageByPage = false;
    QList<double> afterwards;
    QElapsedTimer since;
    const auto waitForCheck = [&] {
        if (!since.isValid())
            return;
        backup::Checks::instance().wait(path);
        afterwards << double(since.nsecsElapsed()) / 1e6;
        since.invalidate();
    };
    const auto [waited, copied] = measureInTurn(
        runs, [&] { removeBackups(path); },
        [&] {
            backup::Options o;
            o.checkLater = true;
            const auto m = backup::make(path, nullptr, o);
            since.start();
            pageByPage = !m || m->pageByPage;
        },
        [&] {
            waitForCheck();
            QFile::remove(plain);
        },
        [&] { copyAndSync(path, plain); });
    report(pageByPage ? u"14 backup, the clerk's wait (page by page!)"_s
                      : u"14 backup, the clerk's wait"_s,
           size, waited, copied);
    report(u"14 (its integrity_check afterwards, in a thread)"_s, size, summarise(afterwards),
           copied);

    // The backup before a step it is the safety net of: every check waited for.
    const auto [made, copiedToo] = measureInTurn(
        runs, [&] { removeBackups(path); },
        [&] {
            const auto m = backup::make(path);
            pageByPage = !m || m->pageByPage;
        },
        [&] { QFile::remove(plain); }, [&] { copyAndSync(path, plain); });
    report(pageByPage ? u"14 backup with its checks (page by page!)"_s
                      : u"14 backup with its checks"_s,
           size, made, copiedToo);

    // Its largest part alone: integrity_check of the copy.
    const QString last = backup::list(path).value(0).path;
    report(u"14 (integrity_check of the copy alone)"_s, size,
           measure(runs, {}, [&] { backup::snapshot::integrity(last); }), copied);

    // When a reader of an older snapshot keeps the WAL from reaching the file, the copy is
    // taken page by page through SQLite's online backup.
    store::Connection reader(path), writer(path);
    reader.open(nullptr);
    writer.open(nullptr);
    QSqlDatabase r = reader.database();
    r.transaction();
    QSqlQuery(r).exec(u"SELECT COUNT(*) FROM Harga"_s);
    QSqlQuery(writer.database()).exec(u"UPDATE Harga SET tanda = 'Laporan Bil Air Disember'"_s);
    const auto [pages, copiedAgain] = measureInTurn(
        runs, [&] { removeBackups(path); }, [&] { backup::make(path); },
        [&] { QFile::remove(plain); }, [&] { copyAndSync(path, plain); });
    const auto [pagesWaited, copiedOnce] = measureInTurn(
        runs, [&] { removeBackups(path); },
        [&] {
            backup::Options o;
            o.checkLater = true;
            backup::make(path, nullptr, o);
        },
        [&] {
            backup::Checks::instance().wait(path);
            QFile::remove(plain);
        },
        [&] { copyAndSync(path, plain); });
    r.rollback();
    report(u"14 backup page by page (an older reader)"_s, size, pages, copiedAgain);
    report(u"14 page by page, the clerk's wait"_s, size, pagesWaited, copiedOnce);
    removeBackups(path);
    QFile::remove(plain);
}

} // namespace bench
