/*
 * Holds the writing, money format and stall-block list rules of the account screen as plain text
 * work, without widgets.
 */
#include "kiraan.h"

#include "store/numbers.h"

using namespace Qt::StringLiterals;

namespace kelumbar::accounts {

void Boxes::set(int n, const QString& text)
{
    const bool changed = m_t[size_t(n)] != text;
    m_t[size_t(n)] = text;
    if (n == 14 && changed)
        m_t[13] = text;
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
