// The printouts of arrears on the recording surface and in a real PDF: the ages on A4 landscape,
// the headings again and "Muka surat N daripada M" on every page; each notice one A4 page with the
// arrears by age, their total in figures and in Malay words; the list for the enforcement officers.
#include "arrears.h"
#include "arrears/print.h"
#include "printing/pdf_check.h"
#include "printing/qt_surface.h"
#include "printing/recording_surface.h"

#include <QTemporaryDir>

using namespace Qt::StringLiterals;
using namespace kelumbar;
using printing::RecordingSurface;
using store::notis::Jenis;
using store::notis::Notice;

namespace {

// The notice that the printing tests share. The kind decides its running number, 123 or 45, and
// whether it follows an earlier reminder, so a page can be told from its number alone:
// NP/2026/000123 or NB/2026/000045.
Notice notice(Jenis jenis)
{
    Notice n;
    n.jenis = jenis;
    n.tahun = 2026;
    n.bilangan = jenis == Jenis::Peringatan ? 123 : 45;
    n.masa = u"2026-12-22T09:30:00+08:00"_s;
    n.account = 7;
    n.no = u"12"_s;
    n.gerai = u"Pasar Besar"_s;
    n.nama = u"Siti binti Hassan"_s;
    // From the youngest age to the oldest. The texts have to add up to the total below by hand, as
    // nothing here works it out: 19.38 + 1,200.00 + 15.12 = 1,234.50. The two zero ages show that
    // empty columns are printed too.
    n.umur = {u"19.38"_s, u"0.00"_s, u"1,200.00"_s, u"15.12"_s, u"0.00"_s};
    n.jumlah = u"1,234.50"_s;
    // In the year after the notice, so a printout that mixed up the two years would be noticed.
    n.tarikhBayar = QDate(2027, 1, 5);
    n.pegawai = u"Encik Rahim bin Salleh"_s;
    if (jenis == Jenis::Pemotongan) {
        n.susulan = u"NP/2026/000100"_s;
        n.susulanTarikh = QDate(2026, 11, 20);
    }
    return n;
}

// The texts in the order they were recorded, which the tests rely on when they compare the first
// or last few. Pages count from 1; a negative page takes the whole document.
QStringList textsOf(const RecordingSurface::Document& d, int page = -1)
{
    QStringList out;
    for (const auto& t : d.texts)
        if (page < 0 || t.page == page)
            out << t.joined();
    return out;
}

// The text printed after `label` and its colon on the same line.
QString valueOf(const RecordingSurface::Document& d, const QString& label)
{
    // Label, colon and value have to be three texts recorded one after another. A label that is
    // not found gives "(tiada)", so the comparison in the test fails with a readable value.
    for (qsizetype i = 0; i + 2 < d.texts.size(); ++i)
        if (d.texts[i].joined() == label && d.texts[i + 1].joined() == u":")
            return d.texts[i + 2].joined();
    return u"(tiada)"_s;
}

// The amount printed on the line of `label`.
QString amountOf(const RecordingSurface::Document& d, const QString& label)
{
    // The amount is the very next text recorded, and it counts when it has the same height on the
    // page. A label that stands alone on its line is passed over and the search goes on.
    for (qsizetype i = 0; i + 1 < d.texts.size(); ++i)
        if (d.texts[i].joined() == label && d.texts[i + 1].y == d.texts[i].y)
            return d.texts[i + 1].joined();
    return u"(tiada)"_s;
}

// An office of `blocks` blocks of `each` accounts, every one owing from its opening.
arrears::Umur manyAccounts(Office& o, int blocks, int each)
{
    // The debts of a block rise by 1.37 from 10.00, so accounts of one block differ: 10.00, 11.37,
    // 12.74 and so on. Numbers and amounts start again in the next block, while the names carry
    // both block and account and stay unique.
    for (int b = 0; b < blocks; ++b)
        for (int i = 0; i < each; ++i)
            o.open(u"Blok %1"_s.arg(b + 1), u"Pemilik %1-%2"_s.arg(b + 1).arg(i + 1),
                   QString::number(i + 1), money::text(money::Sen::of(1000 + 137 * i)));
    // 75 days after 5 January 2026 is 21 March, which puts every opening balance in the column of
    // 61 to 90 days.
    o.on(o.today().addDays(75));
    return o.umur();
}

} // namespace

