#include "kiraan.h"

#include "store/figures/numbers.h"

using namespace Qt::StringLiterals;

namespace kelumbar::accounts {

void Boxes::set(int n, const QString& text)
{
    const bool changed = m_t[size_t(n)] != text;
    m_t[size_t(n)] = text;
    if (n == 14 && changed)
        m_t[13] = text;
}

QString refusalText(const store::figures::Refusal& r, const QString& box)
{
    using money::Why;
    if (r.ruled())
        return r.reason;
    if (r.why == Why::Decimals || (r.typedAmount && r.why == Why::TooLarge))
        return money::refusal(r.why);
    const QString what = box.isEmpty() ? u"Nilai caj minimum dalam tetapan sistem"_s
                                       : u"Nilai dalam ruangan "_s + box;
    return what + (r.why == Why::NotANumber ? u" bukan nombor."_s : u" terlalu besar."_s);
}

void bentuk(Boxes& b)
{
    for (int n : {10, 13, 14, 15, 16, 17, 18, 19, 11})
        b.set(n, numbers::moneyOrSame(b[n]));
}

QStringList blockList(const QStringList& geraiInOrder)
{
    QStringList list;
    QString previous;
    // Blocks A, A, B give empty, A, B: a run is added when the next begins, the last after the
    // loop.
    for (const QString& g : geraiInOrder) {
        if (g != previous)
            list << previous;
        previous = g;
    }
    list << previous;
    return list;
}

} // namespace kelumbar::accounts
