#pragma once

#include <QObject>

class QWidget;
class QWindow;

namespace kelumbar::ui {

// Tells a window when it becomes the program's active window: first showing, a return to it
// from another window of the program, or its menu button while it is open. The system
// reports the return from one of the window's own message or input boxes as an activation
// too; that one is not passed on.
class ActivationWatcher : public QObject
{
    Q_OBJECT
public:
    explicit ActivationWatcher(QWidget* window);

Q_SIGNALS:
    void activated();

private:
    void focusChanged(QWindow* now);
    bool isOwnDialog(QWindow* w) const;

    QWidget* m_window;
    // What had the focus last: this window itself, or one of its own dialogs.
    bool m_lastWasMine = false;
    bool m_lastWasOwnDialog = false;
};

} // namespace kelumbar::ui