// Each test prints, ends the document and then looks at the result. The recording surface keeps
// every text with its page, place and size, so order and margins can be checked without fonts; the
// last test makes a PDF and reads its words back, which also covers what real fonts do to the
// layout.
class TestArrearsPrint : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theAges()
    {
        Office o(QDate(2026, 1, 5));
        const arrears::Umur u = manyAccounts(o, 3, 40);
        RecordingSurface paper;
        arrears::printAges(paper, u);
        paper.EndDoc();
        // When nothing was recorded this is an empty document, and the checks below fail instead
        // of reading past the list.
        const auto& d = paper.documents.value(0);
        // Three pages or more, so that there is a first page, one in the middle and a last one.
        QVERIFY(d.pages >= 3);
        // The expected lists have one value for each page, so a single page that changed its
        // orientation or paper fails the test.
        QCOMPARE(d.orientations, QList<int>(d.pages, 2));
        QCOMPARE(d.papers, QList<printing::PaperSize>(d.pages, printing::PaperSize::A4));
        const QStringList first = textsOf(d, 1);
        QCOMPARE(first.mid(0, 3),
                 (QStringList{u"Majlis Daerah Tembulor"_s, u"UMUR TUNGGAKAN BIL AIR"_s,
                              u"Pada : 21/03/2026    Gerai : Semua"_s}));
        for (int page = 1; page <= d.pages; ++page) {
            const QStringList texts = textsOf(d, page);
            QVERIFY2(texts.contains(u"Muka surat %1 daripada %2"_s.arg(page).arg(d.pages)),
                     qPrintable(texts.join(u'|')));
            // The last page is not asked for the headings, so one that held nothing but totals
            // would pass.
            if (page < d.pages)
                for (const QString& h : {u"Nama"_s, u"Jumlah"_s, u"0–30 hari"_s,
                                         u"Lebih 120 hari"_s, u"Notis Terakhir"_s})
                    QVERIFY2(texts.contains(h), qPrintable(h));
        }
        // Every account once; the foot below every other text of its page; nothing past the paper.
        const QStringList all = textsOf(d);
        // Exactly once means that a row is neither lost nor printed again where a page breaks.
        // Whole texts are compared, so "Pemilik 1-1" is not found in "Pemilik 1-10".
        for (int b = 1; b <= 3; ++b)
            for (int i = 1; i <= 40; ++i)
                QCOMPARE(all.count(u"Pemilik %1-%2"_s.arg(b).arg(i)), 1);
        for (const auto& t : d.texts) {
            // The width is an estimate from the number of characters: 20 of them at size 10 count
            // as 2400 units.
            QVERIFY(t.x + float(t.joined().size()) * 12 * t.size <= paper.landscapeWidth);
            if (!t.joined().startsWith(u"Muka surat"_s))
                QVERIFY(t.y < 11200 - 1000);
        }
        // The totals of each block and of all, in the columns of the ages.
        QCOMPARE(amountOf(d, u"Blok 1 (40 akaun)"_s), money::text(u.blockTotals[0].ages.jumlah));
        QCOMPARE(amountOf(d, u"Semua (120 akaun)"_s), money::text(u.all.ages.jumlah));
        // Index 2 is the column of 61 to 90 days, where the whole debt of this office lies.
        QVERIFY(all.contains(money::text(u.all.ages.buckets[2])));
    }

    void aReminder()
    {
        RecordingSurface paper;
        arrears::printNotices(paper, {notice(Jenis::Peringatan)});
        paper.EndDoc();
        const auto& d = paper.documents.value(0);
        QCOMPARE(d.pages, 1);
        QCOMPARE(d.orientations, QList<int>{1});
        QCOMPARE(d.papers, QList<printing::PaperSize>{printing::PaperSize::A4});
        const QStringList texts = textsOf(d);
        QCOMPARE(texts.mid(0, 2), (QStringList{u"Majlis Daerah Tembulor"_s,
                                               u"NOTIS PERINGATAN TUNGGAKAN BIL AIR"_s}));
        // The call gave no list of copies, so the word for a copy must not appear.
        QVERIFY(!texts.contains(u"SALINAN"_s));
        for (const auto& [label, value] :
             QList<std::pair<QString, QString>>{{u"No. Notis"_s, u"NP/2026/000123"_s},
                                                {u"Tarikh"_s, u"22/12/2026"_s},
                                                {u"Nama"_s, u"Siti binti Hassan"_s},
                                                {u"Gerai"_s, u"Pasar Besar"_s},
                                                {u"No. Gerai"_s, u"12"_s},
                                                {u"Sila bayar sebelum"_s, u"05/01/2027"_s}})
            QCOMPARE(valueOf(d, label), value);
        // These lines have no colon between label and amount, so they are read with amountOf().
        // The amounts carry the currency here, unlike the texts in the notice.
        const QList<std::pair<QString, QString>> ages{
            {u"0–30 hari"_s, u"RM 19.38"_s},     {u"31–60 hari"_s, u"RM 0.00"_s},
            {u"61–90 hari"_s, u"RM 1,200.00"_s}, {u"91–120 hari"_s, u"RM 15.12"_s},
            {u"Lebih 120 hari"_s, u"RM 0.00"_s}, {u"Jumlah tunggakan"_s, u"RM 1,234.50"_s}};
        for (const auto& [label, amount] : ages)
            QCOMPARE(amountOf(d, label), amount);
        // A long sentence may be recorded as several lines, so the texts are joined with spaces
        // before a phrase is looked for.
        const QString all = texts.join(u' ');
        QVERIFY2(
            all.contains(
                u"Ringgit Malaysia Seribu Dua Ratus Tiga Puluh Empat dan Lima Puluh Sen Sahaja"_s),
            qPrintable(all));
        QVERIFY(all.contains(u"Sila jelaskan tunggakan ini sebelum 05/01/2027."_s));
        QVERIFY(all.contains(u"kaunter hasil Majlis Daerah Tembulor"_s));
        QVERIFY(all.contains(u"Sila abaikan notis ini jika bayaran telah dibuat."_s));
        // Being the last two texts, the officer and the council also show that nothing is printed
        // below the signature, no page foot either.
        QCOMPARE(texts.mid(texts.size() - 2),
                 (QStringList{u"Encik Rahim bin Salleh"_s, u"b.p. Majlis Daerah Tembulor"_s}));
        // Within the page: every text from its left margin to the right one, above the end of the
        // page.
        for (const auto& t : d.texts) {
            // The width is estimated as in theAges(). The extra unit on the right allows for
            // rounding in the float sum of a text that ends exactly at the margin.
            QVERIFY2(t.x >= 1000 && t.x + float(t.joined().size()) * 12 * t.size <=
                                        paper.portraitWidth - 1000 + 1,
                     qPrintable(t.joined()));
            QVERIFY(t.y < 16000 - 500);
        }
    }

    // A notice of disconnection names its reminder; copies carry "SALINAN"; one page each.
    void disconnectionsAndCopies()
    {
        RecordingSurface paper;
        // Two originals and a copy, in one document: the originals come first in the order given,
        // so the copy is page 3.
        arrears::printNotices(paper, {notice(Jenis::Pemotongan), notice(Jenis::Peringatan)},
                              {notice(Jenis::Peringatan)});
        paper.EndDoc();
        const auto& d = paper.documents.value(0);
        QCOMPARE(d.pages, 3);
        const QStringList first = textsOf(d, 1), copy = textsOf(d, 3);
        QCOMPARE(first.value(1), u"NOTIS PEMOTONGAN BEKALAN AIR"_s);
        QVERIFY(first.contains(u"NB/2026/000045"_s));
        // The number and date of the reminder come from the follow-up fields of the notice, not
        // from the reminder printed beside it, which has the number 123.
        QVERIFY(first.join(u' ').contains(
            u"walaupun Notis Peringatan NP/2026/000100 bertarikh 20/11/2026 telah dikeluarkan"_s));
        QVERIFY(first.join(u' ').contains(u"akan dipotong"_s));
        // The sentence that lets a payer ignore the notice belongs to the reminder and must not
        // soften a disconnection.
        QVERIFY(!first.join(u' ').contains(u"abaikan"_s));
        QVERIFY(!first.contains(u"SALINAN"_s) && !textsOf(d, 2).contains(u"SALINAN"_s));
        // The word for a copy stands directly below the title.
        QCOMPARE(copy.mid(1, 2),
                 (QStringList{u"NOTIS PERINGATAN TUNGGAKAN BIL AIR"_s, u"SALINAN"_s}));
        QVERIFY(copy.contains(u"NP/2026/000123"_s));
    }

    void theList()
    {
        Office o(QDate(2026, 1, 5));
        arrears::Umur u = manyAccounts(o, 1, 3);
        QList<arrears::Listed> list;
        // A listed row points to its account inside u, so u has to live, with its accounts
        // unmoved, until the list is printed. All three rows share one notice, hence the same
        // number in each; what is owed differs.
        for (const auto& a : u.accounts)
            list << arrears::Listed{&a, notice(Jenis::Pemotongan), a.ages.owed()};
        RecordingSurface paper;
        arrears::printList(paper, u, list);
        paper.EndDoc();
        const auto& d = paper.documents.value(0);
        QCOMPARE(d.pages, 1);
        QCOMPARE(d.orientations, QList<int>{1});
        const QStringList texts = textsOf(d);
        QCOMPARE(texts.mid(0, 3),
                 (QStringList{u"Majlis Daerah Tembulor"_s, u"SENARAI PEMOTONGAN BEKALAN AIR"_s,
                              u"Pada : 21/03/2026    Gerai : Semua"_s}));
        QCOMPARE(texts.mid(3, 7),
                 (QStringList{u"No"_s, u"Gerai"_s, u"Nama"_s, u"No. Notis"_s, u"Tarikh Notis"_s,
                              u"Akhir Bayar"_s, u"Tertunggak"_s}));
        // Three texts of title and seven headings come before it, so the first row starts at index
        // 10. Its cells are recorded from left to right.
        QCOMPARE(texts.mid(10, 7),
                 (QStringList{u"1"_s, u"Blok 1"_s, u"Pemilik 1-1"_s, u"NB/2026/000045"_s,
                              u"22/12/2026"_s, u"05/01/2027"_s, u"10.00"_s}));
        QVERIFY(texts.contains(u"Jumlah : 3 akaun"_s));
        QVERIFY(texts.contains(u"34.11"_s)); // 10.00 + 11.37 + 12.74
        QCOMPARE(texts.last(), u"Muka surat 1 daripada 1"_s);
    }

    // In a real PDF: the words where a reader finds them, the amount in Malay words whole.
    void aRealPdf()
    {
        // The directory is removed with its PDF when the test ends.
        QTemporaryDir dir;
        const QString pdf = dir.filePath(u"notis.pdf"_s);
        printing::QtSurface surface(u"notis"_s, dir.path(), pdf);
        // The reminder is an original and the disconnection a copy, so each page differs from the
        // other in title, number and mark. Pages of the PDF count from 0, not from 1 as on the
        // recording surface.
        arrears::printNotices(surface, {notice(Jenis::Peringatan)}, {notice(Jenis::Pemotongan)});
        QCOMPARE(surface.EndDoc().outcome, printing::PrintResult::Outcome::SavedAsPdf);
        PdfCheck check(pdf);
        QCOMPARE(check.pages(), 2);
        for (int page = 0; page < 2; ++page) {
            // A4 in points, 210 x 297 mm at 72 to the inch, give or take one point.
            QVERIFY(std::abs(check.pageSize(page).width() - 595.3) < 1 &&
                    std::abs(check.pageSize(page).height() - 841.9) < 1);
            QStringList words;
            // These boxes come from the PDF itself, so they show the real extent of a word where
            // the recording surface gives an estimate.
            for (const auto& w : check.words(page)) {
                words << w.text;
                QVERIFY2(w.box.right() <= check.pageSize(page).width() &&
                             w.box.bottom() <= check.pageSize(page).height(),
                         qPrintable(w.text));
            }
            const QString all = words.join(u' ');
            QVERIFY2(
                all.contains(
                    u"Ringgit Malaysia Seribu Dua Ratus Tiga Puluh Empat dan Lima Puluh Sen Sahaja"_s),
                qPrintable(all));
            QVERIFY(all.contains(page == 0 ? u"NOTIS PERINGATAN TUNGGAKAN BIL AIR"_s
                                           : u"NOTIS PEMOTONGAN BEKALAN AIR"_s));
            // Numbers and amounts must each be found as a single word; one broken over two lines
            // or drawn in parts would fail.
            QVERIFY(words.contains(page == 0 ? u"NP/2026/000123"_s : u"NB/2026/000045"_s));
            QVERIFY(words.contains(u"1,234.50"_s) && words.contains(u"1,200.00"_s));
            QCOMPARE(words.contains(u"SALINAN"_s), page == 1);
        }
    }
};

// Drawing text with Qt's fonts needs a GUI application object, which this macro creates before the
// tests run.
QTEST_MAIN(TestArrearsPrint)
#include "test_arrears_print.moc"
