#pragma once

#include "printing/surface.h"

#include <QList>
#include <QString>
#include <functional>

// Printouts of several pages laid out before anything is printed, so that the foot of every page
// can name the page count ("Muka surat N daripada M"). No widgets.
namespace kelumbar::arrears {

class Pages
{
public:
    // A page of `height` twips printable, texts from `left`; the foot 1000 above its end.
    Pages(float height, float left);

    // A text from x, cut with "…" where it would pass `end`; an amount (right) printed whole,
    // ending at `end`.
    void text(float x, float end, float size, bool bold, const QString& t, bool right = false);
    void rule(float x, float dx);
    // Room for `height` below y on this page, else a new page, which begins with `headings`.
    void room(float height);
    void newPage();

    float y;
    std::function<void()> headings;

    // Everything drawn on the surface, page after page, each with its foot.
    void print(printing::Surface& surface);
    int pageCount() const { return int(m_pages.size()); }

private:
    struct Placed
    {
        float x, end, y, size;
        bool bold, right;
        QString text;
    };
    struct Rule
    {
        float x, y, dx;
    };
    struct Page
    {
        QList<Placed> texts;
        QList<Rule> rules;
    };
    float m_top, m_left, m_foot;
    QList<Page> m_pages;
};

} // namespace kelumbar::arrears
