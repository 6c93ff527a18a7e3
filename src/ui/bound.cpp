/*
 * Connects a line edit or a combo box to a field of a cursor: the widget's change signal goes to
 * noteChange(), and setText() puts a text into the widget.
 */
#include "bound.h"

namespace kelumbar::ui {

BoundLineEdit::BoundLineEdit(QLineEdit* box, store::Cursor& cursor, const QString& field)
    : store::Binding(cursor, field), m_box(box)
{
    QObject::connect(box, &QLineEdit::textChanged, box, [this] { noteChange(); });
    // Called here and not in the base constructor, where a virtual call would not yet reach this
    // class's overrides and m_box would not be set.
    start();
}

void BoundLineEdit::setText(const QString& text)
{
    m_box->setText(text);
    // Setting a text leaves the cursor at its end; moved back, a text longer than the box shows
    // its beginning.
    m_box->setCursorPosition(0);
}

BoundComboBox::BoundComboBox(QComboBox* box, store::Cursor& cursor, const QString& field)
    : store::Binding(cursor, field), m_box(box)
{
    QObject::connect(box, &QComboBox::currentTextChanged, box, [this] { noteChange(); });
    start();
}

void BoundComboBox::setText(const QString& text)
{
    // An empty text that is not an item leaves the index at -1, which clears the selection. With
    // three items, an unlisted text is added at index 3 and stays in the list afterwards.
    int i = m_box->findText(text);
    if (i < 0 && !text.isEmpty()) { // a stored value the list does not offer: show it as it is
        m_box->addItem(text);
        i = m_box->count() - 1;
    }
    m_box->setCurrentIndex(i);
}

QString BoundLineEdit::name() const
{
    return m_box->accessibleName().isEmpty() ? Binding::name() : m_box->accessibleName();
}

QString BoundComboBox::name() const
{
    return m_box->accessibleName().isEmpty() ? Binding::name() : m_box->accessibleName();
}

} // namespace kelumbar::ui
