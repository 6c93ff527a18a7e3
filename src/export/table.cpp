#include "table.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace kelumbar::exporting {

namespace {

void field(QByteArray& out, const QString& text)
{
    static const QString special = u",\"\r\n"_s;
    const bool quoted =
        std::any_of(text.begin(), text.end(), [](QChar c) { return special.contains(c); });
    if (!quoted) {
        out += text.toUtf8();
        return;
    }
    out += '"';
    out += QString(text).replace(u'"', u"\"\""_s).toUtf8();
    out += '"';
}

void line(QByteArray& out, const QStringList& fields)
{
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i)
            out += ',';
        field(out, fields[i]);
    }
    out += "\r\n";
}

// Why a file could not be written there, for the clerk to act on.
QString reason(const QString& path, const QSaveFile& file)
{
    const QFileInfo target(path);
    const QString folder = QDir::toNativeSeparators(target.absolutePath());
    if (!QFileInfo(target.absolutePath()).isDir())
        return u"Folder \"%1\" tidak wujud."_s.arg(folder);
    if (target.isDir())
        return u"\"%1\" ialah sebuah folder."_s.arg(
            QDir::toNativeSeparators(target.absoluteFilePath()));
    if (!QFileInfo(target.absolutePath()).isWritable())
        return u"Folder \"%1\" tidak membenarkan fail ditulis di dalamnya."_s.arg(folder);
    switch (file.error()) {
    case QFileDevice::WriteError:
    case QFileDevice::ResourceError:
        return u"Fail tidak dapat ditulis sepenuhnya: ruang cakera mungkin sudah penuh."_s;
    case QFileDevice::RenameError:
        return u"Fail yang sedia ada tidak dapat diganti."_s;
    case QFileDevice::PermissionsError:
        return u"Tiada kebenaran untuk menulis fail ini."_s;
    default:
        return u"Fail tidak dapat ditulis."_s;
    }
}

} // namespace

QByteArray csv(const Table& table)
{
    QByteArray out = "\xEF\xBB\xBF";
    line(out, table.headings);
    for (const Row& row : table.rows) {
        QStringList texts;
        for (const Cell& c : row)
            texts << c.text;
        line(out, texts);
    }
    return out;
}

bool writeCsv(const Table& table, const QString& path, QString* error)
{
    QSaveFile file(path);
    const QByteArray bytes = csv(table);
    const bool ok = !QFileInfo(path).isDir() && file.open(QIODevice::WriteOnly) &&
                    file.write(bytes) == bytes.size() && file.commit();
    // A temporary file not committed is removed with the QSaveFile.
    if (!ok) {
        if (error)
            *error = u"%1 tidak dapat disimpan ke \"%2\". %3"_s.arg(
                table.title.isEmpty() ? u"Jadual"_s : table.title, QDir::toNativeSeparators(path),
                reason(path, file));
    }
    return ok;
}

} // namespace kelumbar::exporting
