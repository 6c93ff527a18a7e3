#pragma once

#include "export/table.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>

// "Eksport" of the report window: the selection and the totals of its blocks, for the finance
// office's spreadsheet. No widgets.
namespace kelumbar::reports {

// Two tables: the selection as the report window's grid shows it (its eight columns, its rows
// in their order), titled `title` on the sheet "Laporan"; and on the sheet "Jumlah" the five
// totals of the totals frame for every block of the selection, one row per block in the order
// in which the blocks first come, then the grand total. No value (and the reason) when the
// selection cannot be read.
std::optional<QList<exporting::Table>> reportTables(const QSqlDatabase& db, const QString& title,
                                                    QString* error);

// The files an export to `path` writes: the workbook, or the CSV file and the one of the totals
// beside it ("laporan-Jumlah.csv").
QStringList exportFiles(const QString& path);

// Those tables written in the format the suffix of `path` names: one workbook (.xlsx) or two
// CSV files (.csv, the totals beside it); `written` names the files. False with the reason.
bool exportReport(const QSqlDatabase& db, const QString& title, const QString& path, QStringList* written,
                  QString* error);

} // namespace kelumbar::reports
