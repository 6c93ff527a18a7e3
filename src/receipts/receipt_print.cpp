/*
 * Lays a receipt out on a printing surface from top to bottom. The layout class keeps the current
 * height in y, and each of its row methods draws at y and then moves it on, so the order of calls
 * in the printing function is the order on paper. Long texts are first broken into lines by the
 * two wrapping functions, which measure in the surface's current font; the font therefore has to
 * be set before they are called.
 */
#include "receipt_print.h"

#include "printing/fit.h"
#include "printing/letter.h"
#include "words.h"

using namespace Qt::StringLiterals;

namespace kelumbar::receipts {

namespace {

constexpr float kMargin = 600; // left and right, from the edges of the printable area
constexpr float kTop = 500;
// A point is 20 twips, so 260 is 13 points: 4 more than the size of the letters.
constexpr float kLine = 260;   // one line of 9 points
constexpr float kValue = 3300; // where a value begins, from the left margin

// Rows start at y and leave it where the next one begins. A new kind of row must do the same or
// the next will print over it.
class Layout : public printing::Letter
{
public:
    explicit Layout(printing::Surface& surface) : printing::Letter(surface, kMargin, kValue, kTop)
    {
    }

    // A label and its value, or an amount standing at the right margin.
    void item(const QString& label, const QString& value, bool bold = false)
    {
        labelled(label, value, 9, bold);
        y += kLine;
    }
    // A label and a value that may take more than one line: the value whole, broken between its
    // words (a word too long for the line between its characters), each line under the first.
    void wrapped(const QString& label, const QString& value)
    {
        // The parameter hides the method of the same name, hence the explicit this.
        this->label(label, 9);
        const float width = right - left - kValue;
        for (const QString& line : wrapWhole(s, value, width)) {
            s.CurrentX(left + kValue);
            s.CurrentY(y);
            s.Print(line);
            y += kLine;
        }
        // An empty value gives no lines, so the loop never moves y; without this step the next row
        // would land on this label.
        if (value.trimmed().isEmpty())
            y += kLine;
    }
    void amount(const QString& label, const QString& figures, bool bold = false)
    {
        this->label(label, 9);
        // The font comes before the measuring, since the width of the figures depends on its size
        // and weight.
        font(bold ? 11 : 9, bold);
        const QString text = u"RM %1"_s.arg(figures);
        if (const float w = s.TextWidth(text); w <= right - left - kValue) {
            s.CurrentX(right - w);
            s.CurrentY(y);
            s.Print(text);
        } else {
            // Figures too wide for the space right of the label start at the value column instead
            // of running left over the label.
            at(left + kValue, text, right);
        }
        y += bold ? kLine + 60 : kLine;
    }
    void rule()
    {
        y += 60;
        s.Line(left, y, right - left, 0);
        y += 140;
    }
};

} // namespace

// Fills each line with as many words as fit. With room for ten equal characters, "satu dua tiga"
// gives "satu dua" and "tiga", as all three would need thirteen. Runs of spaces shrink to one, and
// a text without words gives no lines.
QStringList wrap(printing::Surface& surface, const QString& text, float width)
{
    QStringList lines;
    QString line;
    for (const QString& word : text.split(u' ', Qt::SkipEmptyParts)) {
        const QString longer = line.isEmpty() ? word : line + u' ' + word;
        // The first word of a line is taken whatever its width, so a word that is too wide never
        // leaves an empty line before it.
        if (line.isEmpty() || surface.TextWidth(longer) <= width) {
            line = longer;
            continue;
        }
        lines << line;
        line = word;
    }
    if (!line.isEmpty())
        lines << line;
    return lines;
}

QStringList wrapWhole(printing::Surface& surface, const QString& text, float width)
{
    QStringList out;
    for (const QString& line : wrap(surface, text, width)) {
        QString rest = line;
        // A single character is never split, even when it is wider than the line; this also ends
        // the loop.
        while (surface.TextWidth(rest) > width && rest.size() > 1) {
            // Starting at one makes every pass take at least one character. With room for four
            // equal characters, "ABCDEFGHIJ" becomes "ABCD", "EFGH" and "IJ".
            qsizetype fits = 1;
            while (fits < rest.size() && surface.TextWidth(rest.left(fits + 1)) <= width)
                ++fits;
            out << rest.left(fits);
            rest = rest.mid(fits);
        }
        out << rest;
    }
    return out;
}

void printReceipt(printing::Surface& surface, const Receipt& r, bool copy)
{
    surface.Paper(printing::PaperSize::A5);
    surface.Orientation(1);
    surface.ScaleTop(0);
    surface.ScaleLeft(0);
    Layout l(surface);
    l.centred(kMajlis, 12, true);
    l.y += 320;
    l.centred(u"RESIT RASMI"_s, 14, true);
    l.y += 400;
    if (copy) {
        l.centred(u"SALINAN"_s, 36, true);
        l.y += 700;
    }
    l.rule();
    l.item(u"No. Resit"_s, r.number(), true);
    const QDateTime t = r.time();
    // A time that cannot be parsed is printed as stored beside Tarikh, and Masa is left empty.
    l.item(u"Tarikh"_s, t.isValid() ? t.toString(u"dd/MM/yyyy"_s) : r.masa);
    l.item(u"Masa"_s, t.isValid() ? t.toString(u"HH:mm:ss"_s) : QString());
    l.rule();
    l.wrapped(u"Nama"_s, r.nama); // the payer's whole name
    l.item(u"No."_s, r.no);
    l.item(u"Gerai"_s, r.gerai);
    l.rule();
    l.amount(u"Amaun"_s, r.amaun, true);
    // The bold amount above was set in 11 points; the words must be measured and printed in 9.
    l.font(9, false);
    const auto paid = sen(r.amaun);
    // An amount that does not convert to sen is printed as its stored text in place of the words.
    for (const QString& line : wrap(surface, paid ? inWords(*paid) : r.amaun, l.right - l.left)) {
        l.at(l.left, line, l.right);
        l.y += kLine;
    }
    l.y += 100;
    l.amount(u"Jumlah perlu bayar sebelum"_s, r.sebelum);
    l.amount(u"Baki selepas bayaran"_s, r.baki);
    if (!r.kodHasil.isEmpty())
        l.item(u"Kod Hasil"_s, r.kodHasil);
    if (r.bank) {
        l.item(u"Cara Bayaran"_s, u"Bayaran melalui bank"_s);
        l.item(u"ID Transaksi"_s, r.bank->id);
        l.item(u"Fail Bank"_s, r.bank->fail);
    }
    l.rule();
    l.item(u"Pegawai Penerima"_s, r.pegawai);
    l.y += 100;
    l.font(8, false);
    for (const QString& line :
         wrap(surface, u"Resit ini cetakan komputer dan tidak memerlukan tandatangan."_s,
              l.right - l.left)) {
        l.at(l.left, line, l.right);
        l.y += kLine;
    }
    // Only a copy tells of the cancellation; with `copy` false a cancelled receipt prints without
    // this notice.
    if (copy && r.batal) {
        l.y += 200;
        l.font(9, true);
        const QString why = u"Resit ini telah dibatalkan pada %1. Sebab: %2"_s.arg(
            shownTime(r.batal->masa), r.batal->sebab);
        for (const QString& line : wrap(surface, why, l.right - l.left)) {
            l.at(l.left, line, l.right);
            l.y += kLine;
        }
    }
}

} // namespace kelumbar::receipts
