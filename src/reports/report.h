#pragma once

#include "printing/surface.h"

#include <QSqlQuery>
#include <QString>
#include <QStringList>

// The summary report of the active selection on plain paper: the title, then per block of
// consecutive rows a heading, column headings, one line per account and the block totals, the
// amounts ending at their column's right; at the end the totals of the whole selection,
// "Jumlah Keseluruhan".
namespace kelumbar::reports {

// Orientation (1 portrait, 2 landscape) and origin of the report.
void beginReport(printing::Surface& surface, int orientation);

// The fields of a row that the report prints and sums: a query for it needs no others.
QStringList reportFields();

// Prints the report of every row of the active query over the selection, read once from
// before its first row to past its last, in the selection's order: laid out on its pages
// first, then printed, each page with "Muka surat N daripada M" at its foot, below the lowest
// line the page rule allows. Prints nothing, and gives false, when the selection is empty. The
// document stays open for the caller to end.
bool printReport(printing::Surface& surface, const QString& title, QSqlQuery& rows);

} // namespace kelumbar::reports
