#include "store/figures/money.h"

#include "store/figures/numbers.h"

#include <cmath>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace kelumbar::money {

namespace {

using Wide = __int128;

constexpr int kMaxDigits = 18; // of an exact number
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
    if (v > kMaxSen || v < -kMaxSen)
        return std::nullopt;
    return Sen::of(qint64(v));
}

// Digits of the whole part without leading zeros.
QString significantWhole(const QString& whole)
{
    qsizetype z = 0;
    while (z < whole.size() && whole[z] == u'0')
        ++z;
    return whole.mid(z);
}

unsigned unit(char c)
{
    return static_cast<unsigned char>(c);
}
unsigned unit(char16_t c)
{
    return c;
}

// The one reading of an amount's text, on its UTF-16 units or its UTF-8 bytes alike: every
// character the number rules (numbers::parseDecimal) take is ASCII, so that any other unit or
// byte is no number and needs no decoding. The whole part has at most `maxWhole` digits after
// its leading zeros; the third decimal rounds halves away from zero, and an amount that rounds
// past the largest is too large; a typed amount has no decimal but zeros after the second.
// A text that is no number is that before it is too large.
template <typename Unit> Read readAmount(const Unit* p, qsizetype n, int maxWhole, bool typedAmount)
{
    const Read none{std::nullopt, Why::NotANumber};
    qsizetype i = 0;
    while (i < n && (unit(p[i]) == ' ' || unit(p[i]) == '\t'))
        ++i;
    while (n > i && (unit(p[n - 1]) == ' ' || unit(p[n - 1]) == '\t'))
        --n;
    const bool negative = i < n && unit(p[i]) == '-';
    if (negative)
        ++i;
    Wide whole = 0;
    int significant = 0, group = 0;
    bool grouped = false, anyWhole = false;
    for (; i < n && unit(p[i]) != '.'; ++i) {
        const unsigned c = unit(p[i]);
        if (c >= '0' && c <= '9') {
            anyWhole = true;
            ++group;
            if (significant > 0 || c != '0')
                ++significant;
            if (significant <= maxWhole)
                whole = whole * 10 + (c - '0');
        } else if (c == ',') {
            if (group == 0 || (grouped && group != 3) || (!grouped && group > 3))
                return none;
            grouped = true;
            group = 0;
        } else {
            return none;
        }
    }
    if (grouped && group != 3)
        return none;
    int fraction = 0, cents = 0;
    bool roundUp = false, pastCents = false;
    if (i < n) { // at the point
        for (++i; i < n; ++i) {
            const unsigned c = unit(p[i]);
            if (c < '0' || c > '9')
                return none;
            if (fraction < 2)
                cents = cents * 10 + int(c - '0');
            else if (fraction == 2)
                roundUp = c >= '5';
            pastCents = pastCents || (fraction >= 2 && c != '0');
            ++fraction;
        }
    }
    if (!anyWhole && fraction == 0)
        return none;
    if (significant > maxWhole)
        return {std::nullopt, Why::TooLarge};
    if (typedAmount && pastCents)
        return {std::nullopt, Why::Decimals};
    for (int k = fraction; k < 2; ++k)
        cents *= 10;
    Wide v = whole * 100 + cents + (roundUp ? 1 : 0);
    if (negative)
        v = -v;
    const auto sen = checked(v);
    if (!sen)
        return {std::nullopt, Why::TooLarge};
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
    while (digits.size() < 3)
        digits.prepend(u'0');
    const QString whole = digits.left(digits.size() - 2);
    QString out;
    out.reserve(whole.size() + whole.size() / 3 + 4);
    for (qsizetype k = 0; k < whole.size(); ++k) {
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
    return readAmount(text.utf16(), text.size(), kStoredDigits, false);
}

Read stored(QByteArrayView utf8)
{
    // On the bytes SQLite holds, nothing copied.
    return readAmount(utf8.data(), utf8.size(), kStoredDigits, false);
}

Read storedValue(const QVariant& value)
{
    if (value.typeId() == QMetaType::QString)
        return stored(QStringView(value.toString()));
    return stored(QStringView(storedText(value)));
}

QString storedText(const QVariant& value)
{
    if (value.isNull())
        return QString();
    const int type = value.typeId();
    if (type != QMetaType::Double && type != QMetaType::Float)
        return value.toString();
    // SQLite's "%!.15g": C's "%.15g" with ".0" where no point would be shown; no "-" on a zero;
    // infinities "Inf" and "-Inf" (a NaN is held as no value).
    const double d = value.toDouble();
    if (std::isnan(d))
        return QString();
    if (std::isinf(d))
        return d < 0 ? u"-Inf"_s : u"Inf"_s;
    if (d == 0)
        return u"0.0"_s;
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.15g", d);
    QString out = QString::fromLatin1(buf);
    if (!out.contains(u'.')) {
        const qsizetype e = out.indexOf(u'e');
        out.insert(e < 0 ? out.size() : e, u".0"_s);
    }
    return out;
}

Read typed(QStringView text)
{
    return readAmount(text.utf16(), text.size(), kTypedDigits, true);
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
    return compare(*this, other) == 0;
}

std::optional<Exact> exact(QStringView text)
{
    const auto d = numbers::parseDecimal(text);
    if (!d)
        return std::nullopt;
    QString whole = significantWhole(d->whole);
    QString fraction = d->fraction;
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
    return checked(roundToHundredths(product, quantity.scale + price.scale));
}

} // namespace kelumbar::money
