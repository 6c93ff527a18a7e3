#pragma once

#include "printing/surface.h"
#include "receipt.h"

#include <QStringList>

// The official receipt printed on plain A5 portrait (A4 where the printer has no A5). No widgets.
namespace kelumbar::receipts {

// "RESIT RASMI", the council, the number, date and time, the payer, the amount in figures and
// in words, the total payable before and the balance after, the revenue code where set, the
// collecting officer and the line that it needs no signature. A copy carries "SALINAN" across
// it, and a cancelled receipt's copy says so with its reason. One page; the document stays open
// for the caller to end.
void printReceipt(printing::Surface& surface, const Receipt& receipt, bool copy);

// `text` broken between its words into lines that each end within `width` twips in the
// surface's current font; a word wider than that stands alone on its line.
QStringList wrap(printing::Surface& surface, const QString& text, float width);
// The same, a word wider than `width` broken between its characters: every character of the
// text is printed, within the width.
QStringList wrapWhole(printing::Surface& surface, const QString& text, float width);

} // namespace kelumbar::receipts
