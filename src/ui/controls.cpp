#include "controls.h"

#include <QPushButton>

namespace kelumbar::ui {

QPushButton* button(const QString& name, const QString& caption)
{
    auto* b = new QPushButton(caption);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

} // namespace kelumbar::ui
