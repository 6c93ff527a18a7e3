#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// A table as a window shows it, written out for a spreadsheet: the exporter every window uses.
namespace kelumbar::exporting {

// One cell: a text, or an amount. An amount is kept as the text the window shows it with
// ("1,250.00"); windows align it to the right.
struct Cell
{
    QString text;
    bool amount = false;

    static Cell of(const QString& text) { return {text, false}; }
    static Cell money(const QString& text) { return {text, true}; }
    bool operator==(const Cell&) const = default;
};
using Row = QList<Cell>;

struct Table
{
    QString title; // names the table in messages
    QStringList headings;
    QList<Row> rows;
};

// RFC 4180 CSV in UTF-8 with a byte-order mark (so that a spreadsheet reads the letters
// right): the headings, then the rows, each line ended by CR LF; a field that holds a comma,
// a quote or a line break is quoted, its quotes doubled.
QByteArray csv(const Table& table);

// Writes the CSV into a temporary file beside `path` and renames it into place: when writing
// fails nothing is left under that name (a file already there stays as it was) and `error`
// says why, in Malay.
bool writeCsv(const Table& table, const QString& path, QString* error);

} // namespace kelumbar::exporting
