#pragma once

#include "printing/surface.h"
#include "store/cursor.h"

#include <QString>

// The summary report of the active selection on plain paper: the title, then per block of
// consecutive rows a heading, column headings, one line per account and the block totals.
namespace kelumbar::reports {

// Orientation (1 portrait, 2 landscape) and origin of the report.
void beginReport(printing::Surface& surface, int orientation);

// Prints the report of every row of the selection (Data2), walked from its first row, and
// leaves the cursor past its last row. Prints nothing when the selection is empty. The
// document stays open for the caller to end.
void printReport(printing::Surface& surface, const QString& title, store::Cursor& selection);

} // namespace kelumbar::reports
