#include "form6.h"

using namespace Qt::StringLiterals;

namespace kelumbar::accounts {

Form6::Form6(const ui::Context& context, QWidget* parent) : QWidget(parent, Qt::Window), m_ctx(context)
{
    setObjectName(u"Form6"_s);
    setAttribute(Qt::WA_DeleteOnClose);
}

Form6::~Form6() = default;

bool Form6::load() { return true; }

} // namespace kelumbar::accounts
