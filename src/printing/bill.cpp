/*
 * Lays the bill out from one fixed table and draws it on a Surface, with a test page of guide
 * lines beside it. Widths are measured in the surface's current font, which placing and printing
 * do not set, so beginBill has to run before them. Placing takes two passes, because a text may
 * end where a shifted amount begins.
 */
#include "bill.h"

#include "fit.h"

using namespace Qt::StringLiterals;

namespace kelumbar::printing {

// The list is built once and shared. Bil_semasa stands in it twice, in the row of the readings and
// above the other sums.
const QList<BillItem>& billLayout()
{
    using K = BillItem::Kind;
    static const QList<BillItem> items{
        {K::Field, u"Nama"_s, false, 1355, 0},
        {K::StallLine, {}, false, 1355, 230},
        {K::Text, u"Majlis Daerah Tembulor"_s, false, 1355, 460},
        {K::Text, u"Bayaran Terakhir"_s, false, 1355, 1800},
        {K::Field, u"BTT"_s, false, 1355, 2020},
        {K::Field, u"BTRM"_s, true, 8000, 2020},
        {K::Text, u"Dahulu:"_s, false, 1355, 2950},
        {K::Field, u"Tarikh_bacaan_dahulu"_s, false, 1355, 3200},
        {K::Field, u"Bacaan_dahulu"_s, false, 3600, 3200},
        {K::Text, u"Semasa:"_s, false, 1355, 3450},
        {K::Field, u"Tarikh_bacaan_semasa"_s, false, 1355, 3700},
        {K::Field, u"Bacaan_semasa"_s, false, 3600, 3700},
        {K::Field, u"kegunaan"_s, false, 5450, 3700},
        {K::Field, u"harga"_s, false, 6850, 3700},
        {K::Field, u"Bil_semasa"_s, true, 8000, 3700},
        {K::Field, u"Bil_semasa"_s, true, 8000, 4700},
        {K::Field, u"lain_lain"_s, true, 8000, 4950},
        {K::Field, u"Tunggakan"_s, true, 8000, 5200},
        {K::Field, u"Jumlah_perlu_bayar"_s, true, 8000, 5450},
    };
    return items;
}

QStringList billItemTexts(const BillItem& item, const FieldLookup& value)
{
    switch (item.kind) {
    case BillItem::Kind::Text:
        return {item.value};
    case BillItem::Kind::StallLine: {
        // Always three texts, the block's too when it is empty.
        const QString gerai = value(u"Gerai"_s);
        return {u"No."_s, value(u"No"_s) + u", "_s, gerai.isNull() ? u""_s : gerai};
    }
    case BillItem::Kind::Field:
        break;
    }
    return {value(item.value)};
}

void beginBill(Surface& surface, int orientation)
{
    // The orientation has to be set before the first output, since QtSurface applies it when it
    // opens a page.
    surface.Orientation(orientation);
    surface.ScaleTop(0);
    surface.ScaleLeft(0);
    surface.FontName(u"Verdana"_s);
    surface.FontSize(10);
    surface.FontBold(false);
}

namespace {

// The item of the same row as item i whose column comes next; -1 for the last of its row.
qsizetype nextInRow(const QList<BillItem>& layout, qsizetype i)
{
    // The search covers the whole table, so items of a row need not stand in column order: in row
    // 3700 the item at 3600 is followed by the one at 5450.
    qsizetype next = -1;
    for (qsizetype j = 0; j < layout.size(); ++j)
        if (layout[j].row == layout[i].row && layout[j].column > layout[i].column &&
            (next < 0 || layout[j].column < layout[next].column))
            next = j;
    return next;
}

} // namespace

QList<PlacedItem> placeBillItems(Surface& surface, const FieldLookup& value, int kiri, int atas)
{
    const QList<BillItem>& layout = billLayout();
    const float moneyEnd = surface.TextWidth(u"00000000"_s);
    QList<PlacedItem> placed;
    for (const BillItem& item : layout) {
        PlacedItem p{float(kiri + item.column), float(atas + item.row), billItemTexts(item, value)};
        // With eight zeros 800 wide and an amount 500 wide, x moves right by 300. An amount wider
        // than the zeros begins left of its column instead.
        if (item.money)
            p.x += moneyEnd - surface.TextWidth(p.texts.size() == 1 ? p.texts.constFirst()
                                                                    : p.texts.join(QString()));
        placed << p;
    }
    const float rightEdge = surface.ScaleWidth();
    // The limits need the shifted places of the first pass: with kiri 0 and the amount moved to
    // 8300, harga at 6850 gets 1450 twips, not 1150. Both lists share their indexes, so placed
    // must keep the layout's order.
    for (qsizetype i = 0; i < layout.size(); ++i) {
        const qsizetype next = nextInRow(layout, i);
        const float end = next >= 0 ? placed[next].x : rightEdge;
        // Amounts are never shortened, since a cut figure would read as another sum.
        if (!layout[i].money && (next >= 0 || placed[i].x < rightEdge))
            placed[i].texts = fitTexts(surface, placed[i].texts, end - placed[i].x);
    }
    return placed;
}

void printBillItems(Surface& surface, const FieldLookup& value, int kiri, int atas)
{
    for (const PlacedItem& p : placeBillItems(surface, value, kiri, atas)) {
        surface.CurrentX(p.x);
        surface.CurrentY(p.y);
        const QStringList& t = p.texts;
        surface.Print(t.value(0), t.size() > 1 ? t[1] : QString(), t.size() > 2 ? t[2] : QString());
    }
    // A bill of an estimated reading says so, beside "Semasa:".
    if (!value(kAnggaran).isEmpty()) {
        // This text is not in the layout table, so "Semasa:" is not cut to make room for it.
        surface.CurrentX(float(kiri + kAnggaranColumn));
        surface.CurrentY(float(atas + kAnggaranRow));
        surface.Print(u"ANGGARAN"_s);
    }
}

void drawTestPage(Surface& surface, int kiri, int atas, int orientation)
{
    surface.ScaleTop(0);
    surface.ScaleLeft(0);
    surface.Orientation(orientation);
    const float x = float(kiri + 1355);
    surface.Line(x, float(atas), 0, 6600);
    // These are rows at which billLayout places items, and x is its first column; if those move,
    // the guides must move with them.
    for (int row : {0, 1800, 2950, 4700})
        surface.Line(x, float(atas + row), 4500, 0);
}

PrintResult printTestPage(Surface& surface, int kiri, int atas, int orientation)
{
    // Drawing returns nothing, so a failure on the way shows only in the result of EndDoc.
    drawTestPage(surface, kiri, atas, orientation);
    return surface.EndDoc();
}

} // namespace kelumbar::printing
