/*
 * Collects texts and rules page by page in memory and draws them only in print(), because each
 * page foot needs the total number of pages. Callers move `y` themselves and call room() before a
 * block that must stay together.
 */
#include "pages.h"

#include "printing/fit.h"
#include "printing/page_foot.h"

namespace kelumbar::arrears {

namespace {
constexpr float kTop = 1000;
constexpr float kBottom = 1000;
} // namespace

Pages::Pages(float height, float left)
    : y(kTop), m_top(kTop), m_left(left), m_foot(height - kBottom)
{
    m_pages.append(Page{});
}

void Pages::text(float x, float end, float size, bool bold, const QString& t, bool right)
{
    m_pages.last().texts.append(Placed{x, end, y, size, bold, right, t});
}

void Pages::rule(float x, float dx)
{
    m_pages.last().rules.append(Rule{x, y, dx});
}

void Pages::newPage()
{
    m_pages.append(Page{});
    // Set before `headings` runs, so that the headings land at the top of the new page.
    y = m_top;
    if (headings)
        headings();
}

void Pages::room(float height)
{
    // Keeps 100 units free above the foot. A block taller than a page gets one break and still
    // runs over.
    if (y + height > m_foot - 100)
        newPage();
}

void Pages::print(printing::Surface& s)
{
    const int n = int(m_pages.size());
    for (int i = 0; i < n; ++i) {
        if (i) {
            s.NewPage();
            s.ScaleTop(0);
            s.ScaleLeft(0);
        }
        for (const Placed& t : m_pages[i].texts) {
            s.FontName(QStringLiteral("Verdana"));
            s.FontSize(t.size);
            s.FontBold(t.bold);
            const QString text =
                t.right ? t.text : printing::fitTexts(s, {t.text}, t.end - t.x).constFirst();
            // Right-aligned text ends at `end` and is not shortened; its width is measured after
            // the font is set.
            s.CurrentX(t.right ? t.end - s.TextWidth(text) : t.x);
            s.CurrentY(t.y);
            s.Print(text);
        }
        for (const Rule& r : m_pages[i].rules)
            s.Line(r.x, r.y, r.dx, 0);
        printing::printPageFoot(s, m_left, m_foot, i + 1, n);
    }
}

} // namespace kelumbar::arrears
