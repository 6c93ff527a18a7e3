#include "restore.h"

#include "snapshot.h"
#include "store/versions.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace kelumbar::backup {

std::optional<Restored> restore(const QString& databasePath, const QString& file, QString* error,
                                const Progress& progress, bool* replaced)
{
    if (replaced)
        *replaced = false;
    const auto fail = [&](const QString& why) -> std::optional<Restored> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    QString why;
    Options first;
    first.progress = snapshot::part(progress, 0, 450);
    const auto safety = make(databasePath, &why, first);
    if (!safety)
        return fail(u"Sandaran fail semasa tidak dapat dibuat, maka tiada apa-apa dipulihkan. %1"_s.arg(why));
    // A connection still open keeps its WAL beside the file; a file put in its place would
    // then be read with the old file's pages.
    if (QFileInfo::exists(databasePath + u"-wal"_s))
        return fail(u"Pangkalan data masih dibuka oleh tetingkap lain, maka tiada apa-apa dipulihkan."_s);

    snapshot::CopyOptions copy;
    copy.readOnly = true;
    copy.replace = true;
    copy.progress = snapshot::part(progress, 450, 950);
    const auto taken = snapshot::checkedCopy(file, databasePath, copy, &why);
    if (!taken)
        return fail(u"Fail \"%1\" tidak dapat dipulihkan; pangkalan data tidak diubah. %2"_s.arg(
            QDir::toNativeSeparators(file), why));
    if (replaced)
        *replaced = true;

    // A copy of an older version is brought up to date as at start, a backup kept before.
    QString stepError;
    if (!store::upgrade(databasePath, &stepError, [&](int) { return make(databasePath, &stepError).has_value(); }))
        return fail(stepError);
    if (progress)
        progress(1000);
    return Restored{safety->backup, taken->contents};
}

} // namespace kelumbar::backup
