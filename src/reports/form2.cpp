#include "form2.h"

using namespace Qt::StringLiterals;

namespace kelumbar::reports {

Form2::Form2(const ui::Context& context, QWidget* parent) : QWidget(parent, Qt::Window), m_ctx(context)
{
    setObjectName(u"Form2"_s);
    setAttribute(Qt::WA_DeleteOnClose);
}

Form2::~Form2() = default;

bool Form2::load() { return true; }

} // namespace kelumbar::reports
