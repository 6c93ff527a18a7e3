#pragma once

#include "store/journal/journal.h"

#include <QList>
#include <QRectF>
#include <QString>

// The data of the usage chart above a statement, and where its bars stand. No widgets.
namespace kelumbar::history {

struct Bar
{
    QString label;    // the reading's date, dd/MM/yy
    QString text;     // the usage as the journal holds it
    double value = 0; // the usage; 0 when the text is no number
    bool operator==(const Bar&) const = default;
};

// The usage of the last `count` readings of an account's entries, oldest first: the entries
// "Bacaan baru", and "Baki awal" and "Akaun baru", which carry the reading the journal saw
// first; an estimate, and a reading taken again in place of the one it replaced; not a reading
// taken back.
QList<Bar> usageBars(const QList<store::journal::Entry>& entries, int count = 12);

// The bars' rectangles in an area: the width divided into `slots` slots (more when there are
// more bars), the bars left to right in the middle ones, each in the middle of its slot and
// standing on the area's foot, its height in proportion to the largest value (which fills the
// area). A value of 0 or less has no height.
QList<QRectF> barRects(const QList<Bar>& bars, const QRectF& area, int slots = 12);

} // namespace kelumbar::history
