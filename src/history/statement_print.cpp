#include "statement_print.h"

#include "printing/page_foot.h"

#include <array>
#include <cmath>

using namespace Qt::StringLiterals;

namespace kelumbar::history {

namespace {

constexpr float kTop = 1000;    // first line of a page
constexpr float kLeft = 1000;   // left margin
constexpr float kBottom = 1000; // the foot stands this far above the end of the printable area
constexpr float kLine = 200;    // one line of 8 points
constexpr float kRight = 10500; // right end of the last column
constexpr float kValueX = 2300; // the values of the account's lines

struct Column
{
    float x, width;
};
constexpr std::array<Column, kColumns> kCols{{
    {1000, 1700}, // Tarikh
    {2700, 1450}, // Perkara
    {4150, 1150}, // Bacaan
    {5300, 1200}, // Kegunaan
    {6500, 1250}, // Caj
    {7750, 1250}, // Bayaran
    {9000, 1500}, // Baki
}};

class Layout
{
public:
    explicit Layout(float pageHeight) : m_foot(pageHeight - kBottom)
    {
        m_pages.append(PrintedPage{});
    }

    void text(float x, float size, bool bold, const QString& t)
    {
        m_pages.last().texts.append(PrintedText{x, y, size, bold, t});
    }
    void rule(float at) { m_pages.last().rules.append(PrintedRule{kLeft, at, kRight - kLeft}); }
    void headings()
    {
        for (int c = 0; c < kColumns; ++c)
            text(kCols[size_t(c)].x, 8, true,
                 cut(history::headings()[c], kCols[size_t(c)].width, 8, true));
        rule(y + kLine + 20);
        y += kLine + 100;
    }
    // A line of the table: on a new page, under the headings again, when it would reach the foot.
    void room()
    {
        if (y + kLine <= m_foot - 100)
            return;
        m_pages.append(PrintedPage{});
        y = kTop;
        headings();
    }
    void cells(const exporting::Row& row)
    {
        for (int c = 0; c < kColumns && c < row.size(); ++c)
            if (!row[c].text.isEmpty())
                text(kCols[size_t(c)].x, 8, false, cut(row[c].text, kCols[size_t(c)].width, 8));
        y += kLine;
    }
    void balance(const QString& label, const QString& amount, bool bold)
    {
        room();
        text(kLeft, 8, bold, label);
        const Column& baki = kCols[Baki];
        text(baki.x, 8, bold, cut(amount.isEmpty() ? u"-"_s : amount, baki.width, 8, bold));
        y += kLine;
    }
    // Every line ends 100 above the foot: the page number goes there, below the lowest line.
    QList<PrintedPage> finish()
    {
        for (PrintedPage& page : m_pages)
            page.foot = m_foot;
        return m_pages;
    }

    float y = kTop;

private:
    float m_foot;
    QList<PrintedPage> m_pages;
};

QString date(const QDate& d)
{
    return d.isValid() ? d.toString(u"dd/MM/yyyy"_s) : u"-"_s;
}

// The width of a character in ems, taken as that of the widest of its kind in Verdana and in
// DejaVu Sans, which stands in for it where it is missing.
float em(QChar c)
{
    if (c == u' ')
        return 0.36f;
    if (c == u'M' || c == u'W' || c == u'm' || c == u'w')
        return 1.f;
    const QChar base = c.decompositionTag() == QChar::Canonical ? c.decomposition().front() : c;
    if (base.isDigit() || (base.isPunct() && base.unicode() < 0x80))
        return 0.64f;
    if (base.isLower())
        return 0.64f;
    if (base.isUpper())
        return 0.8f;
    return 1.f;
}

} // namespace

float widthOf(const QString& text, float points, bool bold)
{
    float ems = 0;
    for (const QChar c : text)
        ems += em(c);
    return ems * points * 20 * (bold ? 1.12f : 1.f);
}

QString cut(const QString& text, float width, float points, bool bold)
{
    if (widthOf(text, points, bold) <= width)
        return text;
    const QString ellipsis = u"…"_s;
    const float room = width - widthOf(ellipsis, points, bold);
    qsizetype n = 0;
    for (float used = 0; n < text.size(); ++n) {
        used += widthOf(text.mid(n, 1), points, bold);
        if (used > room)
            break;
    }
    return text.left(n) + ellipsis;
}

QList<PrintedPage> layoutStatement(const Statement& s, float pageHeight)
{
    Layout l(pageHeight);
    l.text(kLeft, 12, true, u"Majlis Daerah Tembulor"_s);
    l.y += 300;
    l.text(kLeft, 10, true, u"PENYATA AKAUN"_s);
    l.y += 400;
    const float valueWidth = kRight - kValueX;
    const std::array<std::pair<QString, QString>, 4> account{{
        {u"Nama :"_s, s.account.nama},
        {u"No :"_s, s.account.no},
        {u"Gerai :"_s, s.account.gerai},
        {u"Tempoh :"_s, u"%1 hingga %2"_s.arg(date(s.from), date(s.to))},
    }};
    for (const auto& [label, value] : account) {
        l.text(kLeft, 8, true, label);
        l.text(kValueX, 8, false, cut(value, valueWidth, 8));
        l.y += kLine;
    }
    l.y += 200;
    l.headings();
    l.balance(u"Baki pembukaan"_s, s.opening, false);
    for (const auto& e : s.entries) {
        l.room();
        l.cells(row(e));
    }
    l.y += 100;
    l.balance(u"Baki penutup"_s, s.closing(), true);
    return l.finish();
}

void printStatement(printing::Surface& surface, const Statement& statement)
{
    surface.Orientation(1);
    surface.ScaleTop(0);
    surface.ScaleLeft(0);
    const QList<PrintedPage> pages = layoutStatement(statement, surface.ScaleHeight());
    for (qsizetype i = 0; i < pages.size(); ++i) {
        if (i) {
            surface.NewPage();
            surface.ScaleTop(0);
            surface.ScaleLeft(0);
        }
        for (const PrintedText& t : pages[i].texts) {
            surface.FontName(u"Verdana"_s);
            surface.FontSize(t.size);
            surface.FontBold(t.bold);
            surface.CurrentX(t.x);
            surface.CurrentY(t.y);
            surface.Print(t.text);
        }
        printing::printPageFoot(surface, kLeft, pages[i].foot, int(i + 1), int(pages.size()));
        for (const PrintedRule& r : pages[i].rules)
            surface.Line(r.x, r.y, r.dx, 0);
    }
}

} // namespace kelumbar::history
