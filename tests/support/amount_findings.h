#pragma once

#include "checks/rules.h"

#include <QString>
#include <QStringView>

// What the checks say of the amounts of an account: the reasons the tables of stored amounts
// look for.
namespace kelumbar::checks {

// The checks' reason that a field holds no amount.
inline bool saysNoAmount(const Findings& found, QStringView field)
{
    for (const Finding& f : found)
        if (f.rule == Rule::JumlahTakSepadan &&
            f.reason.startsWith(QStringLiteral("Ruangan ") + field.toString()))
            return true;
    return false;
}

// The checks' reason that the total payable does not add up.
inline bool saysSumWrong(const Findings& found)
{
    for (const Finding& f : found)
        if (f.rule == Rule::JumlahTakSepadan &&
            f.reason.startsWith(QStringLiteral("Jumlah perlu bayar")))
            return true;
    return false;
}

} // namespace kelumbar::checks
