/*
 * Makes buttons, labels and date boxes with their common settings. Each is created without a
 * parent, so the caller must put it in a layout or give it one, which then owns it.
 */
#include "controls.h"

#include <QDateEdit>
#include <QLabel>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace kelumbar::ui {

QPushButton* button(const QString& name, const QString& caption)
{
    auto* b = new QPushButton(caption);
    b->setObjectName(name);
    // In a QDialog a push button is auto-default unless told otherwise, and Enter in a text box
    // could then press it.
    b->setAutoDefault(false);
    return b;
}

QLabel* label(const QString& name, const QString& caption)
{
    auto* l = new QLabel(caption);
    l->setObjectName(name);
    return l;
}

QDateEdit* dateBox(const QString& name, const QString& accessible)
{
    auto* d = new QDateEdit;
    d->setObjectName(name);
    d->setAccessibleName(accessible);
    d->setDisplayFormat(u"dd/MM/yyyy"_s);
    d->setCalendarPopup(true);
    return d;
}

} // namespace kelumbar::ui
