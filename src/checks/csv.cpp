/*
 * Turns rows into CSV bytes and writes them through QSaveFile, so the target keeps its former
 * content unless everything up to the commit succeeds.
 */
#include "csv.h"

#include <QSaveFile>

using namespace Qt::StringLiterals;

namespace kelumbar::checks {

QString csvLine(const QStringList& fields)
{
    QStringList out;
    for (const QString& f : fields) {
        // Quotes inside a quoted field are doubled: Ali "Boy", A becomes "Ali ""Boy"", A".
        const bool quote = f.contains(u',') || f.contains(u'"') || f.contains(u'\n') || f.contains(u'\r');
        out << (quote ? u"\""_s + QString(f).replace(u"\""_s, u"\"\""_s) + u"\""_s : f);
    }
    return out.join(u',');
}

bool writeCsv(const QString& path, const QList<QStringList>& rows, QString* error)
{
    QSaveFile file(path);
    const auto failed = [&] {
        if (error)
            *error = u"Fail \"%1\" tidak dapat ditulis: %2"_s.arg(path, file.errorString());
        file.cancelWriting();
        return false;
    };
    // The permissions are narrowed before the first byte is written, so the names are at no moment
    // in a file that others can read.
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return failed();
    QByteArray bytes("\xEF\xBB\xBF");
    for (const QStringList& r : rows)
        bytes += csvLine(r).toUtf8() + "\r\n";
    if (file.write(bytes) != bytes.size() || !file.commit())
        return failed();
    return true;
}

} // namespace kelumbar::checks
