#include "activation.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

namespace kelumbar::ui {

ActivationWatcher::ActivationWatcher(QWidget* window) : QObject(window), m_window(window)
{
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &ActivationWatcher::focusChanged);
}

bool ActivationWatcher::isOwnDialog(QWindow* w) const
{
    const QWindow* mine = m_window->windowHandle();
    for (QWindow* p = w ? w->transientParent() : nullptr; p; p = p->transientParent())
        if (p == mine)
            return true;
    return false;
}

void ActivationWatcher::focusChanged(QWindow* now)
{
    if (!now)
        return; // between two windows; the one before still counts
    // The dialog may be gone by the time the focus comes back: judge it while it has the focus.
    const bool mine = now == m_window->windowHandle();
    if (mine && !m_lastWasMine && !m_lastWasOwnDialog)
        Q_EMIT activated();
    m_lastWasMine = mine;
    m_lastWasOwnDialog = isOwnDialog(now);
}

} // namespace kelumbar::ui
