#include "sandaran.h"

#include "checks.h"
#include "dump.h"
#include "dump_readback.h"
#include "keeping.h"
#include "snapshot.h"
#include "store/engine/files.h"
#include "store/engine/server.h"
#include "store/journal/journal.h"
#include "store/schema/schema.h"
#include "store/steps/database.h"
#include "store/steps/steps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <mutex>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace kelumbar::backup {

namespace {

// Put after the whole name, ".db" included, so that list() does not match the file: an unchecked
// backup is neither offered nor counted by the keeping rule.
const QString kUnchecked = u".semak"_s;

// The keeping rule runs both after a backup made and after one checked later; what it spares
// meanwhile (Spare), by absolute path, each as often as it is spared.
std::mutex pruning;
QHash<QString, int> spared;

struct Name
{
    QString base;
    QDateTime time;
    int number = 1;    // a second backup of the same second is "-2"
    QString extension; // ".db" of a file, ".dump" of a server's database
};

// A file's backups are SQLite files; a server's are its own dumps.
QString extensionOf(const QString& databasePath)
{
    return store::isServer(databasePath) ? u".dump"_s : u".db"_s;
}

QString baseOf(const QString& databasePath)
{
    // completeBaseName takes off the last suffix only, so "air.2026.db" has the base "air.2026".
    if (const auto server = store::serverAt(databasePath))
        return server->name;
    return QFileInfo(databasePath).completeBaseName();
}

std::optional<Name> parse(const QString& fileName)
{
    // The first group takes as much as it can, so a base may itself hold dashes and digits:
    // "air-2-20261222-173005-3.db" is the base "air-2", 22/12/2026 17:30:05, number 3.
    static const QRegularExpression re(uR"(^(.+)-(\d{8})-(\d{6})(?:-(\d+))?(\.db|\.dump)$)"_s);
    const auto m = re.match(fileName);
    if (!m.hasMatch())
        return std::nullopt;
    const QDateTime time =
        QDateTime::fromString(m.captured(2) + m.captured(3), u"yyyyMMddHHmmss"_s);
    // Eight digits need not be a date: month 13 matches the pattern and is turned down here.
    if (!time.isValid())
        return std::nullopt;
    return Name{m.captured(1), time, m.captured(4).isEmpty() ? 1 : m.captured(4).toInt(),
                m.captured(5)};
}

QString stem(const QString& databasePath, const QDateTime& time)
{
    return baseOf(databasePath) + u'-' + time.toString(u"yyyyMMdd-HHmmss"_s);
}

// "stem.db", else "stem-2.db"...: a name no backup has, checked or not, nor one being written.
QString freeName(const QString& folder, const QString& stem, const QString& extension)
{
    const auto taken = [](const QString& name) {
        // The finished name counts as taken while its ".semak" waits; else a second backup of that
        // second could settle in the place the first is to be renamed to.
        for (const QString& suffix : {QString(), u".baru"_s, kUnchecked, kUnchecked + u".baru"_s})
            if (QFileInfo::exists(name + suffix))
                return true;
        return false;
    };
    const QDir dir(folder);
    QString name = dir.filePath(stem + extension);
    for (int n = 2; taken(name); ++n)
        name = dir.filePath(u"%1-%2%3"_s.arg(stem).arg(n).arg(extension));
    return name;
}

// What a backup cut off by a crash or a kill left: never a backup, removed at the next one.
void removeLeftovers(const QString& folder)
{
    const QDir dir(folder);
    // A ".baru" is a copy not yet finished; the other three are files SQLite keeps beside a
    // database while it works on it.
    for (const QString& f :
         dir.entryList({u"*.baru"_s, u"*.baru-journal"_s, u"*.baru-wal"_s, u"*.baru-shm"_s},
                       QDir::Files | QDir::Hidden))
        QFile::remove(dir.filePath(f));
}

void prune(const QString& databasePath, const QDate& today, const QString& keep)
{
    // Must come before the lock: its constructor takes the same mutex, and the other order would
    // make the thread wait for itself. On leaving, the lock is given up first, so that the
    // destructor can take it.
    const Spare spare(keep);
    const std::lock_guard lock(pruning);
    const QList<Backup> all = list(databasePath);
    QList<QDateTime> times;
    for (const Backup& b : all)
        times << b.time;
    const QList<bool> kept = backup::keep(times, today);
    // The answers stand in the order of `all`. A Spare made during this loop waits for its end and
    // cannot bring a removed file back, so it has to be taken before a file is relied on, as
    // restore() does.
    for (qsizetype i = 0; i < all.size(); ++i)
        if (!kept[i] && !spared.contains(QFileInfo(all[i].path).absoluteFilePath()))
            QFile::remove(all[i].path);
}

} // namespace

