#include "print.h"

using namespace Qt::StringLiterals;

namespace kelumbar::ui {

bool print(const Context& context, QWidget* parent, const QString& what, const Drawing& draw)
{
    auto surface = context.printers ? context.printers(what) : nullptr;
    if (!surface)
        return tellPrintResult(*context.dialogs, parent,
                               {printing::PrintResult::Outcome::Failed, {}, u"Tiada pencetak."_s});
    draw(*surface);
    return tellPrintResult(*context.dialogs, parent, surface->EndDoc());
}

} // namespace kelumbar::ui
