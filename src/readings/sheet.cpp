/*
 * Turns the rows of a block into the sheet a meter reader carries, in three steps. sheetOf copies
 * the texts out of the accounts, layoutSheet places them as texts and boxes on pages of a given
 * height, and printSheet draws those pages on a surface. Layout keeps the page being filled and a
 * cursor, y: text() writes at the cursor and leaves it there, while headings() and row() move it
 * down.
 */
#include "sheet.h"

#include "block.h"
#include "printing/fit.h"
#include "printing/page_foot.h"

#include <array>

using namespace Qt::StringLiterals;

namespace kelumbar::readings {

namespace {

constexpr float kTop = 1000;    // first line of a page
constexpr float kLeft = 800;    // left margin
constexpr float kBottom = 1000; // the foot stands this far above the end of the printable area
constexpr float kRow = 400;     // one row: room to write a reading by hand
constexpr float kBoxHeight = 340;
constexpr float kHeading = 250;

struct Column
{
    const char16_t* heading;
    float x, width;
    bool right;
};
// Each column begins where the one before it ends (800 + 650 = 1450), so a changed width moves
// each x after it and kRight too. row() reaches the columns by index: 0 to 3 are the printed
// cells, 4 the reading and 5 the note.
constexpr std::array<Column, 6> kCols{{
    {u"No", kLeft, 650, false},
    {u"Nama", 1450, 2900, false},
    {u"Bacaan Dahulu", 4350, 1450, true},
    {u"Tarikh Dahulu", 5800, 1450, false},
    {u"Bacaan", 7250, 1550, false},
    {u"Catatan", 8800, 2000, false},
}};
// The end of the last column, 8800 + 2000; a text without a width of its own runs to here.
constexpr float kRight = 10800;

class Layout
{
public:
    explicit Layout(float pageHeight) : m_foot(pageHeight - kBottom)
    {
        m_pages.append(SheetPage{});
    }

    void text(float x, float size, bool bold, const QString& t, float width = 0, bool right = false)
    {
        m_pages.last().texts.append({x, y, size, bold, t, width, right});
    }
    void headings()
    {
        for (const Column& c : kCols)
            text(c.x, 8, true, QString::fromUtf16(c.heading), c.width, c.right);
        y += kHeading;
    }
    void row(const SheetRow& r)
    {
        // A row must end at least 100 above the foot. On a page 16000 high the foot stands at
        // 15000, so a row at 14500 still fits, and one at 14501 goes to a new page, below headings
        // of its own.
        if (y + kRow > m_foot - 100) {
            m_pages.append(SheetPage{});
            y = kTop;
            headings();
        }
        // text() writes at y, so y is lowered by (340 - 200) / 2 = 70 to centre the text in the
        // height of a box. The row's top is kept in `at`, from which the boxes are placed and the
        // next row is reckoned.
        const float textY = y + (kBoxHeight - 200) / 2;
        const float at = y;
        y = textY;
        const QString cells[] = {r.no, r.nama, r.bacaanDahulu, r.tarikhDahulu};
        for (size_t i = 0; i < 4; ++i)
            text(kCols[i].x, 8, false, cells[i], kCols[i].width, kCols[i].right);
        if (r.bacaan.isEmpty())
            box(kCols[4], at);
        else
            text(kCols[4].x + 100, 8, true, r.bacaan, kCols[4].width - 100);
        box(kCols[5], at);
        y = at + kRow;
    }
    QList<SheetPage> finish()
    {
        for (SheetPage& p : m_pages)
            p.foot = m_foot;
        return m_pages;
    }

    float y = kTop;

private:
    void box(const Column& c, float at)
    {
        // The box is 100 narrower than its column, so that neighbours don't touch: the one for the
        // reading ends at 8700 and the one for the note begins at 8800.
        m_pages.last().boxes.append({c.x, at, c.width - 100, kBoxHeight});
    }

