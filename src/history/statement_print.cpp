#include "statement_print.h"

#include "bank/ref1.h"
#include "printing/fit.h"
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
constexpr float kRefX = 6000;   // "Ref-1 :" on the line of the stall number

struct Column
{
    float x, width;
    bool right; // an amount: ends at the column's right, never cut
};
constexpr std::array<Column, kColumns> kCols{{
    {1000, 1550, false}, // Tarikh
    {2600, 1300, false}, // Tarikh Bacaan
    {3950, 1200, false}, // Perkara
    {5200, 900, true},   // Bacaan
    {6150, 900, true},   // Kegunaan
    {7100, 950, true},   // Caj
    {8100, 1000, true},  // Bayaran
    {9150, 1200, true},  // Baki
}};

class Layout
{
public:
    explicit Layout(float pageHeight) : m_foot(pageHeight - kBottom)
    {
        m_pages.append(PrintedPage{});
    }

    void text(float x, float size, bool bold, const QString& t, float width = 0, bool right = false)
    {
        m_pages.last().texts.append(PrintedText{x, y, size, bold, t, width, right});
    }
    void cell(int c, bool bold, const QString& t)
    {
        const Column& col = kCols[size_t(c)];
        text(col.x, 8, bold, t, col.width, col.right);
    }
    void rule(float at) { m_pages.last().rules.append(PrintedRule{kLeft, at, kRight - kLeft}); }
    void headings()
    {
        for (int c = 0; c < kColumns; ++c)
            cell(c, true, history::headings()[c]);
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
                cell(c, false, row[c].text);
        y += kLine;
    }
    void balance(const QString& label, const QString& amount, bool bold)
    {
        room();
        text(kLeft, 8, bold, label);
        cell(Baki, bold, amount.isEmpty() ? u"-"_s : amount);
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

} // namespace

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
        if (label == u"No :") {
            // The payer's reference beside the stall number, right of the middle.
            l.text(kValueX, 8, false, value, kRefX - kValueX - 100);
            l.text(kRefX, 8, true, u"Ref-1 :"_s);
            l.text(kRefX + kValueX - kLeft, 8, false, bank::ref1(s.account.key),
                   kRight - (kRefX + kValueX - kLeft));
        } else {
            l.text(kValueX, 8, false, value, valueWidth);
        }
        l.y += kLine;
    }
    l.y += 200;
    l.headings();
    l.balance(u"Baki pembukaan"_s, s.opening, false);
    for (qsizetype i = 0; i < s.entries.size(); ++i) {
        l.room();
        l.cells(s.rowAt(i));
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
            // A text ends at its column, cut with "…"; an amount ends at the column's right.
            const QString shown = t.width > 0 && !t.right
                                      ? printing::fitTexts(surface, {t.text}, t.width).constFirst()
                                      : t.text;
            surface.CurrentX(t.right ? t.x + t.width - surface.TextWidth(shown) : t.x);
            surface.CurrentY(t.y);
            surface.Print(shown);
        }
        printing::printPageFoot(surface, kLeft, pages[i].foot, int(i + 1), int(pages.size()));
        for (const PrintedRule& r : pages[i].rules)
            surface.Line(r.x, r.y, r.dx, 0);
    }
}

} // namespace kelumbar::history