// An empty answer is a pass; else it is the first reason found. The triggers are looked at in a
// file of any version, the journal only from version 1 on.
QString trusted(const QString& file)
{
    snapshot::Db db(file, true);
    QString why;
    if (!db.open(&why))
        return why;
    if (const QString t = store::checkTriggers(db.database()); !t.isEmpty())
        return u"Fail \"%1\" bukan fail yang dilindungi oleh program ini: %2"_s.arg(
            QDir::toNativeSeparators(file), t);
    if (store::versionOf(db.database()) >= 1) {
        QString error;
        // Two failures are told apart: `error` when the journal could not be gone through, `whole`
        // false when it was and does not hold together.
        const auto check = store::journal::verify(db.database(), &error);
        if (!error.isEmpty())
            return u"Sejarah fail \"%1\" tidak dapat disemak: %2"_s.arg(
                QDir::toNativeSeparators(file), error);
        if (!check.whole)
            return u"Sejarah fail \"%1\" tidak lengkap: %2"_s.arg(QDir::toNativeSeparators(file),
                                                                  check.why);
    }
    return {};
}

// Compares the journal in db with the last entry each backup holds. If a backup ends at entry 120,
// entry 120 must still be there with the same chain value. This finds a history rewritten from the
// start, which would hold together when verified by itself.
QStringList journalEndsAgainst(const QString& databasePath, const QSqlDatabase& db, int* checked)
{
    QStringList out;
    int n = 0;
    for (const Backup& b : list(databasePath)) {
        const QString name = QFileInfo(b.path).fileName();
        QString why;
        const auto c = contentsOf(b.path, &why);
        if (!c) {
            out << u"Sandaran %1 tidak dapat dibaca: %2"_s.arg(name, why);
            // A backup that cannot be read is reported but not counted in `checked`, and the rest
            // are still compared.
            continue;
        }
        ++n;
        // Nothing to compare when the backup's journal was empty, though it counts as checked.
        if (c->journalEnd == 0)
            continue;
        // False with no reason means that the entry differs; with a reason, that it could not be
        // looked up. `why` is new for each backup, so no text is left from the one before.
        if (!store::journal::holds(db, c->journalEnd, c->chain, &why))
            out << (why.isEmpty() ? u"Sandaran %1: entri %2 tidak lagi sama dalam sejarah ini; "
                                    u"sejarah sebelum "
                                    "sandaran itu dibuat telah ditulis semula."_s.arg(name)
                                        .arg(c->journalEnd)
                                  : u"Sandaran %1 tidak dapat disemak: %2"_s.arg(name, why));
    }
    if (checked)
        *checked = n;
    return out;
}

// The names are compared without regard to case, which a lookup by key would not do. A table that
// is not there counts as 0.
qint64 Contents::accounts() const
{
    for (auto it = rows.cbegin(); it != rows.cend(); ++it)
        if (it.key().compare(store::bilAir().name, Qt::CaseInsensitive) == 0)
            return it.value();
    return 0;
}

qint64 Contents::entries() const
{
    for (auto it = rows.cbegin(); it != rows.cend(); ++it)
        if (it.key().compare(store::journal::kTable, Qt::CaseInsensitive) == 0)
            return it.value();
    return 0;
}

// "data/air.db" has its backups in "data/sandaran"; the path is made absolute.
QString folderOf(const QString& databasePath)
{
    if (store::isServer(databasePath))
        return dump::folderOf(databasePath);
    return QFileInfo(databasePath).absoluteDir().filePath(u"sandaran"_s);
}

// Takes a path or a bare name; a name that is not a backup's gives an invalid time.
QDateTime timeOfName(const QString& fileName)
{
    const auto n = parse(QFileInfo(fileName).fileName());
    return n ? n->time : QDateTime();
}

namespace {

// Copies a file's bytes into a new file of its owner's alone, synced; empty when done.
QString copyBytes(const QString& from, const QString& to)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        return u"Fail \"%1\" tidak dapat dibaca (%2)."_s.arg(QDir::toNativeSeparators(from),
                                                             in.errorString());
    QString why;
    const int fd = store::files::createOwnersFile(to, &why);
    if (fd < 0)
        return why;
    QFile out;
    if (!out.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return store::files::incompleteWrite(to);
    }
    while (!in.atEnd()) {
        const QByteArray piece = in.read(1 << 20);
        if (piece.isEmpty() && in.error() != QFileDevice::NoError)
            return u"Fail \"%1\" tidak dapat dibaca (%2)."_s.arg(QDir::toNativeSeparators(from),
                                                                 in.errorString());
        if (out.write(piece) != piece.size())
            return store::files::writeFailure(errno, to);
    }
    if (!out.flush() || ::fsync(out.handle()) != 0)
        return store::files::writeFailure(errno, to);
    return {};
}

} // namespace

