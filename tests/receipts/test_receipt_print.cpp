// The receipt on A5 and the daily collection on A4, read back from the recording surface and,
// for the receipt, from a real PDF.
#include "printing/pdf_check.h"
#include "printing/qt_surface.h"
#include "printing/recording_surface.h"
#include "receipts/collection.h"
#include "receipts/receipt_print.h"
#include "receipts/words.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace kelumbar;
using printing::RecordingSurface;

namespace {

// The receipt the tests start from, each changing its own copy. Its amounts agree: 1,300.00 before
// less 1,234.50 paid leaves 65.50.
receipts::Receipt receipt()
{
    receipts::Receipt r;
    r.tahun = 2026;
    r.bilangan = 123;
    r.entry = 7;
    r.account = 1;
    r.masa = u"2026-12-22T09:30:05+08:00"_s;
    r.nama = u"Ali bin Abu"_s;
    r.no = u"12"_s;
    r.gerai = u"Pasar Besar"_s;
    r.amaun = u"1,234.50"_s;
    r.sebelum = u"1,300.00"_s;
    r.baki = u"65.50"_s;
    r.kodHasil = u"76101"_s;
    r.pegawai = u"Siti binti Ahmad"_s;
    return r;
}

// EndDoc() comes before the document is read. Should nothing be recorded, value(0) gives an empty
// document, so the test fails on what it looks for and not on an index.
RecordingSurface::Document printed(const receipts::Receipt& r, bool copy)
{
    RecordingSurface paper;
    receipts::printReceipt(paper, r, copy);
    paper.EndDoc();
    return paper.documents.value(0);
}

QStringList textsOf(const RecordingSurface::Document& d)
{
    QStringList out;
    for (const auto& t : d.texts)
        out << t.joined();
    return out;
}

// The text printed right after `label` on its line (the one after the colon).
QString valueOf(const RecordingSurface::Document& d, const QString& label)
{
    // A text counts as a label only with a lone colon after it, so the same words elsewhere are
    // passed over. The bound leaves room for the colon and the value; the first match wins.
    for (qsizetype i = 0; i + 2 < d.texts.size(); ++i)
        if (d.texts[i].joined() == label && d.texts[i + 1].joined() == u":")
            return d.texts[i + 2].joined();
    return u"(tiada)"_s;
}

// The first text that equals `text` in full, or null. The pointer leads into `d`, so the document
// must outlive it.
const RecordingSurface::Text* find(const RecordingSurface::Document& d, const QString& text)
{
    for (const auto& t : d.texts)
        if (t.joined() == text)
            return &t;
    return nullptr;
}

// Every character counts 12 units for each point of size: "RM 65.50" at size 10 is 8 * 12 * 10 =
// 960. The checks of right edges and centres rest on this, so it must agree with the widths the
// printing used.
float widthOf(const RecordingSurface::Text& t)
{
    return float(t.joined().size()) * 12 * t.size;
}

// The lines between the amount and the total payable before: the amount in words.
QStringList wordsOf(const RecordingSurface::Document& d)
{
    // Both comparisons of y are strict, which keeps out whatever stands on the two labels' own
    // lines. Without either label the list is empty.
    const auto* label = find(d, u"Amaun"_s);
    const auto* after = find(d, u"Jumlah perlu bayar sebelum"_s);
    QStringList lines;
    for (const auto& t : d.texts)
        if (label && after && t.y > label->y && t.y < after->y)
            lines << t.joined();
    return lines;
}

// Makes `receipts` + `cancelled` receipts of one day, a minute apart from 08:01, and cancels every
// seventh until `cancelled` runs out. With 120 and 2 that is 122 receipts, of which 7 and 14 are
// cancelled. The sum must reach 7 * `cancelled`, or fewer are cancelled than asked.
receipts::Collection collection(int receipts, int cancelled)
{
    QList<receipts::Receipt> list;
    // Taken before the loop, which counts `cancelled` down.
    const int all = receipts + cancelled;
    for (int n = 1; n <= all; ++n) {
        receipts::Receipt r = receipt();
        r.bilangan = n;
        r.masa = u"2026-12-22T%1:%2:00+08:00"_s.arg(8 + n / 60, 2, 10, QChar(u'0'))
                     .arg(n % 60, 2, 10, QChar(u'0'));
        // A different amount for each receipt, 1.05 for the first and 122.05 for number 122, so
        // that a row can be found by its amount.
        r.amaun = receipts::money(n * 100 + 5);
        if (n % 7 == 0 && cancelled-- > 0)
            r.batal = receipts::Cancellation{100 + n, u"2026-12-22T17:00:00+08:00"_s,
                                             u"Salah akaun %1"_s.arg(n)};
        list << r;
    }
    return receipts::collect(QDate(2026, 12, 22), QDate(2026, 12, 22), list);
}

} // namespace

