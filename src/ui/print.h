#pragma once

#include "context.h"
#include "printing/surface.h"

#include <functional>

class QWidget;

namespace kelumbar::ui {

// Draws a whole document on the surface it is given: every page, without ending it.
using Drawing = std::function<void(printing::Surface& surface)>;

// One printout of the program, the way every printout goes: drawn on a new surface of the
// context's printers for the job `what` ("bil", "laporan", ...), ended, and its outcome told
// when it needs telling (a PDF written for want of a printer, a failure). True when the
// document was printed or saved; only then may the caller say or store that it was printed.
bool print(const Context& context, QWidget* parent, const QString& what, const Drawing& draw);

} // namespace kelumbar::ui
