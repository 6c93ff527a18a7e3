#include "damaged.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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

QString restoreOverDamaged(const QString& databasePath, const backup::Backup& from,
                           const IssuedAfter& issued, QString* keptAs,
                           const backup::Progress& progress, bool* replaced)
{
    const backup::Spare spare(from.path); // the keeping rule leaves the backup being restored
    const backup::Damaged damaged{issued.receipts, issued.notices, issued.readable};
    QString why;
    const auto done =
        backup::restoreOverDamaged(databasePath, from.path, damaged, &why, progress, replaced);
    if (!done)
        return why;
    if (keptAs)
        *keptAs = done->safety.path;
    return {};
}

} // namespace kelumbar::app
