#pragma once

#include "surface.h"

#include <QString>

namespace kelumbar::printing {

// A page written from the top down, as a receipt or a notice is: a text at a place, cut where
// it must end; a line centred between the margins; a label, its colon and its value. `y` is
// where the next line stands; the caller moves it on.
class Letter
{
public:
    // `margin` from the left and right edges of the printable area; a value begins `valueAt`
    // from the left margin, its label's colon 200 twips before.
    Letter(Surface& surface, float margin, float valueAt, float top);

    void font(float size, bool bold);
    void at(float x, const QString& text, float end);
    void centred(const QString& text, float size, bool bold);
    // The label and its colon in `size` points, not bold.
    void label(const QString& text, float size);
    // The label, then the value in `size` points, bold or not, cut at the right margin.
    void labelled(const QString& text, const QString& value, float size, bool bold);

    Surface& s;
    float left, right, valueAt;
    float y;
};

} // namespace kelumbar::printing
