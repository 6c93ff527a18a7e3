/*
 * Takes typed millimetres to tenths, tenths to twips and twips to new offsets, in whole numbers
 * throughout.
 */
#include "alignment.h"

#include <QRegularExpression>

#include <cstdlib>

using namespace Qt::StringLiterals;

namespace kelumbar::printing {

std::optional<int> readTenthsOfMm(const QString& text)
{
    // Every part is optional, so "+" or "." matches too and is refused below for want of a digit;
    // ".5" gives 5. Four digits at most keep the product with 567 within an int.
    static const QRegularExpression mm(u"^([+-]?)(\\d{0,4})(?:\\.(\\d)?)?$"_s);
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 0;
    const auto m = mm.match(t);
    if (!m.hasMatch() || (m.captured(2).isEmpty() && m.captured(3).isEmpty()))
        return std::nullopt;
    const int tenths = m.captured(2).toInt() * 10 + m.captured(3).toInt();
    return m.captured(1) == u"-" ? -tenths : tenths;
}

int twipsOfTenths(int tenths)
{
    // 56.7 twips a millimetre is 567 a centimetre: 5.67 a tenth, in whole numbers.
    const int hundredths = std::abs(tenths) * 567;
    const int twips = (hundredths + 50) / 100;
    // The sign returns after rounding: -15 gives 8505 hundredths, then 85, then -85.
    return tenths < 0 ? -twips : twips;
}

std::optional<Offsets> realigned(Offsets old, int right, int down)
{
    const Offsets moved{old.kiri - twipsOfTenths(right), old.atas - twipsOfTenths(down)};
    for (int v : {moved.kiri, moved.atas})
        if (v < kOffsetMin || v > kOffsetMax)
            return std::nullopt;
    return moved;
}

} // namespace kelumbar::printing
