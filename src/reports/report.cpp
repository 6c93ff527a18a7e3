#include "report.h"

#include "batch.h"
#include "printing/fit.h"
#include "printing/page_foot.h"
#include "store/figures/numbers.h"
#include "totals.h"

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

namespace kelumbar::reports {

namespace {

constexpr int kTop = 1000;    // first line of a page
constexpr int kBottom = 1000; // space kept free at the foot of a page

struct Column
{
    int x;
    QString heading;
    QString field;
};

constexpr size_t kColumns = 7;

const std::array<Column, kColumns>& columns()
{
    static const std::array<Column, kColumns> cols{{
        {1000, u"Nama"_s, u"Nama"_s},
        {4750, u"No"_s, u"No"_s},
        {5500, u"Semasa"_s, u"Bil_semasa"_s},
        {6500, u"Tunggak"_s, u"Tunggakan"_s},
        {7500, u"Lain-lain"_s, u"lain_lain"_s},
        {8500, u"Tuntutan"_s, u"Jumlah_perlu_bayar"_s},
        {9500, u"Bayaran"_s, u"BTRM"_s},
    }};
    return cols;
}

// The first column of amounts; those before it are texts.
constexpr size_t kFirstAmount = 2;
// Where column i ends: where the next begins, less a gap; the last is as wide as the others.
int columnRight(size_t i)
{
    constexpr int kGap = 100;
    const auto& c = columns();
    return (i + 1 < c.size() ? c[i + 1].x : c[i].x + (c[i].x - c[i - 1].x)) - kGap;
}

// The column of each of the five amounts that the totals of a block sum.
const std::array<size_t, 5>& totalColumns()
{
    static const std::array<size_t, 5> at = [] {
        std::array<size_t, 5> found{};
        for (size_t i = 0; i < found.size(); ++i) {
            const auto c = std::find_if(columns().cbegin(), columns().cend(), [&](const Column& c) {
                return c.field == totalFields()[qsizetype(i)];
            });
            Q_ASSERT(c != columns().cend()); // every amount summed is printed
            found[i] = size_t(c - columns().cbegin());
        }
        return found;
    }();
    return at;
}

// One text of the report as it goes on its page.
struct Item
{
    float x, y, size;
    bool bold;
    QString text;
};
using Page = QList<Item>;

// The report laid out on its pages before any of it is printed, so that the foot of every page
// can name the page count.
class Report
{
public:
    explicit Report(printing::Surface& surface)
        : s(surface), m_limit(surface.ScaleHeight() - float(kBottom)), m_pages(1)
    {
    }

    void font(float size, bool bold)
    {
        s.FontName(u"Verdana"_s);
        s.FontSize(size);
        s.FontBold(bold);
        m_size = size;
        m_bold = bold;
    }
    // A text at X on the line, cut at `end`, where the next item of the line begins.
    void at(int x, const QString& text, float end)
    {
        m_pages.last().append({float(x), float(y), m_size, m_bold,
                               printing::fitTexts(s, {text}, end - float(x)).constFirst()});
    }
    // A text alone on its line, or the last of it: up to the right edge of the printable area.
    void at(int x, const QString& text) { at(x, text, s.ScaleWidth()); }
    // The text of column i, up to the next column.
    void cell(size_t i, const QString& text)
    {
        if (i + 1 < columns().size())
            at(columns()[i].x, text, float(columns()[i + 1].x));
        else
            at(columns()[i].x, text);
    }
    // An amount of column i, ending at the column's right as the grid shows it; one too wide for
    // the column begins at the column's X and is cut where the next item of the line begins.
    void amount(size_t i, const QString& text)
    {
        const float x = float(columns()[i].x);
        const float right = std::min(float(columnRight(i)), s.ScaleWidth());
        if (const float w = s.TextWidth(text); w <= right - x)
            m_pages.last().append({right - w, float(y), m_size, m_bold, text});
        else
            cell(i, text);
    }
    // Past the foot of the page the report goes on at the top of a new one.
    void pageTest()
    {
        if (float(y) > m_limit) {
            y = kTop;
            m_pages.append(Page{});
        }
    }
    void openBlock(const QString& name)
    {
        y += 400;
        pageTest();
        font(10, true);
        at(1000, name);
        font(8, true);
        y += 300;
        for (size_t i = 0; i < columns().size(); ++i)
            cell(i, columns()[i].heading);
        y += 200;
        totals = BlockTotals{};
    }
    void totalsLine() { sumsLine(u"Jumlah"_s, totals); }
    // The totals of the whole selection, after the last block's, on a line of their own.
    void grandTotalLine()
    {
        y += 300;
        pageTest();
        sumsLine(u"Jumlah Keseluruhan"_s, whole);
    }
    void sumsLine(const QString& caption, const BlockTotals& sums)
    {
        font(8, true);
        at(1000, caption, float(columns()[2].x)); // nothing in the column of No
        for (size_t i = 0; i < sums.sums.size(); ++i)
            amount(i + 2, sums.shown(i));
    }

