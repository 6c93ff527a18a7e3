#pragma once

#include "store/figures/figures.h"

#include <QString>
#include <QStringList>
#include <array>

// The boxes of the account screen as texts, Text1..Text19 by number, and the money format the
// screen applies to them. No widgets. The figures themselves are worked out by the store
// (store/figures/figures.h), in sen, on the account as stored.
namespace kelumbar::accounts {

// The texts of the boxes Text1..Text19, by number. Writing a new text into the current
// bill (14) copies it into the charge box (13), as the screen's mirror does.
class Boxes
{
public:
    const QString& operator[](int n) const { return m_t[size_t(n)]; }
    void set(int n, const QString& text);

private:
    std::array<QString, 20> m_t;
};

// A refusal that names the stored minimum charge rather than a box.
inline constexpr int kKadarTetap = -1;

// Why a step was refused, as the screen says it: the reason of a rule (a reading below the
// previous one, a date that is no date) as it is; an amount typed with too many decimals or
// digits; else the value of the box named `box` (empty: the stored minimum charge) is no number
// or too large.
QString refusalText(const store::figures::Refusal& r, const QString& box);

// The money format on Text10, Text13..Text19 and Text11, in that order.
void bentuk(Boxes& b);

// The stall-block list: the empty entry, then one entry per run of consecutive equal blocks.
QStringList blockList(const QStringList& geraiInOrder);

} // namespace kelumbar::accounts
