#include "money_sql.h"

#include "store/engine/sqlite_statement.h"
#include "store/figures/numbers.h"

#include <array>
#include <charconv>
#include <cmath>

namespace kelumbar::reports {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The common case, an amount written "-?digits[.digits]" as the screens store it, worked
// out on its bytes by the same steps as numbers::money (round the third decimal half away
// from zero, group the whole part by three, no sign on zero). False for anything else.
// Room for the longest plain amount: 15 digits, 4 separators, sign, point and cents.
constexpr qsizetype kPlainMax = 24;

bool plainMoney(QByteArrayView text, char (&out)[kPlainMax], qsizetype& outLen)
{
    const char* p = text.data();
    qsizetype n = text.size(), i = 0;
    const bool negative = n > 0 && p[0] == '-';
    if (negative)
        ++i;
    const qsizetype wholeStart = i;
    while (i < n && isDigit(p[i]))
        ++i;
    qsizetype wholeLen = i - wholeStart;
    if (wholeLen == 0 || wholeLen > 15)
        return false;
    qsizetype fracStart = i, fracLen = 0;
    if (i < n) {
        if (p[i] != '.')
            return false;
        fracStart = ++i;
        while (i < n && isDigit(p[i]))
            ++i;
        if (i != n)
            return false;
        fracLen = n - fracStart;
    }

    // Whole digits without leading zeros (one digit at least), then the two cents.
    qsizetype ws = wholeStart;
    while (wholeLen > 1 && p[ws] == '0') {
        ++ws;
        --wholeLen;
    }
    std::array<char, 20> digits{}; // whole part and cents, with room for a carry in front
    qsizetype len = 0;
    digits[len++] = '0';
    for (qsizetype k = 0; k < wholeLen; ++k)
        digits[len++] = p[ws + k];
    digits[len++] = fracLen > 0 ? p[fracStart] : '0';
    digits[len++] = fracLen > 1 ? p[fracStart + 1] : '0';
    if (fracLen > 2 && p[fracStart + 2] >= '5') {
        qsizetype k = len - 1;
        while (digits[k] == '9')
            digits[k--] = '0';
        ++digits[k];
    }
    qsizetype start = digits[0] == '0' ? 1 : 0; // the carry digit, when it was used
    const qsizetype whole = len - 2 - start;
    if (whole > 15) // rounded past the largest amount: not the plain form
        return false;
    bool zero = true;
    for (qsizetype k = start; k < len; ++k)
        zero = zero && digits[k] == '0';

    qsizetype o = 0;
    if (negative && !zero)
        out[o++] = '-';
    for (qsizetype k = 0; k < whole; ++k) {
        if (k > 0 && (whole - k) % 3 == 0)
            out[o++] = ',';
        out[o++] = digits[start + k];
    }
    out[o++] = '.';
    out[o++] = digits[len - 2];
    out[o++] = digits[len - 1];
    outLen = o;
    return true;
}

// A number written "-?d{1,3}(,ddd)*[.d*]" or "-?d*[.d*]" without blanks, read on its bytes
// by the steps of numbers::readDouble. False when the text is not of that plain form.
bool plainDouble(QByteArrayView text, std::optional<double>& value)
{
    const char* p = text.data();
    const qsizetype n = text.size();
    char buf[64];
    qsizetype o = 0, i = 0;
    if (n > qsizetype(sizeof buf) - 2)
        return false;
    if (i < n && p[i] == '-') {
        buf[o++] = '-';
        ++i;
    }
    int group = 0;
    bool grouped = false;
    qsizetype wholeDigits = 0;
    for (; i < n && p[i] != '.'; ++i) {
        if (isDigit(p[i])) {
            buf[o++] = p[i];
            ++group;
            ++wholeDigits;
        } else if (p[i] == ',') {
            if (group == 0 || (grouped && group != 3) || (!grouped && group > 3)) {
                value.reset();
                return true;
            }
            grouped = true;
            group = 0;
        } else {
            return false; // blanks and anything else: the number rules decide
        }
    }
    if (grouped && group != 3) {
        value.reset();
        return true;
    }
    if (wholeDigits == 0)
        buf[o++] = '0';
    qsizetype fraction = 0;
    if (i < n) {
        const qsizetype point = o;
        buf[o++] = '.';
        for (++i; i < n; ++i) {
            if (!isDigit(p[i]))
                return false;
            buf[o++] = p[i];
            ++fraction;
        }
        if (fraction == 0)
            o = point;
    }
    if (wholeDigits == 0 && fraction == 0) {
        value.reset();
        return true;
    }
    double v = 0;
    const auto [end, ec] = std::from_chars(buf, buf + o, v);
    if (ec != std::errc() || end != buf + o || !std::isfinite(v))
        value.reset();
    else
        value = v;
    return true;
}

bool moneySql(QByteArrayView in, store::sqlite::TextOut& out)
{
    char plain[kPlainMax];
    qsizetype len = 0;
    if (plainMoney(in, plain, len)) {
        out.append(plain, len);
        return true;
    }
    const auto m = numbers::money(QString::fromUtf8(in));
    if (!m)
        return false; // no amount: copied as it is
    const QByteArray text = m->toUtf8();
    out.append(text.constData(), text.size());
    return true;
}

} // namespace

QByteArray moneyOrSameUtf8(QByteArrayView text)
{
    char plain[kPlainMax];
    qsizetype len = 0;
    if (plainMoney(text, plain, len))
        return QByteArray(plain, len);
    return numbers::moneyOrSame(QString::fromUtf8(text)).toUtf8();
}

std::optional<double> readDoubleUtf8(QByteArrayView text)
{
    std::optional<double> v;
    if (plainDouble(text, v))
        return v;
    return numbers::readDouble(QString::fromUtf8(text));
}

bool registerMoneyFunction(const QSqlDatabase& db)
{
    return store::sqlite::addTextFunction(db, kMoneyFunction, moneySql);
}

} // namespace kelumbar::reports
