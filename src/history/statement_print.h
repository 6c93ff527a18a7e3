#pragma once

#include "printing/surface.h"
#include "statement.h"

#include <QList>
#include <QString>

// The statement printed on plain A4 portrait: laid out on pages first, so that every page's
// foot can name the page count, then printed. No widgets.
namespace kelumbar::history {

struct PrintedText
{
    float x, y;
    float size;
    bool bold;
    QString text;
    float width = 0;    // the column's width, 0 for none; a text longer ends there with "…"
    bool right = false; // an amount: printed whole, ending at the column's right
};
struct PrintedRule
{
    float x, y, dx;
};
struct PrintedPage
{
    QList<PrintedText> texts;
    QList<PrintedRule> rules;
    float foot = 0; // the top of "Muka surat N daripada M", printed after the texts
};

// The council's name, "PENYATA AKAUN", the account, the range and the opening balance; the
// column headings (again at the top of every further page) and a line per entry; the closing
// balance; "Muka surat N daripada M" at the foot of every page. `pageHeight` is the printable
// height in twips; nothing goes below it less 1000.
QList<PrintedPage> layoutStatement(const Statement& statement, float pageHeight);

// Portrait, origin at the corner of the printable area, the pages laid out for its height,
// printed. The document stays open for the caller to end.
void printStatement(printing::Surface& surface, const Statement& statement);

} // namespace kelumbar::history
