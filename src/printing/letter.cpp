/*
 * Writes texts on the line at y, each cut by fitTexts in the font in force. No method here moves
 * y, so a label and its value share a line.
 */
#include "letter.h"

#include "fit.h"

using namespace Qt::StringLiterals;

namespace kelumbar::printing {

// The right margin is worked out once, so paper and orientation must be set before.
Letter::Letter(Surface& surface, float margin, float valueAt, float top)
    : s(surface), left(margin), right(surface.ScaleWidth() - margin), valueAt(valueAt), y(top)
{
}

void Letter::font(float size, bool bold)
{
    s.FontName(u"Verdana"_s);
    s.FontSize(size);
    s.FontBold(bold);
}

void Letter::at(float x, const QString& text, float end)
{
    s.CurrentX(x);
    s.CurrentY(y);
    s.Print(fitTexts(s, {text}, end - x).constFirst());
}

void Letter::centred(const QString& text, float size, bool bold)
{
    font(size, bold);
    const QString fitted = fitTexts(s, {text}, right - left).constFirst();
    // The text is fitted first so that the width centred is that of the shortened text.
    at(left + (right - left - s.TextWidth(fitted)) / 2, fitted, right);
}

void Letter::label(const QString& text, float size)
{
    font(size, false);
    // With valueAt 3000 the label ends by 2800, where the colon begins.
    at(left, text, left + valueAt - 200);
    at(left + valueAt - 200, u":"_s, left + valueAt);
}

void Letter::labelled(const QString& text, const QString& value, float size, bool bold)
{
    label(text, size);
    // Set again because label leaves the font not bold.
    font(size, bold);
    at(left + valueAt, value, right);
}

} // namespace kelumbar::printing
