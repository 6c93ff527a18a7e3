#pragma once

#include <QString>

#include <optional>

// The offsets kiri and atas of the bill form moved by what the test page showed on a form.
namespace kelumbar::printing {

// The offsets are whole twips within these bounds, so that every printed position stays
// within 16 bits.
inline constexpr int kOffsetMin = -9999;
inline constexpr int kOffsetMax = 9999;

struct Offsets
{
    int kiri = 0;
    int atas = 0;
    bool operator==(const Offsets&) const = default;
};

// Millimetres as the clerk types them, with one decimal at most ("2", "-1.5", "+0.5"), in
// tenths of a millimetre; blanks around are ignored and an empty text is 0. No value for
// anything else.
std::optional<int> readTenthsOfMm(const QString& text);

// Tenths of a millimetre in whole twips, at 56.7 twips to the millimetre, halves rounded away
// from zero.
int twipsOfTenths(int tenths);

// The offsets that put the guide lines where the form wants them, when they were printed
// `right` tenths of a millimetre right of it and `down` below it (negative: left and up):
// the old offsets less those distances. No value when a new offset falls outside the bounds.
std::optional<Offsets> realigned(Offsets old, int right, int down);

} // namespace kelumbar::printing