    // Every page, each opened by its foot.
    void print()
    {
        // A block opened at the limit puts its name there, its headings 300 below and its first
        // row of 8 points 200 further: that row, 200 high, is the lowest line a page takes.
        const float foot = m_limit + 300 + 200 + 200;
        const int count = int(m_pages.size());
        for (int i = 0; i < count; ++i) {
            if (i) {
                s.NewPage();
                s.ScaleTop(0);
                s.ScaleLeft(0);
            }
            printing::printPageFoot(s, 1000, foot, i + 1, count);
            float size = 0;
            bool bold = false;
            for (const Item& item : m_pages[i]) {
                if (item.size != size || item.bold != bold) { // lines of one font follow each other
                    s.FontName(u"Verdana"_s);
                    s.FontSize(item.size);
                    s.FontBold(item.bold);
                    size = item.size;
                    bold = item.bold;
                }
                s.CurrentX(item.x);
                s.CurrentY(item.y);
                s.Print(item.text);
            }
        }
    }

    printing::Surface& s;
    int y = kTop;
    BlockTotals totals, whole;

private:
    float m_limit;
    QList<Page> m_pages;
    float m_size = 0;
    bool m_bold = false;
};

} // namespace

QStringList reportFields()
{
    QStringList fields{u"Gerai"_s};
    for (const Column& c : columns())
        fields << c.field;
    return fields;
}

void beginReport(printing::Surface& surface, int orientation)
{
    surface.Orientation(orientation);
    surface.ScaleTop(0);
    surface.ScaleLeft(0);
}

bool printReport(printing::Surface& surface, const QString& title, QSqlQuery& rows)
{
    if (!rows.next())
        return false;
    const printing::FieldLookup value = rowLookup(rows);
    Report r(surface);
    r.font(12, true);
    r.at(1000, title);
    r.y += 300;

    QString block = value(u"Gerai"_s);
    r.openBlock(block);
    std::array<QString, kColumns> cells;
    for (;;) {
        r.font(8, false);
        for (size_t i = 0; i < columns().size(); ++i) {
            cells[i] = value(columns()[i].field);
            if (i < kFirstAmount)
                r.cell(i, cells[i]);
            else
                r.amount(i, cells[i]);
        }
        for (size_t i = 0; i < totalColumns().size(); ++i)
            r.totals.add(i, money::stored(cells[totalColumns()[i]]));
        r.y += 200;
        r.pageTest();

        if (!rows.next()) {
            r.totalsLine();
            r.whole.add(r.totals);
            r.grandTotalLine();
            r.print();
            return true;
        }
        if (const QString next = value(u"Gerai"_s); next != block) {
            r.totalsLine();
            r.whole.add(r.totals);
            r.y += 200;
            block = next;
            r.openBlock(block);
        }
    }
}

} // namespace kelumbar::reports
