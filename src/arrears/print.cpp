/*
 * Draws the three printouts of arrears on a printing surface. The two lists are laid out in Pages,
 * which holds texts and rules until its print() sends them out at the end, when the page count for
 * the foot is known. The notices go straight to the surface through Letter, a page for each.
 * begin() has to run first in all three, because the page height and the origin are taken from the
 * surface after it. Both lists get their rows as tables made elsewhere and only place the cells in
 * columns.
 */
#include "print.h"

#include "pages.h"
#include "printing/fit.h"
#include "printing/letter.h"
#include "receipts/receipt.h"
#include "receipts/receipt_print.h"
#include "receipts/words.h"

#include <array>

using namespace Qt::StringLiterals;
using kelumbar::store::notis::Jenis;
using kelumbar::store::notis::Notice;

namespace kelumbar::arrears {

namespace {

constexpr float kLine = 200; // one line of 8 points

QString day(const QDate& d)
{
    return d.toString(u"dd/MM/yyyy"_s);
}

// 1 is upright and 2 is landscape. Call it before reading ScaleHeight(), which depends on the
// orientation. The zero origin lets the column positions count from the same corner throughout;
// printNotices() sets it again after every NewPage().
void begin(printing::Surface& s, int orientation)
{
    s.Paper(printing::PaperSize::A4);
    s.Orientation(orientation);
    s.ScaleTop(0);
    s.ScaleLeft(0);
}

// --- The ages --------------------------------------------------------------------------

struct Column
{
    // A left column cuts its text at `end`; a right one ends its text there and prints it whole.
    float x, end;
    bool right;
};
constexpr float kAgesLeft = 600;
// The order must be that of the cells in accountsTable(), since cells() pairs them by index alone.
// Columns stand 50 apart, but the last stands 150 from its neighbour.
constexpr std::array<Column, 10> kAgeCols{{
    {600, 1250, false},    // No
    {1300, 3200, false},   // Gerai
    {3250, 5700, false},   // Nama
    {5750, 6950, true},    // Jumlah
    {7000, 8150, true},    // 0-30
    {8200, 9350, true},    // 31-60
    {9400, 10550, true},   // 61-90
    {10600, 11750, true},  // 91-120
    {11800, 12950, true},  // Lebih 120
    {13100, 15700, false}, // Notis Terakhir
}};

// Stops at the shorter of columns and cells, so a row may leave out its last columns, as the
// totals do with Notis Terakhir. Does not move p.y; the caller does.
void cells(Pages& p, const exporting::Row& row, float size, bool bold)
{
    for (size_t c = 0; c < kAgeCols.size() && qsizetype(c) < row.size(); ++c)
        if (!row[qsizetype(c)].text.isEmpty())
            p.text(kAgeCols[c].x, kAgeCols[c].end, size, bold, row[qsizetype(c)].text,
                   kAgeCols[c].right);
}

// --- A notice ------------------------------------------------------------------------------

constexpr float kNoticeMargin = 1000;
constexpr float kValue = 2600; // where a value begins, from the left margin

// Works down the page by y: item, paragraph and amount leave y below what they drew, while rule
// leaves it alone, so the caller adds the gap after a rule.
class Letter : public printing::Letter
{
public:
    explicit Letter(printing::Surface& surface)
        : printing::Letter(surface, kNoticeMargin, kValue, 800)
    {
    }
    void item(const QString& label, const QString& value, bool bold = false)
    {
        labelled(label, value, 10, bold);
        y += 280;
    }
    void paragraph(const QString& text, float size = 10, bool bold = false)
    {
        // The font comes before wrap(), which is given the surface, whose text widths depend on
        // the font in use. A line takes 28 twips a point: 280 at size 10, the same step as item()
        // and amount().
        font(size, bold);
        for (const QString& line : receipts::wrap(s, text, right - left)) {
            at(left, line, right);
            y += size * 28;
        }
    }
    // A label and an amount ending at `end`.
    void amount(const QString& label, const QString& figures, float end, bool bold)
    {
        font(10, bold);
        // The label stops 1700 before `end`, which keeps that width for the figures. These are
        // measured in the font just set and start at end less their width: 900 wide with end at
        // 8000 starts at 7100.
        at(left + 300, label, end - 1700);
        const QString t = u"RM %1"_s.arg(figures);
        s.CurrentX(end - s.TextWidth(t));
        s.CurrentY(y);
        s.Print(t);
        y += 280;
    }
    void rule(float from, float to) { s.Line(from, y, to - from, 0); }
};

// Draws on the page the surface is at; starting a page is the caller's task. Everything hangs on
// the running l.y, so a changed step moves all that follows it.
void printNotice(printing::Surface& surface, const Notice& n, bool copy)
{
    Letter l(surface);
    l.centred(receipts::kMajlis, 14, true);
    l.y += 420;
    l.centred(noticeTitle(n.jenis), 13, true);
    l.y += 420;
    // The word in 30 points needs a deeper step, so the rest of a copy sits 800 lower than on the
    // first print.
    if (copy) {
        l.centred(u"SALINAN"_s, 30, true);
        l.y += 800;
    }
    l.y += 60;
    l.rule(l.left, l.right);
    l.y += 200;
    l.item(u"No. Notis"_s, n.number(), true);
    l.item(u"Tarikh"_s, day(n.date()));
    l.y += 200;
    l.font(10, true);
    l.at(l.left, u"Kepada :"_s, l.right);
    l.y += 280;
    l.item(u"Nama"_s, n.nama);
    l.item(u"Gerai"_s, n.gerai);
    l.item(u"No. Gerai"_s, n.no);
    l.y += 60;
    l.rule(l.left, l.right);
    l.y += 240;

    // Used in the opening text and again in "Sila bayar sebelum", so the two dates on the page
    // agree.
    const QString pay = day(n.tarikhBayar);
    // Every kind but Peringatan takes the second text, as it takes the second title in
    // noticeTitle(). That text names the earlier reminder by its number and date, so susulan and
    // susulanTarikh must be filled for it.
    if (n.jenis == Jenis::Peringatan)
        l.paragraph(u"Mengikut rekod Majlis, bil air bagi gerai tuan/puan masih belum "
                    "dijelaskan. Tunggakan pada %1 adalah seperti berikut. Sila jelaskan "
                    "tunggakan ini sebelum %2."_s.arg(day(n.date()), pay));
    else
        l.paragraph(
            u"Tunggakan bil air bagi gerai tuan/puan masih belum dijelaskan walaupun "
            "Notis Peringatan %1 bertarikh %2 telah dikeluarkan. Ambil perhatian bahawa "
            "bekalan air ke gerai ini akan dipotong jika tunggakan berikut tidak "
            "dijelaskan sepenuhnya sebelum %3."_s.arg(n.susulan, day(n.susulanTarikh), pay));
    l.y += 200;
    l.font(10, true);
    l.at(l.left, u"Tunggakan mengikut umur"_s, l.right);
    l.y += 320;
    const float end = l.left + 7000;
    // Heading i belongs to age i; bucketHeadings() and umur must keep the same order.
    for (int i = 0; i < store::notis::kAges; ++i)
        l.amount(bucketHeadings()[i], n.umur[size_t(i)], end, false);
    l.y += 40;
    l.rule(l.left + 300, end);
    l.y += 100;
    l.amount(u"Jumlah tunggakan"_s, n.jumlah, end, true);
    l.y += 100;
    // The total is held as text. If it cannot be read as an amount, the text itself is printed
    // where the words would stand.
    const auto total = money::stored(n.jumlah);
    l.paragraph(total ? receipts::inWords(total->count()) : n.jumlah, 10, false);
    l.y += 200;
    l.item(u"Sila bayar sebelum"_s, pay, true);
    l.y += 100;
    l.paragraph(u"Bayaran boleh dibuat di kaunter hasil %1 pada waktu pejabat. Sila bawa notis "
                "ini semasa membuat bayaran."_s.arg(receipts::kMajlis));
    if (n.jenis == Jenis::Peringatan) {
        l.y += 100;
        l.paragraph(u"Sila abaikan notis ini jika bayaran telah dibuat."_s);
    }
    // Leaves room to sign above the dotted line.
    l.y += 700;
    l.font(10, false);
    l.at(l.left, u"......................................"_s, l.right);
    l.y += 280;
    l.font(10, true);
    l.at(l.left, n.pegawai, l.right);
    l.y += 280;
    l.font(10, false);
    l.at(l.left, u"b.p. %1"_s.arg(receipts::kMajlis), l.right);
}

} // namespace

QString noticeTitle(Jenis jenis)
{
    return jenis == Jenis::Peringatan ? u"NOTIS PERINGATAN TUNGGAKAN BIL AIR"_s
                                      : u"NOTIS PEMOTONGAN BEKALAN AIR"_s;
}

void printAges(printing::Surface& s, const Umur& u)
{
    begin(s, 2);
    Pages p(s.ScaleHeight(), kAgesLeft);
    const float right = kAgeCols.back().end;
    p.text(kAgesLeft, right, 12, true, receipts::kMajlis);
    p.y += 300;
    p.text(kAgesLeft, right, 11, true, u"UMUR TUNGGAKAN BIL AIR"_s);
    p.y += 300;
    QString line = u"Pada : %1    Gerai : %2"_s.arg(day(u.query.pada), blockText(u.query));
    // A minimum of zero leaves no account out, so it is not mentioned.
    if (u.query.minimum.count() > 0)
        line += u"    Tunggakan sekurang-kurangnya : RM %1"_s.arg(money::text(u.query.minimum));
    p.text(kAgesLeft, right, 8, false, line);
    p.y += 400;

    const exporting::Table table = accountsTable(u);
    // Pages runs this at the top of each page it starts. It holds p, table and right by reference,
    // so it may be used only while this function runs.
    p.headings = [&] {
        exporting::Row h;
        for (const QString& t : table.headings)
            h << exporting::Cell::of(t);
        cells(p, h, 7, true);
        p.y += kLine;
        p.rule(kAgesLeft, right - kAgesLeft);
        p.y += 60;
    };
    // The first page already has its titles, so its headings are placed by hand below them.
    p.headings();
    for (const exporting::Row& r : table.rows) {
        // Asked before the cells are placed, so that a line is never begun too low on the page.
        p.room(kLine);
        cells(p, r, 8, false);
        p.y += kLine;
    }
    if (table.rows.isEmpty()) {
        p.text(kAgesLeft, right, 8, false, u"Tiada akaun."_s);
        p.y += kLine;
    }
    // A page started from here on holds totals, which must not stand under the headings of the
    // accounts.
    p.headings = {};

    // The totals of every block and of all, their amounts in the columns of the ages.
    p.room(kLine * 4);
    // The 800 asked for covers the 460 from here to the first total and the 200 of that total, so
    // "Jumlah" is not left alone at the foot.
    p.y += 60;
    p.rule(kAgesLeft, right - kAgesLeft);
    p.y += 140;
    p.text(kAgesLeft, right, 9, true, u"Jumlah"_s);
    p.y += 260;
    // The name runs across the first three columns. The row therefore begins with three empty
    // cells, which cells() skips, and the amounts fall under Jumlah and the ages. An empty gerai
    // marks the total of all.
    const auto total = [&](const Totals& t, bool bold) {
        p.room(kLine);
        const QString name =
            u"%1 (%2 akaun)"_s.arg(t.gerai.isEmpty() ? kSemua : t.gerai).arg(t.accounts);
        p.text(kAgeCols[0].x, kAgeCols[2].end, 8, bold, name);
        exporting::Row r{{}, {}, {}, exporting::Cell::money(money::text(t.ages.jumlah))};
        for (const Sen& b : t.ages.buckets)
            r << exporting::Cell::money(money::text(b));
        cells(p, r, 8, bold);
        p.y += kLine;
    };
    for (const Totals& b : u.blockTotals)
        total(b, false);
    total(u.all, true);
    p.print(s);
}

// With two new notices and one copy, NewPage() is called twice: the first notice uses the page
// that is already there, and none is started after the last.
void printNotices(printing::Surface& s, const QList<Notice>& fresh, const QList<Notice>& copies)
{
    begin(s, 1);
    bool first = true;
    for (const auto& [list, copy] : {std::pair{&fresh, false}, std::pair{&copies, true}})
        for (const Notice& n : *list) {
            if (!first) {
                s.NewPage();
                s.ScaleTop(0);
                s.ScaleLeft(0);
            }
            first = false;
            printNotice(s, n, copy);
        }
}

void printList(printing::Surface& s, const Umur& u, const QList<Listed>& list)
{
    constexpr float left = 800, right = 10800;
    // Matched by index with the cells of listTable() and with the headings below, so all three
    // must keep one order.
    constexpr std::array<Column, 7> cols{{
        {800, 1300, false},  // No
        {1350, 3000, false}, // Gerai
        {3050, 5500, false}, // Nama
        {5550, 7050, false}, // No. Notis
        {7100, 8150, false}, // Tarikh Notis
        {8200, 9250, false}, // Tarikh Akhir Bayar
        {9300, 10800, true}, // Amaun Tertunggak
    }};
    begin(s, 1);
    Pages p(s.ScaleHeight(), left);
    p.text(left, right, 12, true, receipts::kMajlis);
    p.y += 300;
    p.text(left, right, 11, true, u"SENARAI PEMOTONGAN BEKALAN AIR"_s);
    p.y += 300;
    p.text(left, right, 8, false,
           u"Pada : %1    Gerai : %2"_s.arg(day(u.query.pada), blockText(u.query)));
    p.y += 400;
    const exporting::Table table = listTable(u, list);
    // These are printed in place of the table's own headings.
    const QStringList headings{u"No"_s,           u"Gerai"_s,       u"Nama"_s,      u"No. Notis"_s,
                               u"Tarikh Notis"_s, u"Akhir Bayar"_s, u"Tertunggak"_s};
    const auto row = [&](const QStringList& texts, float size, bool bold) {
        for (size_t c = 0; c < cols.size() && qsizetype(c) < texts.size(); ++c)
            p.text(cols[c].x, cols[c].end, size, bold, texts[qsizetype(c)], cols[c].right);
    };
    p.headings = [&] {
        row(headings, 7, true);
        p.y += kLine;
        p.rule(left, right - left);
        p.y += 60;
    };
    p.headings();
    qint64 sum = 0;
    for (const exporting::Row& r : table.rows) {
        p.room(kLine);
        QStringList texts;
        for (const exporting::Cell& c : r)
            texts << c.text;
        row(texts, 8, false);
        p.y += kLine;
    }
    // Added up as whole sen from the list itself, not from the texts printed in the rows.
    for (const Listed& l : list)
        sum += l.open.count();
    p.headings = {};
    // The 400 asked for is just what follows: 60 to the rule, 140 to the total and 200 for its
    // line.
    p.room(kLine * 2);
    p.y += 60;
    p.rule(left, right - left);
    p.y += 140;
    // Ends at 9200, short of the amount column that begins at 9300, so a long count cannot run
    // into the sum.
    p.text(left, cols[6].x - 100, 8, true, u"Jumlah : %1 akaun"_s.arg(list.size()));
    p.text(cols[6].x, cols[6].end, 8, true, money::text(Sen::of(sum)), true);
    p.y += kLine;
    p.print(s);
}

} // namespace kelumbar::arrears
