#pragma once

#include "ui/context.h"

#include <QWidget>

namespace kelumbar::accounts {

// The account screen: one stall account at a time.
class Form6 : public QWidget
{
    Q_OBJECT
public:
    explicit Form6(const ui::Context& context, QWidget* parent = nullptr);
    ~Form6() override;

    // Opens the cursors; false (with a notice shown) when the database cannot be read.
    bool load();

private:
    ui::Context m_ctx;
};

} // namespace kelumbar::accounts
