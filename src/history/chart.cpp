#include "chart.h"

#include "store/figures/meter.h"
#include "store/figures/numbers.h"

#include <QDateTime>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace kelumbar::history {

QList<Bar> usageBars(const QList<store::journal::Entry>& entries, int count)
{
    QList<Bar> bars;
    // The readings that stand: a reading taken again or taken back is no bar.
    std::vector<store::meter::Step> steps;
    steps.reserve(size_t(entries.size()));
    for (const auto& e : entries)
        steps.push_back(e.kind() ? store::meter::stepOf(*e.kind()) : store::meter::Step::Other);
    const std::vector<bool> stands = store::meter::live(steps);
    for (auto it = entries.crbegin(); it != entries.crend() && bars.size() < count; ++it) {
        // `it` runs backwards while `stands` is indexed forwards: with 5 entries the first step
        // gives 5 - 0 - 1 = 4, the newest.
        if (!stands[size_t(entries.crend() - it - 1)])
            continue;
        const QDateTime t = QDateTime::fromString(it->masa, Qt::ISODate);
        const auto value = numbers::readDouble(it->kegunaan);
        bars.prepend({t.isValid() ? t.toString(u"dd/MM/yy"_s) : it->masa.left(10), it->kegunaan,
                      value.value_or(0)});
    }
    return bars;
}

QList<QRectF> barRects(const QList<Bar>& bars, const QRectF& area, int slots)
{
    QList<QRectF> out;
    if (bars.isEmpty())
        return out;
    double top = 0;
    for (const Bar& b : bars)
        top = std::max(top, b.value);
    // An area 120 wide with 12 slots and 3 bars gives slots of 10, the first starting at 45 and
    // its bar, 6 wide, at 47.
    const double slot = area.width() / double(std::max<qsizetype>(bars.size(), slots));
    const double left = area.left() + (area.width() - slot * double(bars.size())) / 2;
    const double width = slot * 0.6;
    for (qsizetype i = 0; i < bars.size(); ++i) {
        const double h = top > 0 && bars[i].value > 0 ? area.height() * bars[i].value / top : 0;
        out << QRectF(left + slot * double(i) + (slot - width) / 2, area.bottom() - h, width, h);
    }
    return out;
}

} // namespace kelumbar::history
