#include "usage_chart.h"

#include <QPainter>

using namespace Qt::StringLiterals;

namespace kelumbar::history {

UsageChart::UsageChart(QWidget* parent) : QWidget(parent)
{
    setMinimumSize(480, 150);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void UsageChart::setBars(QList<Bar> bars)
{
    m_bars = std::move(bars);
    QStringList said;
    for (const Bar& b : m_bars)
        said << u"%1: %2"_s.arg(b.label, b.text);
    setAccessibleDescription(said.join(u"; "_s));
    update();
}

QRectF UsageChart::barArea() const
{
    const int line = fontMetrics().height();
    return QRectF(rect()).adjusted(8, line + 6, -8, -(line + 6));
}

void UsageChart::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.setPen(palette().color(QPalette::Mid));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    p.setPen(Qt::black);
    if (m_bars.isEmpty()) {
        p.drawText(rect(), Qt::AlignCenter, u"Tiada bacaan."_s);
        return;
    }
    const QRectF area = barArea();
    const QList<QRectF> rects = barRects(m_bars, area);
    const int line = fontMetrics().height();
    for (qsizetype i = 0; i < m_bars.size(); ++i) {
        const QRectF& r = rects[i];
        p.fillRect(r, kBarColour);
        // The figure and the date are centred on the bar, as wide as its slot.
        const double slot = r.width() / 0.6;
        const double left = r.center().x() - slot / 2;
        p.drawText(QRectF(left, r.top() - line - 2, slot, line), Qt::AlignHCenter | Qt::AlignBottom,
                   m_bars[i].text);
        p.drawText(QRectF(left, area.bottom() + 3, slot, line), Qt::AlignHCenter | Qt::AlignTop,
                   m_bars[i].label);
    }
    p.setPen(palette().color(QPalette::Dark));
    p.drawLine(QPointF(area.left(), area.bottom()), QPointF(area.right(), area.bottom()));
}

} // namespace kelumbar::history
