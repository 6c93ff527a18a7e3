/*
 * Builds and checks account references that end in a Luhn check digit. Both directions share
 * luhnDigit: ref1 appends its result to the padded key, and readRef1 has luhnHolds compare it with
 * the last digit before taking the key back out.
 */
#include "ref1.h"

using namespace Qt::StringLiterals;

namespace kelumbar::bank {

int luhnDigit(QStringView digits)
{
    if (digits.isEmpty())
        return -1;
    int sum = 0;
    bool twice = true; // the digit next to the check digit is doubled
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        const QChar c = digits[i];
        if (c < u'0' || c > u'9')
            return -1;
        int d = c.unicode() - u'0';
        // For "00001234", from the right: 4 doubled is 8, then 3, 2 doubled is 4, then 1. The sum
        // is 16 and the check digit 4.
        if (twice) {
            d *= 2;
            if (d > 9)
                d -= 9;
        }
        sum += d;
        twice = !twice;
    }
    // The outer remainder turns 10 into 0 when the sum is already a multiple of ten.
    return (10 - sum % 10) % 10;
}

bool luhnHolds(QStringView digits)
{
    if (digits.size() < 2)
        return false;
    const QChar last = digits.back();
    return last >= u'0' && last <= u'9' && luhnDigit(digits.chopped(1)) == last.unicode() - u'0';
}

QString ref1(qint64 key)
{
    const QString digits = u"%1"_s.arg(key, 8, 10, QChar(u'0'));
    return digits + QChar(u'0' + luhnDigit(digits));
}

Ref1Read readRef1(QStringView text)
{
    const QStringView t = text.trimmed();
    Ref1Read out;
    // At most 18 digits leaves 17 for the key, which a qint64 can hold.
    bool digits = t.size() >= 2 && t.size() <= 18;
    for (QChar c : t)
        digits = digits && c >= u'0' && c <= u'9';
    if (!digits) {
        out.why =
            t.isEmpty() ? u"Tiada Ref-1."_s : u"Ref-1 \"%1\" bukan nombor rujukan akaun."_s.arg(t);
        return out;
    }
    if (!luhnHolds(t)) {
        out.why = u"Digit semak Ref-1 %1 salah."_s.arg(t);
        return out;
    }
    out.key = t.chopped(1).toLongLong();
    return out;
}

} // namespace kelumbar::bank
