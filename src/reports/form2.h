#pragma once

#include "ui/context.h"

#include <QWidget>

namespace kelumbar::reports {

// The report window: the active selection, its block totals and printouts.
class Form2 : public QWidget
{
    Q_OBJECT
public:
    explicit Form2(const ui::Context& context, QWidget* parent = nullptr);
    ~Form2() override;

    // Opens the cursors; false (with a notice shown) when the database cannot be read.
    bool load();

private:
    ui::Context m_ctx;
};

} // namespace kelumbar::reports
