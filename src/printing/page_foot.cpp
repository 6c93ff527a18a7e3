/*
 * Prints the page number line in a font it sets itself and leaves in force, so a caller sets its
 * own again before further text.
 */
#include "page_foot.h"

using namespace Qt::StringLiterals;

namespace kelumbar::printing {

QString pageFootText(int page, int pages)
{
    return u"Muka surat %1 daripada %2"_s.arg(page).arg(pages);
}

void printPageFoot(Surface& surface, float x, float y, int page, int pages)
{
    surface.FontName(u"Verdana"_s);
    surface.FontSize(8);
    surface.FontBold(false);
    surface.CurrentX(x);
    surface.CurrentY(y);
    surface.Print(pageFootText(page, pages));
}

} // namespace kelumbar::printing
