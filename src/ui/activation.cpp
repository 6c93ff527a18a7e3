#include "activation.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

namespace kelumbar::ui {

ActivationWatcher::ActivationWatcher(QWidget* window) : QObject(window), m_window(window)
{
    m_previous = QGuiApplication::focusWindow();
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
        return; // between two windows; the previous one is still the one that counts
    QWindow* before = m_previous;
    m_previous = now;
    if (now != m_window->windowHandle() || before == now)
        return;
    if (!isOwnDialog(before))
        Q_EMIT activated();
}

} // namespace kelumbar::ui
