#include "store/figures/numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

namespace kelumbar::numbers {

namespace {

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}
bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

std::string toAscii(const Decimal& d)
{
    std::string s;
    s.reserve(d.whole.size() + d.fraction.size() + 3);
    if (d.negative)
        s += '-';
    s += d.whole.isEmpty() ? std::string("0") : d.whole.toStdString();
    if (!d.fraction.isEmpty()) {
        s += '.';
        s += d.fraction.toStdString();
    }
    return s;
}

template <typename T> std::optional<T> read(QStringView text)
{
    const auto d = parseDecimal(text);
    if (!d)
        return std::nullopt;
    const std::string s = toAscii(*d);
    T value{};
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

template <typename T> QString write(T value, int significant)
{
    if (!std::isfinite(value))
        return QStringLiteral("-");
    if (value == 0)
        return QStringLiteral("0");
    char buf[64];
    const auto res =
        std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, significant - 1);
    std::string sci(buf, res.ptr);
    const bool negative = sci.front() == '-';
    if (negative)
        sci.erase(0, 1);
    const auto e = sci.find('e');
    const int exponent = std::stoi(sci.substr(e + 1));
    std::string digits;
    for (char c : sci.substr(0, e))
        if (c != '.')
            digits += c;
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();

    std::string out;
    if (exponent < 0) {
        out = "0." + std::string(size_t(-exponent - 1), '0') + digits;
    } else if (size_t(exponent) + 1 >= digits.size()) {
        out = digits + std::string(size_t(exponent) + 1 - digits.size(), '0');
    } else {
        out = digits.substr(0, size_t(exponent) + 1) + '.' + digits.substr(size_t(exponent) + 1);
    }
    if (negative)
        out.insert(out.begin(), '-');
    return QString::fromLatin1(out.data(), qsizetype(out.size()));
}

} // namespace

std::optional<Decimal> parseDecimal(QStringView text)
{
    qsizetype i = 0, n = text.size();
    while (i < n && isBlank(text[i]))
        ++i;
    while (n > i && isBlank(text[n - 1]))
        --n;

    Decimal d;
    if (i < n && text[i] == u'-') {
        d.negative = true;
        ++i;
    }
    // Whole part: groups of digits; once a "," appears every later group has three digits.
    int group = 0;
    bool grouped = false;
    for (; i < n && text[i] != u'.'; ++i) {
        const QChar c = text[i];
        if (isDigit(c)) {
            d.whole += c;
            ++group;
        } else if (c == u',') {
            if (group == 0 || (grouped && group != 3) || (!grouped && group > 3))
                return std::nullopt;
            grouped = true;
            group = 0;
        } else {
            return std::nullopt;
        }
    }
    if (grouped && group != 3)
        return std::nullopt;
    if (i < n) { // at the point
        for (++i; i < n; ++i) {
            if (!isDigit(text[i]))
                return std::nullopt;
            d.fraction += text[i];
        }
    }
    if (d.whole.isEmpty() && d.fraction.isEmpty())
        return std::nullopt;
    return d;
}

std::optional<double> readDouble(QStringView text)
{
    return read<double>(text);
}
std::optional<float> readSingle(QStringView text)
{
    return read<float>(text);
}

bool tooLargeForDouble(QStringView text)
{
    const auto d = parseDecimal(text);
    if (!d)
        return false;
    const std::string s = toAscii(*d);
    double value{};
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // Out of range below (a fraction too small) is not too large.
    const bool big =
        std::any_of(d->whole.cbegin(), d->whole.cend(), [](QChar c) { return c != u'0'; });
    return big &&
           (ec == std::errc::result_out_of_range || (ec == std::errc() && std::isinf(value)));
}

QString writeDouble(double value)
{
    return write(value, 15);
}
QString writeSingle(float value)
{
    return write(value, 7);
}

std::optional<QString> money(QStringView text)
{
    if (!readDouble(text))
        return std::nullopt;
    Decimal d = *parseDecimal(text);

    QString whole = d.whole;
    QString cents = d.fraction.left(2).leftJustified(2, u'0');
    const bool roundUp = d.fraction.size() > 2 && d.fraction[2] >= u'5';
    // Leading zeros go; at least one digit stays before the point.
    qsizetype z = 0;
    while (z < whole.size() - 1 && whole[z] == u'0')
        ++z;
    whole = whole.mid(z);
    if (whole.isEmpty())
        whole = QStringLiteral("0");

    if (roundUp) {
        QString all = whole + cents;
        qsizetype k = all.size() - 1;
        while (k >= 0 && all[k] == u'9') {
            all[k] = u'0';
            --k;
        }
        if (k < 0)
            all.prepend(u'1');
        else
            all[k] = QChar(all[k].unicode() + 1);
        whole = all.left(all.size() - 2);
        cents = all.right(2);
    }

    QString out;
    out.reserve(whole.size() + whole.size() / 3 + 4);
    for (qsizetype k = 0; k < whole.size(); ++k) {
        if (k > 0 && (whole.size() - k) % 3 == 0)
            out += u',';
        out += whole[k];
    }
    out += u'.';
    out += cents;
    const bool zero = whole == u"0" && cents == u"00";
    if (d.negative && !zero)
        out.prepend(u'-');
    return out;
}

QString money(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("-");
    return *money(writeDouble(value));
}

QString moneyOrSame(const QString& text)
{
    auto m = money(text);
    return m ? *m : text;
}

QString billField(const QString& text)
{
    return text.size() >= 8 ? text : text.rightJustified(8, u' ');
}

} // namespace kelumbar::numbers
