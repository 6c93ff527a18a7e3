/*
 * Turns texts into whole sen or exact decimals, calculates on them and writes them back. Reading
 * goes through the number rules, then through digit limits and rounding; a refused text yields a
 * reason instead of an amount. Sums, differences and products are formed in 128 bits and tested
 * against the limit before they are narrowed, so the test sees the true result. Texts for amounts
 * and for exact numbers in the money format share one formatter working in hundredths. Nothing is
 * kept between calls.
 */
#include "money.h"

#include "numbers.h"

using namespace Qt::StringLiterals;

namespace kelumbar::money {

namespace {

using Wide = __int128;

// Eighteen nines fit in a qint64, while nineteen would not.
constexpr int kMaxDigits = 18; // of an exact number
// Fifteen whole digits and two decimals make the 17 digits of kMaxSen.
constexpr int kStoredDigits = 15;

Wide tenTo(int n)
{
    Wide p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

std::optional<Sen> checked(Wide v)
{
    // Tested while still wide: after narrowing, a value too large could look like a valid one.
    if (v > kMaxSen || v < -kMaxSen)
        return std::nullopt;
    return Sen::of(qint64(v));
}

// Digits of the whole part without leading zeros.
QString significantWhole(const QString& whole)
{
    qsizetype z = 0;
    // "000" becomes empty, so zeros in front do not count towards a digit limit.
    while (z < whole.size() && whole[z] == u'0')
        ++z;
    return whole.mid(z);
}

// A decimal in sen: the whole part, two decimals, the third rounding halves away from zero.
Read fromDecimal(const numbers::Decimal& d, int maxWhole, bool typedAmount)
{
    const QString whole = significantWhole(d.whole);
    if (whole.size() > maxWhole)
        return {std::nullopt, Why::TooLarge};
    if (typedAmount) {
        // Zeros past the second decimal are harmless: "12.500" is taken and "12.505" refused.
        for (qsizetype i = 2; i < d.fraction.size(); ++i)
            if (d.fraction[i] != u'0')
                return {std::nullopt, Why::Decimals};
    }
    Wide v = 0;
    for (QChar c : whole)
        v = v * 10 + (c.unicode() - u'0');
    for (int i = 0; i < 2; ++i)
        v = v * 10 + (i < d.fraction.size() ? d.fraction[i].unicode() - u'0' : 0);
    // The third decimal alone decides: 1.2349 gives 123 sen and 1.235 gives 124. The sign is put
    // on afterwards, so -1.235 gives -124, away from zero.
    if (d.fraction.size() > 2 && d.fraction[2] >= u'5')
        ++v;
    if (d.negative)
        v = -v;
    // Rounding can carry past the limit even when the digit count was allowed: 999999999999999.995
    // is refused here.
    const auto sen = checked(v);
    if (!sen)
        return {std::nullopt, Why::TooLarge};
    // `why` has no meaning when `sen` holds a value.
    return {sen, Why::NotANumber};
}

// Hundredths as "#,##0.00" (grouped) or "0.00".
QString hundredths(Wide v, bool grouped)
{
    const bool negative = v < 0;
    if (negative)
        v = -v;
    QString digits;
    do {
        digits.prepend(QChar(u'0' + int(v % 10)));
        v /= 10;
    } while (v > 0);
    // Three digits at least, so that one stands before the point: 5 becomes "005" and then "0.05".
    while (digits.size() < 3)
        digits.prepend(u'0');
    const QString whole = digits.left(digits.size() - 2);
    QString out;
    out.reserve(whole.size() + whole.size() / 3 + 4);
    for (qsizetype k = 0; k < whole.size(); ++k) {
        // A comma goes where the digits left are a multiple of three: in 1234567, before the 2 and
        // before the 5.
        if (grouped && k > 0 && (whole.size() - k) % 3 == 0)
            out += u',';
        out += whole[k];
    }
    out += u'.';
    out += digits.right(2);
    const bool zero = digits.count(u'0') == digits.size();
    if (negative && !zero)
        out.prepend(u'-');
    return out;
}

// digits × 10^-scale rounded to hundredths, halves away from zero.
Wide roundToHundredths(Wide digits, int scale)
{
    if (scale <= 2)
        return digits * tenTo(2 - scale);
    const Wide d = tenTo(scale - 2);
    const bool negative = digits < 0;
    // Rounds the size and restores the sign, so both signs round alike: -12350 at scale 4 gives
    // 123 with remainder 50 of 100, hence -124.
    const Wide m = negative ? -digits : digits;
    Wide q = m / d;
    if (2 * (m % d) >= d)
        ++q;
    return negative ? -q : q;
}

} // namespace

std::optional<Sen> add(Sen a, Sen b)
{
    return checked(Wide(a.count()) + b.count());
}

std::optional<Sen> subtract(Sen a, Sen b)
{
    return checked(Wide(a.count()) - b.count());
}

Read stored(QStringView text)
{
    const auto d = numbers::parseDecimal(text);
    if (!d)
        return {std::nullopt, Why::NotANumber};
    return fromDecimal(*d, kStoredDigits, false);
}

Read stored(QByteArrayView utf8)
{
    // The texts the program writes are plain ASCII: read on their bytes, nothing copied, by the
    // same rules as numbers::parseDecimal. Anything else goes through the text.
    qsizetype i = 0, n = utf8.size();
    while (i < n && (utf8[i] == ' ' || utf8[i] == '\t'))
        ++i;
    while (n > i && (utf8[n - 1] == ' ' || utf8[n - 1] == '\t'))
        --n;
    const bool negative = i < n && utf8[i] == '-';
    if (negative)
        ++i;
    Wide v = 0;
    int digits = 0, group = 0, fraction = 0;
    bool grouped = false, any = false, roundUp = false, point = false;
    for (; i < n; ++i) {
        const char c = utf8[i];
        if (c >= '0' && c <= '9') {
            any = true;
            if (point) {
                // Two decimals enter the value, the third only sets the rounding, and later ones
                // are counted but change nothing.
                if (fraction < 2)
                    v = v * 10 + (c - '0');
                else if (fraction == 2)
                    roundUp = c >= '5';
                ++fraction;
            } else {
                // Zeros in front are not counted as digits, though they do count in `group`, which
                // checks the places of the commas.
                if (digits > 0 || c != '0')
                    ++digits;
                if (digits > kStoredDigits)
                    return {std::nullopt, Why::TooLarge};
                v = v * 10 + (c - '0');
                ++group;
            }
        } else if (c == ',' && !point) {
            // The first group has one to three digits and each later one exactly three: "1,234"
            // passes, while "1234,567" and "12,34,567" are refused.
            if (group == 0 || (grouped && group != 3) || (!grouped && group > 3))
                return {std::nullopt, Why::NotANumber};
            grouped = true;
            group = 0;
        } else if (c == '.' && !point) {
            if (grouped && group != 3)
                return {std::nullopt, Why::NotANumber};
            // From here a second point or a comma matches neither branch above and the text is
            // refused.
            point = true;
        } else if (static_cast<unsigned char>(c) >= 0x80) {
            // Starts again from the whole text, dropping what was read so far.
            return stored(QString::fromUtf8(utf8));
        } else {
            return {std::nullopt, Why::NotANumber};
        }
    }
    // The last group of a number without a point is checked here, as in "1,23"; with a point it
    // was checked at the point.
    if (!point && grouped && group != 3)
        return {std::nullopt, Why::NotANumber};
    // Refuses texts with no digit at all, such as an empty one, "-" or ".".
    if (!any)
        return {std::nullopt, Why::NotANumber};
    // Brings the value to sen before rounding: "7" becomes 700 and "7.5" becomes 750.
    for (int k = std::min(fraction, 2); k < 2; ++k)
        v *= 10;
    if (roundUp)
        ++v;
    return {Sen::of(qint64(negative ? -v : v)), Why::NotANumber};
}

Read typed(QStringView text)
{
    const auto d = numbers::parseDecimal(text);
    if (!d)
        return {std::nullopt, Why::NotANumber};
    return fromDecimal(*d, kTypedDigits, true);
}

QString refusal(Why why)
{
    switch (why) {
    case Why::Decimals:
        return u"Amaun hanya boleh mempunyai dua tempat perpuluhan."_s;
    case Why::TooLarge:
        return u"Amaun terlalu besar."_s;
    case Why::NotANumber:
        break;
    }
    return u"Amaun bukan nombor."_s;
}

QString text(Sen sen)
{
    return hundredths(sen.count(), true);
}

QString plain(Sen sen)
{
    return hundredths(sen.count(), false);
}

double ringgit(Sen sen)
{
    return double(sen.count()) / 100.0;
}

bool Exact::operator==(const Exact& other) const
{
    // Compares values, not fields, so 335 at scale 1 equals 3350 at scale 2.
    return compare(*this, other) == 0;
}

std::optional<Exact> exact(QStringView text)
{
    const auto d = numbers::parseDecimal(text);
    if (!d)
        return std::nullopt;
    QString whole = significantWhole(d->whole);
    QString fraction = d->fraction;
    // Done before the digits are counted, so padding cannot push a number past the limit.
    // "1,234.50" becomes 12345 at scale 1, and "0.00" becomes 0 at scale 0.
    while (!fraction.isEmpty() && fraction.back() == u'0')
        fraction.chop(1);
    if (whole.size() + fraction.size() > kMaxDigits)
        return std::nullopt;
    qint64 v = 0;
    for (QChar c : whole + fraction)
        v = v * 10 + (c.unicode() - u'0');
    return Exact{d->negative ? -v : v, int(fraction.size())};
}

namespace {

// Both at the larger scale; no value when a number would not fit.
bool align(const Exact& a, const Exact& b, Wide& x, Wide& y, int& scale)
{
    scale = std::max(a.scale, b.scale);
    // With at most 18 digits and 18 decimals on each side, the scaled values stay within 10^36,
    // which 128 bits hold.
    x = Wide(a.digits) * tenTo(scale - a.scale);
    y = Wide(b.digits) * tenTo(scale - b.scale);
    return true;
}

} // namespace

std::optional<Exact> difference(const Exact& a, const Exact& b)
{
    Wide x, y;
    int scale;
    align(a, b, x, y, scale);
    Wide v = x - y;
    // Shortens the result: 12.5 - 2.5 is 100 at scale 1 and becomes 10 at scale 0. Whole numbers
    // keep their zeros because the loop stops at scale 0.
    while (scale > 0 && v % 10 == 0) {
        v /= 10;
        --scale;
    }
    if (v > Wide(999'999'999'999'999'999) || v < -Wide(999'999'999'999'999'999))
        return std::nullopt;
    return Exact{qint64(v), scale};
}

int compare(const Exact& a, const Exact& b)
{
    Wide x, y;
    int scale;
    align(a, b, x, y, scale);
    return x < y ? -1 : (x > y ? 1 : 0);
}

QString shown(const Exact& e)
{
    return hundredths(roundToHundredths(e.digits, e.scale), true);
}

QString plain(const Exact& e)
{
    QString s = QString::number(e.digits < 0 ? -e.digits : e.digits);
    if (e.scale > 0) {
        // There must be more digits than decimals, so that one is left before the point: 5 at
        // scale 2 becomes "005", then "0.05".
        while (s.size() <= e.scale)
            s.prepend(u'0');
        s.insert(s.size() - e.scale, u'.');
    }
    if (e.digits < 0)
        s.prepend(u'-');
    return s;
}

std::optional<Sen> times(const Exact& quantity, const Exact& price)
{
    const Wide product = Wide(quantity.digits) * price.digits; // below 10^36
    // The full product is rounded once. 33.5 × 1.255 is 420425 at scale 4, giving 42.04; rounding
    // the price to 1.26 first would give 42.21.
    return checked(roundToHundredths(product, quantity.scale + price.scale));
}

} // namespace kelumbar::money
