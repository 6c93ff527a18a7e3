#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <QVariant>
#include <compare>
#include <optional>

// Money as a whole number of sen, from the moment a text is read to the moment a text is
// written: every charge, total, payment and sum of the program is worked out in sen. A text is
// read by the number rules (numbers.h) and rounded to the sen as the money format rounds it;
// an amount is written in the money format "#,##0.00".
namespace kelumbar::money {

class Sen
{
public:
    constexpr Sen() = default;
    static constexpr Sen of(qint64 sen) { return Sen(sen); }
    constexpr qint64 count() const { return m_sen; }

    constexpr Sen operator-() const { return Sen(-m_sen); }
    constexpr auto operator<=>(const Sen&) const = default;

private:
    constexpr explicit Sen(qint64 sen) : m_sen(sen) {}
    qint64 m_sen = 0;
};

// The largest amount the program takes or writes: 15 digits before the point. Sums of it over a
// million accounts still fit in 64 bits.
inline constexpr qint64 kMaxSen = 99'999'999'999'999'999; // 999,999,999,999,999.99

// Sums and differences; no value when the result passes the largest amount.
std::optional<Sen> add(Sen a, Sen b);
std::optional<Sen> subtract(Sen a, Sen b);

// Why a text gives no amount.
enum class Why
{
    NotANumber, // no number by the number rules
    TooLarge,   // more digits before the point than an amount may have
    Decimals,   // a typed amount with more than two decimals
};

struct Read
{
    std::optional<Sen> sen;
    Why why = Why::NotANumber;
    explicit operator bool() const { return sen.has_value(); }
    Sen operator*() const { return *sen; }
    const Sen* operator->() const { return &*sen; }
};

// A stored amount: any number of decimals, rounded to the sen halves away from zero (what the
// money format shows of it), up to 15 digits before the point, and no amount that rounds past
// the largest (999,999,999,999,999.995 is too large). The one reading of a stored amount, one
// rule on the text's UTF-16 units or its UTF-8 bytes: the engines' fast paths hand it the bytes
// SQLite holds (sqlite3_column_text, read without a copy) or a server's value as QtSql gives it,
// and every other reader of an amount (the checks, the totals, the receipts) calls these.
Read stored(QStringView text);
Read stored(QByteArrayView utf8);
// A stored value as QtSql hands it over (a server's row, a QSqlQuery on the file): read as the
// text storedText() gives, the text SQLite's fast paths read from sqlite3_column_text.
Read storedValue(const QVariant& value);
// The text of a stored value: a text as it is, no value the empty text, a whole number its
// digits ("25"), a real number as SQLite writes it as text ("%!.15g": "1234.5", "100.0",
// "1.0e+15"). The accounts' columns are TEXT on both engines, so that a number written into
// one is held as its text already; a file written by another program may hold numbers of its
// own type, which every reader then reads alike.
QString storedText(const QVariant& value);
// An amount the clerk typed: at most two decimals and at most 12 digits before the point.
Read typed(QStringView text);
inline constexpr int kTypedDigits = 12;

// The Malay sentence of a refusal of a typed amount.
QString refusal(Why why);

// "#,##0.00": "," between groups of three digits, two decimals, "-" when negative (never "-0.00").
QString text(Sen sen);
// Two decimals, no separators ("-1234.50"): as a number cell of an export holds it.
QString plain(Sen sen);
// The ringgit as a double, for a number cell of a workbook only; never summed.
double ringgit(Sen sen);

// A decimal number held exactly: digits × 10^-scale. Readings, usages and unit prices are no
// amounts of money but are worked with exactly too.
struct Exact
{
    qint64 digits = 0;
    int scale = 0;
    bool operator==(const Exact& other) const;
};
// By the number rules; no value for a number of more than 18 digits or no number.
std::optional<Exact> exact(QStringView text);
std::optional<Exact> difference(const Exact& a, const Exact& b);
int compare(const Exact& a, const Exact& b);
// The number as the money format shows it (usages are shown so too): "1,234.50".
QString shown(const Exact& e);
// Plain decimal without trailing zeros ("34", "33.5").
QString plain(const Exact& e);

// quantity × price rounded once to the sen, halves away from zero; no value past the largest
// amount.
std::optional<Sen> times(const Exact& quantity, const Exact& price);

} // namespace kelumbar::money
