#include "damaged.h"

#include "backup/snapshot.h"
#include "store/connection.h"
#include "store/journal.h"
#include "store/versions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace kelumbar::app {

std::optional<backup::Backup> newestSoundBackup(const QString& databasePath)
{
    for (const backup::Backup& b : backup::list(databasePath))
        if (backup::inspect(b.path))
            return b;
    return std::nullopt;
}

IssuedAfter issuedAfter(const QString& databasePath, const QString& backupFile)
{
    IssuedAfter out;
    QString why;
    const auto receipts = backup::receiptsAfter(databasePath, backupFile, &why);
    const auto notices =
        receipts ? backup::noticesAfter(databasePath, backupFile, &why) : std::nullopt;
    if (!receipts || !notices) {
        out.readable = false;
        return out;
    }
    out.receipts = *receipts;
    out.notices = *notices;
    return out;
}

QString damagedName(const QString& databasePath, const QDateTime& time)
{
    const QFileInfo db(databasePath);
    const QString stem =
        u"%1-rosak-%2"_s.arg(db.completeBaseName(), time.toString(u"yyyyMMdd-HHmmss"_s));
    const QDir dir = db.absoluteDir();
    QString name = dir.filePath(stem + u".db"_s);
    for (int n = 2; QFileInfo::exists(name) || QFileInfo::exists(name + u"-wal"_s); ++n)
        name = dir.filePath(u"%1-%2.db"_s.arg(stem).arg(n));
    return name;
}

QString restoreOverDamaged(const QString& databasePath, const backup::Backup& from,
                           const IssuedAfter& issued, QString* keptAs,
                           const backup::Progress& progress, bool* replaced)
{
    if (replaced)
        *replaced = false;
    const backup::Spare spare(from.path); // the keeping rule leaves the backup being restored
    const QString kept = damagedName(databasePath, store::journal::now());
    const QString wal = databasePath + u"-wal"_s, shm = databasePath + u"-shm"_s;
    // A second name for the damaged file: its bytes stay as they are, whatever takes its name.
    if (::link(QFile::encodeName(databasePath).constData(), QFile::encodeName(kept).constData()) !=
        0)
        return u"Fail yang rosak tidak dapat disimpan sebagai \"%1\", maka tiada apa-apa "
               "dipulihkan."_s.arg(QDir::toNativeSeparators(kept));
    // Its WAL goes with it: the file put in place must never read the damaged file's pages.
    const bool hadWal = QFileInfo::exists(wal);
    if (hadWal && !QFile::rename(wal, kept + u"-wal"_s)) {
        QFile::remove(kept);
        return u"Fail yang rosak tidak dapat disimpan sebagai \"%1\", maka tiada apa-apa "
               "dipulihkan."_s.arg(QDir::toNativeSeparators(kept));
    }
    QFile::remove(shm);

    backup::snapshot::CopyOptions copy;
    copy.readOnly = true;
    copy.replace = true;
    copy.progress = backup::snapshot::part(progress, 0, 900);
    QString why;
    const auto taken = backup::snapshot::checkedCopy(from.path, databasePath, copy, &why);
    if (!taken) {
        // The damaged file keeps its name, and its WAL comes back.
        if (hadWal)
            QFile::rename(kept + u"-wal"_s, wal);
        QFile::remove(kept);
        return u"Sandaran \"%1\" tidak dapat dipulihkan; fail pangkalan data tidak diubah. %2"_s
            .arg(QDir::toNativeSeparators(from.path), why);
    }
    if (replaced)
        *replaced = true;
    if (keptAs)
        *keptAs = kept;

    // A copy of an older version is brought up to date, a backup kept before, as at start.
    QString stepError;
    if (!store::upgrade(databasePath, &stepError,
                        [&](int) { return backup::make(databasePath, &stepError).has_value(); }))
        return stepError;

    const QString keptName = QFileInfo(kept).fileName();
    const QString now = store::journal::isoTime(store::journal::now());
    QList<store::resit::Lost> lost = issued.receipts;
    QList<store::notis::Lost> lostNotices = issued.notices;
    for (auto& l : lost) {
        if (l.sandaran.isEmpty())
            l.sandaran = keptName;
        if (l.dipulihkan.isEmpty())
            l.dipulihkan = now;
    }
    for (auto& l : lostNotices) {
        if (l.sandaran.isEmpty())
            l.sandaran = keptName;
        if (l.dipulihkan.isEmpty())
            l.dipulihkan = now;
    }
    store::Connection conn(databasePath);
    const bool recorded =
        conn.open(&why) &&
        conn.write(
            [&](QSqlDatabase& db, QSqlError& err) {
                if (!store::resit::recordLost(db, lost, err) ||
                    !store::notis::recordLost(db, lostNotices, err))
                    return false;
                store::journal::Draft d;
                d.kind = store::journal::Kind::Pemulihan;
                d.catatan = u"Dipulihkan daripada \"%1\" kerana fail pangkalan data rosak. Fail "
                            "yang rosak disimpan sebagai \"%2\"."_s.arg(
                                QFileInfo(from.path).fileName(), keptName);
                if (!lost.isEmpty())
                    d.catatan += u" %1 resit (%2) dikeluarkan selepas sandaran itu dibuat; "
                                 "nombornya tidak akan digunakan lagi."_s.arg(lost.size())
                                     .arg(backup::lostRuns(lost));
                if (!lostNotices.isEmpty())
                    d.catatan += u" %1 notis (%2) dikeluarkan selepas sandaran itu dibuat; "
                                 "nombornya tidak akan digunakan lagi."_s.arg(lostNotices.size())
                                     .arg(backup::lostRuns(lostNotices));
                if (!issued.readable)
                    d.catatan += u" Resit dan notis fail yang rosak tidak dapat dibaca."_s;
                return store::journal::append(db, d, err) != 0;
            },
            &why);
    if (!recorded)
        return u"Sandaran telah dipulihkan tetapi resit atau notis yang hilang tidak dapat "
               "direkodkan. %1"_s.arg(why);
    if (progress)
        progress(1000);
    return {};
}

} // namespace kelumbar::app
