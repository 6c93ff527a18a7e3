#include "sandaran.h"

#include "store/files.h"
#include "keeping.h"
#include "snapshot.h"
#include "store/database.h"
#include "store/journal.h"
#include "store/schema.h"
#include "store/versions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace kelumbar::backup {

namespace {

struct Name
{
    QString base;
    QDateTime time;
    int number = 1; // a second backup of the same second is "-2"
};

std::optional<Name> parse(const QString& fileName)
{
    static const QRegularExpression re(uR"(^(.+)-(\d{8})-(\d{6})(?:-(\d+))?\.db$)"_s);
    const auto m = re.match(fileName);
    if (!m.hasMatch())
        return std::nullopt;
    const QDateTime time = QDateTime::fromString(m.captured(2) + m.captured(3), u"yyyyMMddHHmmss"_s);
    if (!time.isValid())
        return std::nullopt;
    return Name{m.captured(1), time, m.captured(4).isEmpty() ? 1 : m.captured(4).toInt()};
}

QString stem(const QString& databasePath, const QDateTime& time)
{
    return QFileInfo(databasePath).completeBaseName() + u'-' + time.toString(u"yyyyMMdd-HHmmss"_s);
}

// What a backup cut off by a crash or a kill left: never a backup, removed at the next one.
void removeLeftovers(const QString& folder)
{
    const QDir dir(folder);
    for (const QString& f : dir.entryList({u"*.baru"_s, u"*.baru-journal"_s, u"*.baru-wal"_s, u"*.baru-shm"_s},
                                          QDir::Files | QDir::Hidden))
        QFile::remove(dir.filePath(f));
}

void prune(const QString& databasePath, const QDate& today, const QString& spared)
{
    const QList<Backup> all = list(databasePath);
    QList<QDateTime> times;
    for (const Backup& b : all)
        times << b.time;
    const QList<bool> kept = keep(times, today);
    const QString spare = spared.isEmpty() ? QString() : QFileInfo(spared).absoluteFilePath();
    for (qsizetype i = 0; i < all.size(); ++i)
        if (!kept[i] && QFileInfo(all[i].path).absoluteFilePath() != spare)
            QFile::remove(all[i].path);
}

} // namespace

QString trusted(const QString& file)
{
    snapshot::Db db(file, true);
    QString why;
    if (!db.open(&why))
        return why;
    if (const QString t = store::checkTriggers(db.database()); !t.isEmpty())
        return u"Fail \"%1\" bukan fail yang dilindungi oleh program ini: %2"_s.arg(QDir::toNativeSeparators(file), t);
    if (store::versionOf(db.database()) >= 1) {
        QString error;
        const auto check = store::journal::verify(db.database(), &error);
        if (!error.isEmpty())
            return u"Sejarah fail \"%1\" tidak dapat disemak: %2"_s.arg(QDir::toNativeSeparators(file), error);
        if (!check.whole)
            return u"Sejarah fail \"%1\" tidak lengkap: %2"_s.arg(QDir::toNativeSeparators(file), check.why);
    }
    return {};
}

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
            continue;
        }
        ++n;
        if (c->journalEnd == 0)
            continue;
        if (!store::journal::holds(db, c->journalEnd, c->chain, &why))
            out << (why.isEmpty() ? u"Sandaran %1: entri %2 tidak lagi sama dalam sejarah ini; sejarah sebelum "
                                    "sandaran itu dibuat telah ditulis semula."_s.arg(name)
                                        .arg(c->journalEnd)
                                  : u"Sandaran %1 tidak dapat disemak: %2"_s.arg(name, why));
    }
    if (checked)
        *checked = n;
    return out;
}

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

QString folderOf(const QString& databasePath)
{
    return QFileInfo(databasePath).absoluteDir().filePath(u"sandaran"_s);
}

QDateTime timeOfName(const QString& fileName)
{
    const auto n = parse(QFileInfo(fileName).fileName());
    return n ? n->time : QDateTime();
}

QList<Backup> list(const QString& databasePath)
{
    const QString base = QFileInfo(databasePath).completeBaseName();
    const QDir dir(folderOf(databasePath));
    QList<std::pair<Name, Backup>> found;
    for (const QFileInfo& f : dir.entryInfoList({u"*.db"_s}, QDir::Files)) {
        const auto n = parse(f.fileName());
        if (n && n->base == base)
            found.append({*n, Backup{f.absoluteFilePath(), n->time, f.size()}});
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return a.first.time != b.first.time ? a.first.time > b.first.time : a.first.number > b.first.number;
    });
    QList<Backup> out;
    for (const auto& [name, backup] : std::as_const(found))
        out << backup;
    return out;
}

std::optional<Contents> contentsOf(const QString& file, QString* error)
{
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
    const QString target = store::files::freeName(folder, stem(databasePath, time));
    snapshot::CopyOptions copy;
    copy.hooks = {options.afterSnapshot, options.whileCopying};
    copy.afterWrite = options.afterWrite;
    copy.progress = options.progress;
    const auto taken = snapshot::checkedCopy(databasePath, target, copy, error);
    if (!taken)
        return std::nullopt;
    // Only now, with a new backup that passed, may older ones go.
    prune(databasePath, time.date(), options.keep);
    if (options.progress)
        options.progress(1000);
    return Made{Backup{target, time, QFileInfo(target).size()}, taken->contents, taken->pageByPage};
}

bool changedSinceNewest(const QString& databasePath)
{
    const QList<Backup> backups = list(databasePath);
    if (backups.isEmpty())
        return true;
    const auto now = contentsOf(databasePath);
    const auto then = contentsOf(backups.first().path);
    return !now || !then || *now != *then;
}

QString copyTo(const QString& backupFile, const QString& folder, QString* error, const Progress& progress)
{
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
    return snapshot::checkedCopy(backupFile, target, copy, error) ? target : QString();
}

} // namespace kelumbar::backup