    float m_foot;
    QList<SheetPage> m_pages;
};

} // namespace

Sheet sheetOf(const Block& block)
{
    Sheet s{block.block(), block.date(), {}};
    for (int i = 0; i < block.rows().size(); ++i) {
        const Row& r = block.rows()[i];
        const store::Account& a = r.account;
        // Once a row is read, the reading it followed has become Bacaan_dahulu and the new one is
        // Bacaan_semasa. Before that, Bacaan_semasa is itself the reading to follow, and the last
        // field stays empty, which makes row() draw a box.
        s.rows << (r.read ? SheetRow{a.value(u"No"), a.value(u"Nama"), a.value(u"Bacaan_dahulu"),
                                     a.value(u"Tarikh_bacaan_dahulu"), a.value(u"Bacaan_semasa")}
                          : SheetRow{a.value(u"No"),
                                     a.value(u"Nama"),
                                     a.value(u"Bacaan_semasa"),
                                     a.value(u"Tarikh_bacaan_semasa"),
                                     {}});
    }
    return s;
}

QList<SheetPage> layoutSheet(const Sheet& s, float pageHeight)
{
    // The title stands on the first page only: from 1000 it takes 300 + 300 + 400, so the headings
    // come at 2000 and the first row at 2250. On later pages the headings are at 1000 and the rows
    // begin at 1250.
    Layout l(pageHeight);
    l.text(kLeft, 12, true, u"SENARAI BACAAN METER"_s);
    l.y += 300;
    l.text(kLeft, 10, true, u"Majlis Daerah Tembulor"_s);
    l.y += 300;
    l.text(kLeft, 8, true, u"Gerai :"_s);
    l.text(1700, 8, false, s.block, 5500);
    l.text(7250, 8, true, u"Tarikh :"_s);
    l.text(8250, 8, false, s.date.toString(u"dd/MM/yyyy"_s));
    l.y += 400;
    l.headings();
    for (const SheetRow& r : s.rows)
        l.row(r);
    return l.finish();
}

void printSheet(printing::Surface& surface, const Sheet& sheet)
{
    surface.Orientation(1);
    surface.Paper(printing::PaperSize::A4);
    surface.ScaleTop(0);
    surface.ScaleLeft(0);
    const QList<SheetPage> pages = layoutSheet(sheet, surface.ScaleHeight());
    for (qsizetype i = 0; i < pages.size(); ++i) {
        if (i) {
            surface.NewPage();
            surface.ScaleTop(0);
            surface.ScaleLeft(0);
        }
        for (const SheetPage::Text& t : pages[i].texts) {
            // The font is set before the text is fitted and measured, as both are done on the
            // surface.
            surface.FontName(u"Verdana"_s);
            surface.FontSize(t.size);
            surface.FontBold(t.bold);
            const float width = t.width > 0 ? t.width : kRight - t.x;
            const QString shown =
                printing::fitTexts(surface, {t.text}, width - (t.right ? 0 : 50)).constFirst();
            // A number ends 100 before its column does: "Bacaan Dahulu" at 4350 + 1450 - 100 =
            // 5700. Other texts start at x and were cut 50 short of the next column.
            surface.CurrentX(t.right ? t.x + width - 100 - surface.TextWidth(shown) : t.x);
            surface.CurrentY(t.y);
            surface.Print(shown);
        }
        for (const SheetPage::Box& b : pages[i].boxes) {
            // Line takes a start and a length each way, not an end point: top, bottom, left,
            // right.
            surface.Line(b.x, b.y, b.width, 0);
            surface.Line(b.x, b.y + b.height, b.width, 0);
            surface.Line(b.x, b.y, 0, b.height);
            surface.Line(b.x + b.width, b.y, 0, b.height);
        }
        printing::printPageFoot(surface, kLeft, pages[i].foot, int(i + 1), int(pages.size()));
    }
}

} // namespace kelumbar::readings
