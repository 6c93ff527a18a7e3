/*
 * Reads a workbook by running a Python script, named by KELUMBAR_XLSX_READER, and turning the JSON
 * it prints into sheets, rows and cells. The process must end normally with code 0 and print a
 * JSON array; otherwise there is no value.
 */
#include "xlsx_reader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

using namespace Qt::StringLiterals;

std::optional<QList<XlsxSheet>> readXlsx(const QString& path, QString* error)
{
    QProcess p;
    // Debian's interpreter, where python3-openpyxl is installed, whatever else is on the path.
    p.start(u"/usr/bin/python3"_s, {qEnvironmentVariable("KELUMBAR_XLSX_READER"), path});
    // Waits up to 60 seconds. QProcess buffers the output meanwhile, so reading it afterwards
    // loses nothing.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        if (error)
            *error = u"openpyxl: %1 %2"_s.arg(p.errorString(), QString::fromUtf8(p.readAllStandardError()));
        return std::nullopt;
    }
    QJsonParseError parsed;
    const QJsonDocument doc = QJsonDocument::fromJson(p.readAllStandardOutput(), &parsed);
    if (!doc.isArray()) {
        if (error)
            *error = parsed.errorString();
        return std::nullopt;
    }
    QList<XlsxSheet> sheets;
    for (const QJsonValue& s : doc.array()) {
        XlsxSheet sheet;
        sheet.name = s[u"name"_s].toString();
        const QJsonObject widths = s[u"widths"_s].toObject();
        // JSON keys are strings, so "2": 14.5 becomes widths[2] = 14.5; a width that is not a
        // number is left out.
        for (auto it = widths.begin(); it != widths.end(); ++it)
            if (it.value().isDouble())
                sheet.widths[it.key().toInt()] = it.value().toDouble();
        for (const QJsonValue& r : s[u"rows"_s].toArray()) {
            QList<XlsxCell> row;
            for (const QJsonValue& c : r.toArray()) {
                XlsxCell cell;
                // Anything but an object stays an empty cell and is still appended, so later cells
                // keep their column: [null, {...}] puts the second at index 1.
                if (c.isObject()) {
                    cell.number = c[u"type"_s].toString() == u"n";
                    cell.value = cell.number ? QVariant(c[u"value"_s].toDouble()) : QVariant(c[u"value"_s].toString());
                    cell.format = c[u"format"_s].toString();
                }
                row << cell;
            }
            sheet.rows << row;
        }
        sheets << sheet;
    }
    return sheets;
}