std::optional<Backup> keepAsItIs(const QString& databasePath, QString* error)
{
    const QString folder = folderOf(databasePath);
    QString why = store::files::ownersFolder(folder);
    const QDateTime now = QDateTime::currentDateTime();
    QString path = QDir(folder).filePath(stem(databasePath, now) + u".rosak"_s);
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = QDir(folder).filePath(u"%1-%2.rosak"_s.arg(stem(databasePath, now)).arg(n));
    if (why.isEmpty())
        why = copyBytes(databasePath, path);
    for (const QString& side : {u"-wal"_s, u"-journal"_s})
        if (why.isEmpty() && QFileInfo::exists(databasePath + side))
            why = copyBytes(databasePath + side, path + side);
    if (why.isEmpty())
        why = snapshot::syncFolder(folder);
    if (!why.isEmpty()) {
        for (const QString& side : {QString(), u"-wal"_s, u"-journal"_s})
            QFile::remove(path + side);
        if (error)
            *error = why;
        return std::nullopt;
    }
    return Backup{path, now, QFileInfo(path).size()};
}

QList<Backup> list(const QString& databasePath)
{
    const QString base = baseOf(databasePath);
    const QString extension = extensionOf(databasePath);
    const QDir dir(folderOf(databasePath));
    QList<std::pair<Name, Backup>> found;
    for (const QFileInfo& f : dir.entryInfoList({u"*"_s + extension}, QDir::Files)) {
        const auto n = parse(f.fileName());
        // Databases in the same folder share their backup folder, so the base must match whole:
        // the backups of "air-2" are not those of "air".
        if (n && n->base == base && n->extension == extension)
            found.append({*n, Backup{f.absoluteFilePath(), n->time, f.size()}});
    }
    // Within one second the higher number is the later, compared as a number so that 10 comes
    // before 2. keep() relies on this order, for it takes the first listed of equal times as the
    // newer.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return a.first.time != b.first.time ? a.first.time > b.first.time
                                            : a.first.number > b.first.number;
    });
    QList<Backup> out;
    for (const auto& [name, backup] : std::as_const(found))
        out << backup;
    return out;
}

std::optional<Contents> contentsOf(const QString& file, QString* error)
{
    if (file.endsWith(u".dump"_s))
        return dump::known(file, error);
    snapshot::Db db(file, true);
    if (!db.open(error))
        return std::nullopt;
    return snapshot::read(db.database(), file, error);
}

std::optional<Contents> inspect(const QString& file, QString* error)
{
    if (!QFileInfo(file).isFile()) {
        if (error)
            *error = u"Fail \"%1\" tidak dijumpai."_s.arg(QDir::toNativeSeparators(file));
        return std::nullopt;
    }
    // Each check runs only when those before it passed, so `why` holds the first failure.
    // Integrity goes first because the others read through the same pages.
    QString why = snapshot::integrity(file);
    if (why.isEmpty())
        why = store::checkDatabase(file);
    if (why.isEmpty())
        why = trusted(file);
    if (!why.isEmpty()) {
        if (error)
            *error = why;
        return std::nullopt;
    }
    return contentsOf(file, error);
}

std::optional<Made> make(const QString& databasePath, QString* error, const Options& options)
{
    const QDateTime time = options.time.isValid() ? options.time : QDateTime::currentDateTime();
    const QString folder = folderOf(databasePath);
    if (const QString why = store::files::ownersFolder(folder); !why.isEmpty()) {
        if (error)
            *error = why;
        return std::nullopt;
    }
    removeLeftovers(folder);
    const QString target = freeName(folder, stem(databasePath, time), extensionOf(databasePath));
    if (store::isServer(databasePath)) {
        // A dump is read back whole before it counts: nothing is left to check later.
        const auto held =
            dump::write(databasePath, target, {options.afterSnapshot, options.afterWrite},
                        options.progress, error);
        if (!held)
            return std::nullopt;
        prune(databasePath, time.date(), options.keep);
        if (options.progress)
            options.progress(1000);
        return Made{Backup{target, time, QFileInfo(target).size()}, *held, false, true};
    }
    snapshot::CopyOptions copy;
    copy.hooks = {options.afterSnapshot, options.whileCopying};
    copy.afterWrite = options.afterWrite;
    copy.progress = options.progress;
    copy.integrityLater = options.checkLater;
    const QString into = options.checkLater ? uncheckedName(target) : target;
    const auto taken = snapshot::checkedCopy(options.from.isEmpty() ? databasePath : options.from,
                                             into, copy, error);
    if (!taken)
        return std::nullopt;
    if (options.checkLater) {
        Checks::instance().start(databasePath);
    } else {
        // Only now, with a new backup that passed, may older ones go.
        prune(databasePath, time.date(), options.keep);
    }
    if (options.progress)
        options.progress(1000);
    return Made{Backup{target, time, QFileInfo(into).size()}, taken->contents, taken->pageByPage,
                !options.checkLater};
}

