#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>

#include <optional>

// A workbook read back by openpyxl (Debian's python3-openpyxl), not by the library that wrote it.
struct XlsxCell
{
    bool number = false;
    QVariant value; // a double for a number, a QString for a text; invalid for an empty cell
    QString format; // the number format shown
    QString text() const { return value.toString(); }
};
struct XlsxSheet
{
    QString name;
    QList<QList<XlsxCell>> rows;
    QMap<int, double> widths; // the columns given a width, from 0
};

// The sheets of the workbook; no value, with the reader's own words in `error`, when it could
// not be read.
std::optional<QList<XlsxSheet>> readXlsx(const QString& path, QString* error);
