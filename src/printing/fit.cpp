#include "fit.h"

#include <QList>
#include <QTextBoundaryFinder>

using namespace Qt::StringLiterals;

namespace kelumbar::printing {

namespace {

const QString kEllipsis = u"\u2026"_s;

// Where `line` may be cut short: its start and every place between two characters as the
// reader sees them (an accent stays with its letter), not its end.
QList<qsizetype> cuts(const QString& line)
{
    QList<qsizetype> at{0};
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, line);
    for (qsizetype b = graphemes.toNextBoundary(); b > 0 && b < line.size();
         b = graphemes.toNextBoundary())
        at << b;
    return at;
}

// How much of `line` a cut at `cut` keeps: the blanks before the cut go too.
qsizetype kept(const QString& line, qsizetype cut)
{
    while (cut > 0 && line[cut - 1].isSpace())
        --cut;
    return cut;
}

} // namespace

QStringList fitTexts(Surface& surface, QStringList texts, float width)
{
    const QString line = texts.size() == 1 ? texts.constFirst() : texts.join(QString());
    if (surface.TextFits(line, width))
        return texts;
    const auto fits = [&](qsizetype cut) {
        return surface.TextFits(line.left(kept(line, cut)) + kEllipsis, width);
    };
    // The last cut that fits, by halving: a longer start of the line is never narrower.
    const QList<qsizetype> at = cuts(line);
    qsizetype lo = -1, hi = at.size() - 1;
    while (lo < hi) {
        const qsizetype mid = (lo + hi + 1) / 2;
        if (fits(at[mid]))
            lo = mid;
        else
            hi = mid - 1;
    }
    // The text in which the kept start ends takes "…"; those after it print nothing.
    const qsizetype keep = lo < 0 ? -1 : kept(line, at[lo]);
    qsizetype start = 0;
    bool cut = keep < 0;
    for (QString& t : texts) {
        const qsizetype length = t.size();
        if (cut) {
            t = u""_s;
        } else if (keep <= start + length) {
            t = t.left(keep - start) + kEllipsis;
            cut = true;
        }
        start += length;
    }
    return texts;
}

} // namespace kelumbar::printing
