#pragma once

#include "store/operations/cursor.h"

#include <QComboBox>
#include <QLineEdit>

// The widget side of bound boxes: a text box (or a list) that shows a field of the current
// row of a cursor and is written back by the cursor's rule.
namespace kelumbar::ui {

class BoundLineEdit : public store::Binding
{
public:
    BoundLineEdit(QLineEdit* box, store::Cursor& cursor, const QString& field);
    QString text() const override { return m_box->text(); }
    QString name() const override;

protected:
    void setText(const QString& text) override;

private:
    QLineEdit* m_box;
};

// A list that is not editable: shows the item with the stored text.
class BoundComboBox : public store::Binding
{
public:
    BoundComboBox(QComboBox* box, store::Cursor& cursor, const QString& field);
    QString text() const override { return m_box->currentText(); }
    QString name() const override;

protected:
    void setText(const QString& text) override;

private:
    QComboBox* m_box;
};

} // namespace kelumbar::ui
