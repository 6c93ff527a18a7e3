#pragma once

#include <Qt>

class QDateEdit;
class QLabel;
class QPushButton;
class QString;

// Small pieces every window builds its controls with.
namespace kelumbar::ui {

// A window with a title and a close box but no minimise or maximise button.
inline constexpr Qt::WindowFlags kFixedWindow =
    Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;

// A command button known by its control name; Enter in a box does not press it.
QPushButton* button(const QString& name, const QString& caption);
// A label known by its control name.
QLabel* label(const QString& name, const QString& caption);
// A date box written dd/MM/yyyy, with a calendar to pick from.
QDateEdit* dateBox(const QString& name, const QString& accessible);

} // namespace kelumbar::ui
