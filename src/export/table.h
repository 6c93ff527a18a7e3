#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// A table as a window shows it, written out for a spreadsheet, as CSV or as an Excel workbook:
// the exporter every window uses.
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
    QString title; // names the table in messages; the first row of its sheet in a workbook
    QStringList headings;
    QList<Row> rows;
    QString sheet = {}; // the name of its sheet in a workbook, and of its CSV file beside the first
};

// RFC 4180 CSV in UTF-8 with a byte-order mark (so that a spreadsheet reads the letters
// right): the headings, then the rows, each line ended by CR LF; a field that holds a comma,
// a quote or a line break is quoted, its quotes doubled. A text cell is written inert (amounts
// stay numbers).
QByteArray csv(const Table& table);

// A text a spreadsheet would run as a formula (one that begins with "=", "+", "-", "@", a tab or
// a carriage return) with an apostrophe in front; any other text as it is.
QString inert(const QString& text);

// Writes the CSV into a temporary file beside `path` and renames it into place: when writing
// fails nothing is left under that name (a file already there stays as it was) and `error`
// says why, in Malay.
bool writeCsv(const Table& table, const QString& path, QString* error);

// An Excel workbook (Office Open XML) of the tables, a sheet each in order, named by `sheet`
// (else "Helaian N"): the title in its first row, the headings in the second, then the rows.
// An amount that is a number by the program's number rules is that number, shown "#,##0.00",
// so that a spreadsheet can add it; any other text stays text, exactly. Every column is as wide
// as its longest text, 60 characters at most. Empty, with the reason in Malay, when it cannot be
// made.
QByteArray xlsx(const QList<Table>& sheets, QString* error);

// The workbook written as writeCsv writes: whole or nothing under `path`.
bool writeXlsx(const QList<Table>& sheets, const QString& path, QString* error);

// The files writeTables writes as CSV: `path` for the first table, and for each further one a
// file beside it named after its sheet ("laporan.csv", "laporan-Jumlah.csv").
QStringList csvFiles(const QList<Table>& tables, const QString& path);

// The tables in the format the suffix of `path` names: ".xlsx" one workbook, ".csv" one CSV
// file each (csvFiles). `written` gets the files written. When writing fails nothing is left
// under any of the names (a file already there stays as it was when it was not reached) and
// `error` says why, in Malay.
bool writeTables(const QList<Table>& tables, const QString& path, QStringList* written,
                 QString* error);

} // namespace kelumbar::exporting
