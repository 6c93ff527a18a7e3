#pragma once

#include "surface.h"

#include <QString>

// The foot of every page of a printout that may run to several pages (the summary report,
// the statement, the collection report): "Muka surat N daripada M".
namespace kelumbar::printing {

QString pageFootText(int page, int pages);

// The foot of page `page` of `pages` in Verdana 8 at `x`, its top at `y`: the first place
// below the lowest line that the printout's page rule lets onto a page, so that no other item
// of the page moves for it.
void printPageFoot(Surface& surface, float x, float y, int page, int pages);

} // namespace kelumbar::printing
