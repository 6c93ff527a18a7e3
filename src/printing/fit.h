#pragma once

#include "surface.h"

#include <QStringList>

namespace kelumbar::printing {

// The texts of one print made to end within `width` twips in the surface's current font, for
// a column that ends where the next item of the line begins. Texts that fit come back as they
// are. Otherwise the text that crosses the end keeps the characters that fit before "…"
// (U+2026), blanks before it dropped, and the texts after it print nothing; when not even "…"
// fits, every text prints nothing. The list keeps its length.
QStringList fitTexts(Surface& surface, QStringList texts, float width);

} // namespace kelumbar::printing
