#pragma once

#include <QString>
#include <QStringView>
#include <optional>

// How the screens read numbers from box texts and write them back.
namespace kelumbar::numbers {

// A decimal number exactly as a box text writes it.
struct Decimal
{
    bool negative = false;
    QString whole;    // digits before the point, without separators (may be empty: ".5")
    QString fraction; // digits after the point
};

// Optional leading "-", "," between groups of three digits, "." as the decimal point,
// blanks around the number ignored. Anything else is no number.
std::optional<Decimal> parseDecimal(QStringView text);

// The text as an IEEE double or single; no value when it is no number or out of range.
std::optional<double> readDouble(QStringView text);
std::optional<float> readSingle(QStringView text);
// A decimal number in the form above that is too large for a double ("1" and 400 zeros).
bool tooLargeForDouble(QStringView text);

// Plain decimal with 15 (double) or 7 (single) significant digits, no trailing zeros.
// A value that is no finite number is written "-".
QString writeDouble(double value);
QString writeSingle(float value);

// "#,##0.00", rounding halves away from zero on the decimal value that the text shows.
std::optional<QString> money(QStringView text);
// A value that is no finite number (a sum too large for a double) is written "-".
QString money(double value);
// Money format applied to a box: a text that is no number stays as it is.
QString moneyOrSame(const QString& text);

// "@@@@@@@@": blanks in front up to eight characters; longer texts whole.
QString billField(const QString& text);

} // namespace kelumbar::numbers