// Made absolute because prune() looks files up by absolute path. An empty name spares nothing,
// which is what settle() passes on.
Spare::Spare(const QString& file)
    : m_file(file.isEmpty() ? QString() : QFileInfo(file).absoluteFilePath())
{
    if (m_file.isEmpty())
        return;
    const std::lock_guard lock(pruning);
    // Counted, since one file can be spared twice: restore() holds it while prune() does the same
    // for the safety backup. When prune() lets go, 2 becomes 1 and the file stays spared.
    ++spared[m_file];
}

Spare::~Spare()
{
    if (m_file.isEmpty())
        return;
    const std::lock_guard lock(pruning);
    // The entry has to go at zero, for prune() only asks whether the path is there and would spare
    // it for good.
    if (--spared[m_file] == 0)
        spared.remove(m_file);
}

QString uncheckedName(const QString& backupPath)
{
    return backupPath + kUnchecked;
}

QList<Backup> unchecked(const QString& databasePath)
{
    const QString base = baseOf(databasePath);
    const QDir dir(folderOf(databasePath));
    QList<std::pair<Name, Backup>> found;
    for (const QFileInfo& f : dir.entryInfoList({u"*.db"_s + kUnchecked}, QDir::Files)) {
        // Without the ".semak" the name parses like that of a finished backup.
        const auto n = parse(f.fileName().chopped(kUnchecked.size()));
        if (n && n->base == base)
            found.append({*n, Backup{f.absoluteFilePath(), n->time, f.size()}});
    }
    // Oldest first, the reverse of list().
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return a.first.time != b.first.time ? a.first.time < b.first.time
                                            : a.first.number < b.first.number;
    });
    QList<Backup> out;
    for (const auto& [name, backup] : std::as_const(found))
        out << backup;
    return out;
}

QString settle(const QString& databasePath, const QString& uncheckedFile)
{
    const QString backup = uncheckedFile.chopped(kUnchecked.size());
    const QString name = QFileInfo(backup).fileName();
    const QString folder = QFileInfo(backup).absolutePath();
    QString why = snapshot::integrity(uncheckedFile);
    if (why.isEmpty()) // what a restore refuses is no backup
        why = trusted(uncheckedFile);
    if (why.isEmpty()) {
        if (const int err = store::files::renameNoReplace(uncheckedFile, backup); err == 0) {
            why = snapshot::syncFolder(folder);
            if (why.isEmpty()) {
                // Only now, with a new backup that passed, may older ones go.
                prune(databasePath, timeOfName(backup).date(), QString());
                return {};
            }
            QFile::remove(backup); // its name may not be on the disk: no backup
        } else {
            why = store::files::writeFailure(err, backup);
        }
    }
    store::files::removeWithSides(uncheckedFile);
    store::files::syncFolder(folder);
    return u"Sandaran \"%1\" tidak lulus semakan dan telah dibuang. %2\r\nSandaran yang lama tidak diubah."_s
        .arg(name, why);
}

bool changedSinceNewest(const QString& databasePath)
{
    if (store::isServer(databasePath)) // no backup of a server is made here
        return false;
    // One still waiting for its check is not in this list and does not count as the newest.
    const QList<Backup> backups = list(databasePath);
    if (backups.isEmpty())
        return true;
    const auto now = contentsOf(databasePath);
    const auto then = contentsOf(backups.first().path);
    // When either side cannot be read the answer is yes: rather a backup too many than one missed.
    return !now || !then || *now != *then;
}

QString copyTo(const QString& backupFile, const QString& folder, QString* error,
               const Progress& progress)
{
    if (backupFile.endsWith(u".dump"_s))
        return dump::copyTo(backupFile, folder, error);
    if (!QFileInfo(folder).isDir()) {
        if (error)
            *error = u"Folder \"%1\" tidak dijumpai."_s.arg(QDir::toNativeSeparators(folder));
        return {};
    }
    const QString target = store::files::freeName(folder, QFileInfo(backupFile).completeBaseName());
    snapshot::CopyOptions copy;
    copy.readOnly = true;
    copy.strictModes = false;
    copy.progress = progress;
    // An empty path is the sign of failure, with the reason left in `error`.
    return snapshot::checkedCopy(backupFile, target, copy, error) ? target : QString();
}

} // namespace kelumbar::backup