// Most tests print to a recording surface and look up texts, places and sizes there; aRealPdf()
// sends the same receipt through Qt and reads the words back from the file. Each test prints anew,
// so none depends on another having run.
class TestReceiptPrint : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theReceipt()
    {
        const auto d = printed(receipt(), false);
        QCOMPARE(d.pages, 1);
        QCOMPARE(d.papers, QList<printing::PaperSize>{printing::PaperSize::A5});
        QCOMPARE(d.orientations, QList<int>{1});
        const QStringList texts = textsOf(d);
        QCOMPARE(texts.mid(0, 2), (QStringList{u"Majlis Daerah Tembulor"_s, u"RESIT RASMI"_s}));
        QVERIFY(!texts.contains(u"SALINAN"_s));
        // Date and time both come from `masa` and stay at its own +08:00: turned into UTC, the
        // time would read 01:30:05.
        const QList<std::pair<QString, QString>> items{
            {u"No. Resit"_s, u"2026/000123"_s},
            {u"Tarikh"_s, u"22/12/2026"_s},
            {u"Masa"_s, u"09:30:05"_s},
            {u"Nama"_s, u"Ali bin Abu"_s},
            {u"No."_s, u"12"_s},
            {u"Gerai"_s, u"Pasar Besar"_s},
            {u"Amaun"_s, u"RM 1,234.50"_s},
            {u"Jumlah perlu bayar sebelum"_s, u"RM 1,300.00"_s},
            {u"Baki selepas bayaran"_s, u"RM 65.50"_s},
            {u"Kod Hasil"_s, u"76101"_s},
            {u"Pegawai Penerima"_s, u"Siti binti Ahmad"_s},
        };
        for (const auto& [label, value] : items)
            QCOMPARE(valueOf(d, label), value);
        // Where the lines break depends on the width, so they are joined again before comparing.
        QCOMPARE(wordsOf(d).join(u' '),
                 u"Ringgit Malaysia Seribu Dua Ratus Tiga Puluh Empat dan Lima Puluh Sen Sahaja"_s);
        QCOMPARE(texts.last(), u"Resit ini cetakan komputer dan tidak memerlukan tandatangan."_s);

        // The amounts end at one X; the council's name and the title stand in the middle; nothing
        // goes beyond the printable width of A5.
        const RecordingSurface paper;
        const float width = paper.a5Width;
        // The other amounts are held against this one. "RM 1,300.00" has as many characters, so
        // "RM 65.50", three shorter, is the one that would show amounts lined up on the left.
        const auto* paid = find(d, u"RM 1,234.50"_s);
        for (const QString& amount : {u"RM 1,300.00"_s, u"RM 65.50"_s}) {
            const auto* t = find(d, amount);
            QCOMPARE(t->x + widthOf(*t), paid->x + widthOf(*paid));
        }
        QCOMPARE(paid->x + widthOf(*paid), width - 600);
        for (const QString& centred : {u"Majlis Daerah Tembulor"_s, u"RESIT RASMI"_s}) {
            const auto* t = find(d, centred);
            QCOMPARE(t->x + widthOf(*t) / 2, width / 2);
        }
        for (const auto& t : d.texts)
            QVERIFY2(t.x >= 0 && t.x + widthOf(t) <= width, qPrintable(t.joined()));
        for (const auto& l : d.lines)
            QVERIFY(l.x >= 0 && l.x + l.dx <= width);
        // Each line below the one before.
        for (qsizetype i = 1; i < d.texts.size(); ++i)
            QVERIFY(d.texts[i].y >= d.texts[i - 1].y);
    }

    // The whole line goes, label included, and the officer's line after it still prints.
    void noRevenueCodeWhenNoneIsSet()
    {
        auto r = receipt();
        r.kodHasil.clear();
        const auto d = printed(r, false);
        QVERIFY(!textsOf(d).contains(u"Kod Hasil"_s));
        QCOMPARE(valueOf(d, u"Pegawai Penerima"_s), u"Siti binti Ahmad"_s);
    }

    // A long amount in words breaks between its words, within the width.
    void theWordsWrap()
    {
        auto r = receipt();
        r.amaun = u"999,999.99"_s;
        const auto d = printed(r, false);
        const QStringList lines = wordsOf(d);
        QVERIFY(lines.size() >= 2);
        // inWords() takes sen, so 999,999.99 is 99999999. Joined by single spaces the lines must
        // give the same text, which shows that no word was split or lost at a break.
        QCOMPARE(lines.join(u' '), receipts::inWords(99999999));
        for (const auto& t : d.texts)
            QVERIFY(t.x + widthOf(t) <= RecordingSurface().a5Width - 600);
    }

    // The copy is the same receipt with "SALINAN" across it.
    void theCopy()
    {
        const auto original = printed(receipt(), false);
        const auto copy = printed(receipt(), true);
        QStringList texts = textsOf(copy);
        const auto* salinan = find(copy, u"SALINAN"_s);
        QVERIFY(salinan);
        QVERIFY(salinan->size >= 24 && salinan->bold);
        // At size 24 the seven letters measure 7 * 12 * 24 = 2016 units.
        QVERIFY(widthOf(*salinan) > RecordingSurface().a5Width / 3);
        // Only one is taken out, so a mark printed twice would still make the lists differ.
        texts.removeOne(u"SALINAN"_s);
        QCOMPARE(texts, textsOf(original));
        QCOMPARE(copy.papers, QList<printing::PaperSize>{printing::PaperSize::A5});

        // The copy of a cancelled receipt says when and why it was cancelled.
        auto r = receipt();
        r.batal = receipts::Cancellation{9, u"2026-12-22T11:15:00+08:00"_s, u"Salah akaun"_s};
        // `texts` has lost its mark by now, so one is added to skip all that an ordinary copy
        // prints. What is left must be the cancellation alone, which therefore has to be printed
        // last.
        const QString said = textsOf(printed(r, true)).mid(texts.size() + 1).join(u' ');
        QCOMPARE(said, u"Resit ini telah dibatalkan pada 22/12/2026 11:15. Sebab: Salah akaun"_s);
    }

    void aRealPdf()
    {
        QTemporaryDir dir;
        for (bool copy : {false, true}) {
            const QString pdf = dir.filePath(copy ? u"salinan.pdf"_s : u"resit.pdf"_s);
            printing::QtSurface surface(u"resit"_s, dir.path(), pdf);
            receipts::printReceipt(surface, receipt(), copy);
            // The file is read only after EndDoc() has reported it saved.
            QCOMPARE(surface.EndDoc().outcome, printing::PrintResult::Outcome::SavedAsPdf);
            PdfCheck check(pdf);
            // A5 is 148 by 210 mm, in points about 419.5 by 595.3.
            QCOMPARE(check.pages(), 1);
            QVERIFY(std::abs(check.pageSize(0).width() - 419.5) < 1 &&
                    std::abs(check.pageSize(0).height() - 595.3) < 1);
            QStringList words;
            for (const auto& w : check.words(0)) {
                words << w.text;
                QVERIFY2(w.box.right() <= check.pageSize(0).width(), qPrintable(w.text));
            }
            // The PDF gives single words, so phrases are looked for in the joined text. The number
            // and the amounts below must each match a whole word: "65.50" inside a longer figure
            // would not do.
            const QString all = words.join(u' ');
            for (const QString& expected :
                 {u"Majlis Daerah Tembulor"_s, u"RESIT RASMI"_s,
                  u"Ringgit Malaysia Seribu Dua Ratus Tiga Puluh Empat dan Lima Puluh Sen Sahaja"_s,
                  u"tidak memerlukan tandatangan."_s})
                QVERIFY2(all.contains(expected), qPrintable(all));
            for (const QString& word :
                 {u"2026/000123"_s, u"1,234.50"_s, u"1,300.00"_s, u"65.50"_s, u"76101"_s})
                QVERIFY2(words.contains(word), qPrintable(all));
            // Checks both ways: the mark is on the copy and absent from the original.
            QCOMPARE(words.contains(u"SALINAN"_s), copy);
        }
    }

    void theCollection()
    {
        auto c = collection(120, 2);
        // Set by hand, as this collection is built from a list of receipts and not read from a
        // journal.
        c.journalEnd = 4321;
        c.chain = u"0123456789abcdef"_s;
        RecordingSurface paper;
        receipts::printCollection(paper, c);
        paper.EndDoc();
        const auto& d = paper.documents.value(0);
        QVERIFY(d.pages >= 2);
        QCOMPARE(d.papers, QList<printing::PaperSize>(d.pages, printing::PaperSize::A4));
        QCOMPARE(d.orientations, QList<int>(d.pages, 1));
        QStringList feet, heads;
        QHash<int, int> headingsOnPage;
        for (const auto& t : d.texts) {
            if (t.joined().startsWith(u"Muka surat"_s))
                feet << t.joined();
            // Counted by page, so that a table running on without its headings is noticed.
            if (t.joined() == u"No. Resit" && t.bold)
                ++headingsOnPage[t.page];
            // Texts may start as low as 15000, which keeps the last 1000 units of the page free.
            QVERIFY2(t.y < 16000 - 1000 + 1, qPrintable(t.joined()));
            QVERIFY2(t.x + widthOf(t) <= 10500, qPrintable(t.joined()));
        }
        QCOMPARE(feet.size(), d.pages);
        for (int i = 0; i < d.pages; ++i) {
            // Even the first foot names the total, so the number of pages has to be known before
            // page 1 is finished.
            QCOMPARE(feet[i], u"Muka surat %1 daripada %2"_s.arg(i + 1).arg(d.pages));
            QVERIFY2(headingsOnPage.value(i + 1) >= 1, qPrintable(QString::number(i + 1)));
        }
        // Every counted receipt once, its amount ending at the column's end; the totals and
        // numbers.
        const QStringList texts = textsOf(d);
        for (const auto& r : c.counted) {
            // Whole texts are compared, so the line naming the first and last receipt does not
            // count as a second one.
            QCOMPARE(texts.count(r.number()), 1);
            const auto* amount = find(d, r.amaun);
            QVERIFY(amount);
            QCOMPARE(amount->x + widthOf(*amount), 10500.f);
        }
        // 120 and not 122: the cancelled receipts are left out of the count.
        QVERIFY(texts.contains(u"Jumlah 22/12/2026 : 120 resit"_s));
        // The sum is taken from the collection, so this checks that it is printed, not how it was
        // added up.
        QVERIFY(texts.contains(u"RM %1"_s.arg(receipts::money(c.whole.sen))));
        QVERIFY(texts.contains(u"Resit pertama : 2026/000001    Resit terakhir : 2026/000122"_s));
        // A printed day anchors the history: the journal's end as the collection was read.
        QVERIFY(texts.contains(u"Akhir sejarah : entri 4321, rantai 0123456789abcdef"_s));
        // The cancelled ones apart, with their reasons, after the totals.
        const qsizetype section = texts.indexOf(u"Resit Dibatalkan"_s);
        QVERIFY(section > texts.indexOf(u"Jumlah 22/12/2026 : 120 resit"_s));
        for (const auto& r : c.cancelled) {
            // The search starts at the section's heading, and a number not found gives -1, which
            // fails as well.
            QCOMPARE(texts.indexOf(r.number(), section) > section, true);
            QVERIFY(texts.indexOf(r.batal->sebab) > section);
        }
    }

    // An empty day still prints a full page: zero totals, a dash for the first and last number,
    // and a sentence in place of each list.
    void aDayWithoutReceipts()
    {
        RecordingSurface paper;
        receipts::printCollection(paper,
                                  receipts::collect(QDate(2026, 12, 25), QDate(2026, 12, 25), {}));
        paper.EndDoc();
        const QStringList texts = textsOf(paper.documents.value(0));
        for (const QString& expected : {u"LAPORAN KUTIPAN HARIAN"_s, u"Tarikh : 25/12/2026"_s,
                                        u"Tiada resit."_s, u"Jumlah 25/12/2026 : 0 resit"_s,
                                        u"RM 0.00"_s, u"Resit pertama : -    Resit terakhir : -"_s,
                                        u"Tiada resit dibatalkan."_s, u"Muka surat 1 daripada 1"_s})
            QVERIFY2(texts.contains(expected), qPrintable(expected));
    }
};

QTEST_MAIN(TestReceiptPrint)
#include "test_receipt_print.moc"
