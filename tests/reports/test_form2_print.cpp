// The report window's printouts: the summary report ("Cetak Laporan") and the bills of the
// selection ("Cetak Bil"), on the recording surface and as PDF files on the real one.
#include "accounts/form6.h"
#include "form2_window.h"
#include "printing/pdf_check.h"
#include "printing/qt_surface.h"
#include "settings/form4.h"

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <memory>
#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-page.h>

using namespace Qt::StringLiterals;
using namespace kelumbar;
using printing::RecordingSurface;

namespace {

using Texts = QList<RecordingSurface::Text>;

// Texts of a document at one height of one page, left to right.
QStringList lineAt(const RecordingSurface::Document& doc, int page, float y)
{
    // Heights are compared as exact floats, which holds because the positions printed here are
    // whole twips. A line set even one twip off therefore drops out of the result and the
    // comparison fails.
    Texts found;
    for (const auto& t : doc.texts)
        if (t.page == page && t.y == y)
            found << t;
    // Texts come in print order, not by position, so they are sorted by x. The stable sort keeps
    // print order for two texts that begin at the same x.
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.x < b.x; });
    QStringList out;
    for (const auto& t : found)
        out << t.joined();
    return out;
}

// (page, y) of the first text that reads `text`; (0, -1) when none does.
std::pair<int, float> where(const RecordingSurface::Document& doc, const QString& text)
{
    // Pages count from 1, so page 0 is what marks a miss. The height alone could not: a bill moved
    // up by a negative "atas" has real texts at heights below 0.
    for (const auto& t : doc.texts)
        if (t.joined() == text)
            return {t.page, t.y};
    return {0, -1};
}

// The headings that every block repeats under its name, in column order, ready to compare with
// what lineAt returns for that height.
const QStringList kHeadings{u"Nama"_s,      u"No"_s,       u"Semasa"_s, u"Tunggak"_s,
                            u"Lain-lain"_s, u"Tuntutan"_s, u"Bayaran"_s};

void addAccount(TestDb& db, const QString& gerai, const QString& nama, const QString& semasa,
                const QString& table = u"bil_air_aktif"_s)
{
    // All amounts but Bil_semasa are fixed, so totals follow from the number of accounts: two
    // accounts give 2.00, 1.00, 4.00 and 2,000.00. BTRM is stored with its thousands comma, so
    // summing has to read that form too. No is the last character of the name: "A2" gets "2".
    db.addAccount({{u"Gerai"_s, gerai},
                   {u"Nama"_s, nama},
                   {u"No"_s, nama.right(1)},
                   {u"Bil_semasa"_s, semasa},
                   {u"Tunggakan"_s, u"1"_s},
                   {u"lain_lain"_s, u"0.5"_s},
                   {u"Jumlah_perlu_bayar"_s, u"2"_s},
                   {u"BTRM"_s, u"1,000.00"_s}},
                  table);
}

// Pages of a PDF file, read back with poppler; -1 when it cannot be read.
int pdfPages(const QString& file, QString* firstPageText = nullptr)
{
    // The loader hands over a raw pointer that the caller owns, null when the file cannot be
    // opened or parsed. The same goes for the page below.
    std::unique_ptr<poppler::document> doc(poppler::document::load_from_file(file.toStdString()));
    if (!doc)
        return -1;
    // Poppler counts pages from 0. A document without pages leaves the caller's string as it was,
    // so a text from an earlier call would still be in it.
    if (firstPageText && doc->pages() > 0) {
        std::unique_ptr<poppler::page> p(doc->create_page(0));
        // The bytes come without a closing null, so their length is passed along.
        const auto bytes = p->text().to_utf8();
        *firstPageText = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    }
    return doc->pages();
}

} // namespace

class TestForm2Print : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // --- "Cetak Laporan" ------------------------------------------------------------------

    void reportWorkedExample()
    {
        Form2Window w;
        addAccount(w.db, u"A"_s, u"A1"_s, u"10.5"_s);
        addAccount(w.db, u"A"_s, u"A2"_s, u"2"_s);
        addAccount(w.db, u"B"_s, u"B1"_s, u"1234.5"_s);
        QVERIFY(w.open());
        w.typeTitle(u"Laporan Mac"_s); // not stored yet: printed as shown
        w.dialogs.yes();
        w.click(u"Command2"_s);

        QCOMPARE(w.dialogs.shown.size(), 1);
        QCOMPARE(w.dialogs.shown[0].kind, ScriptedDialogs::Kind::Question);
        QCOMPARE(w.dialogs.shown[0].title, u"Cetak Laporan"_s);
        QCOMPARE(w.dialogs.shown[0].text, u"Anda pasti?"_s);
        QCOMPARE(w.printed.jobs, QStringList{u"laporan"_s});
        QCOMPARE(w.printed.documents.size(), 1);
        const auto& doc = w.printed.documents[0];
        QCOMPARE(doc.pages, 1);
        QCOMPARE(doc.orientations, QList<int>{1});

        QCOMPARE(lineAt(doc, 1, 1000), QStringList{u"Laporan Mac"_s});
        QCOMPARE(lineAt(doc, 1, 1700), QStringList{u"A"_s});
        QCOMPARE(lineAt(doc, 1, 2000), kHeadings);
        QCOMPARE(lineAt(doc, 1, 2200), (QStringList{u"A1"_s, u"1"_s, u"10.5"_s, u"1"_s, u"0.5"_s,
                                                    u"2"_s, u"1,000.00"_s}));
        QCOMPARE(lineAt(doc, 1, 2400),
                 (QStringList{u"A2"_s, u"2"_s, u"2"_s, u"1"_s, u"0.5"_s, u"2"_s, u"1,000.00"_s}));
        QCOMPARE(lineAt(doc, 1, 2600), (QStringList{u"Jumlah"_s, u"12.50"_s, u"2.00"_s, u"1.00"_s,
                                                    u"4.00"_s, u"2,000.00"_s}));
        QCOMPARE(lineAt(doc, 1, 3200), QStringList{u"B"_s});
        QCOMPARE(lineAt(doc, 1, 3500), kHeadings);
        QCOMPARE(lineAt(doc, 1, 3700).value(2), u"1234.5"_s);
        QCOMPARE(lineAt(doc, 1, 3900), (QStringList{u"Jumlah"_s, u"1,234.50"_s, u"1.00"_s,
                                                    u"0.50"_s, u"2.00"_s, u"1,000.00"_s}));
        // The report ends with the totals of the whole selection.
        QCOMPARE(lineAt(doc, 1, 4200),
                 (QStringList{u"Jumlah Keseluruhan"_s, u"1,247.00"_s, u"3.00"_s, u"1.50"_s,
                              u"6.00"_s, u"3,000.00"_s}));
        QCOMPARE(doc.texts.size(),
                 1 + 2 * (1 + 7) + 3 * 7 + 3 * 6 + 1); // the last: the page's foot

        // Columns and fonts: the amounts end at their column's right, 100 twips before the next
        // column begins (at 8 points a character is 96 twips wide here).
        QList<float> xs;
        for (const auto& t : doc.texts)
            if (t.y == 2600)
                xs << t.x + (t.x == 1000 ? 0 : 96 * float(t.joined().size()));
        QCOMPARE(xs, (QList<float>{1000, 6400, 7400, 8400, 9400, 10400}));
        xs.clear();
        for (const auto& t : doc.texts)
            if (t.y == 2200 && t.x > 5000)
                xs << t.x + 96 * float(t.joined().size());
        QCOMPARE(xs, (QList<float>{6400, 7400, 8400, 9400, 10400}));
        xs.clear();
        for (const auto& t : doc.texts)
            if (t.y == 2000)
                xs << t.x;
        QCOMPARE(xs, (QList<float>{1000, 4750, 5500, 6500, 7500, 8500, 9500}));
        const auto font = [&](float y) {
            for (const auto& t : doc.texts)
                if (t.y == y)
                    return std::tuple(t.font, t.size, t.bold);
            return std::tuple(QString(), 0.f, false);
        };
        QCOMPARE(font(1000), std::tuple(u"Verdana"_s, 12.f, true));
        QCOMPARE(font(1700), std::tuple(u"Verdana"_s, 10.f, true));
        QCOMPARE(font(2000), std::tuple(u"Verdana"_s, 8.f, true));
        QCOMPARE(font(2200), std::tuple(u"Verdana"_s, 8.f, false));
        QCOMPARE(font(2600), std::tuple(u"Verdana"_s, 8.f, true));
        QCOMPARE(w.printed.scaleTop, 0.f);
        QCOMPARE(w.printed.scaleLeft, 0.f);
        QVERIFY(w.db.value(u"Harga"_s, u"tanda"_s) != u"Laporan Mac"_s); // printing stores nothing
    }

    // At 8 points the recording surface gives 96 twips a character: Nama has 4750 - 1000 =
    // 3750 twips (39 characters), No 750 (7), Semasa 1000 (10), Bayaran 1700 to the right edge
    // of the page (17). The title at 12 points has 144 a character, the block name at 10
    // points 120, both up to the right edge: 10200 twips.
    void reportTextsEndAtTheirColumn()
    {
        Form2Window w;
        const QString nama = u"Siti Nur'Aini Binti Hassan "_s.repeated(3).trimmed();
        const QString gerai = u"Pasar Besar Tembulor "_s.repeated(5).trimmed();
        w.db.addAccount({{u"Gerai"_s, gerai},
                         {u"Nama"_s, nama},
                         {u"No"_s, u"123456789"_s},
                         {u"Bil_semasa"_s, u"1234567890123"_s},
                         {u"Tunggakan"_s, u"1"_s},
                         {u"lain_lain"_s, u"0"_s},
                         {u"Jumlah_perlu_bayar"_s, u"2"_s},
                         {u"BTRM"_s, u"1,234,567,890,123.00"_s}},
                        u"bil_air_aktif"_s);
        const auto before = w.rows(u"bil_air_aktif"_s);
        QVERIFY(w.open());
        w.typeTitle(u"Laporan Bil Air Gerai Majlis Daerah Tembulor "_s.repeated(2));
        w.dialogs.yes();
        w.click(u"Command2"_s);
        QCOMPARE(w.printed.documents.size(), 1);
        const auto& doc = w.printed.documents[0];
        QCOMPARE(
            lineAt(doc, 1, 1000),
            QStringList{
                u"Laporan Bil Air Gerai Majlis Daerah Tembulor Laporan Bil Air Gerai Ma\u2026"_s});
        QCOMPARE(lineAt(doc, 1, 1700),
                 QStringList{u"Pasar Besar Tembulor "_s.repeated(4).trimmed() + u"\u2026"_s});
        QCOMPARE(lineAt(doc, 1, 2000), kHeadings);
        QCOMPARE(lineAt(doc, 1, 2200),
                 (QStringList{u"Siti Nur'Aini Binti Hassan Siti Nur'Ai\u2026"_s, u"123456\u2026"_s,
                              u"123456789\u2026"_s, u"1"_s, u"0"_s, u"2"_s,
                              u"1,234,567,890,12\u2026"_s}));
        QCOMPARE(lineAt(doc, 1, 2400),
                 (QStringList{u"Jumlah"_s, u"1,234,567\u2026"_s, u"1.00"_s, u"0.00"_s, u"2.00"_s,
                              u"1,234,567,890,12\u2026"_s}));
        for (const auto& t : doc.texts) { // at their columns still: the texts at their X, the
                                          // amounts that fit ending at the column's right
            const float end = t.x + 96 * float(t.joined().size());
            QVERIFY2(QList<float>({1000, 4750, 5500, 6500, 7500, 8500, 9500}).contains(t.x) ||
                         QList<float>({6400, 7400, 8400, 9400, 10400}).contains(end),
                     qPrintable(t.joined()));
        }
        // What is stored stays whole.
        QCOMPARE(w.rows(u"bil_air_aktif"_s), before);
        QCOMPARE(w.db.value(u"bil_air_aktif"_s, u"Nama"_s), nama);
    }

    void reportPageBreaks_data()
    {
        // texts, pages and ys run in parallel: the text at an index is expected on that page at
        // that height. Neighbouring texts must differ, since the search goes on from the item it
        // last found.
        QTest::addColumn<int>("jenis");
        QTest::addColumn<QStringList>("blocks");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QList<int>>("pages");
        QTest::addColumn<QList<float>>("ys");
        QTest::addColumn<int>("sheets");
        // The texts are looked for in print order, at the left margin. Portrait pages of 3600 twips
        // (a limit of 2600), landscape of 16000, or the other way.
        QTest::newRow("inside a block: totals go on at the top")
            << 1 << QStringList{u"A"_s, u"A"_s, u"A"_s}
            << QStringList{u"A2"_s, u"A3"_s, u"Jumlah"_s} << QList<int>{1, 1, 2}
            << QList<float>{2400, 2600, 1000} << 2;
        // A's totals stand at 2600, which is still within the limit. B would open 600 lower, at
        // 3200, so it starts page 2 at 1000 with its headings at 1300 and first row at 1500.
        QTest::newRow("a block opening past the limit")
            << 1 << QStringList{u"A"_s, u"A"_s, u"B"_s}
            << QStringList{u"A2"_s, u"Jumlah"_s, u"B"_s, u"Nama"_s, u"B1"_s}
            << QList<int>{1, 1, 2, 2, 2} << QList<float>{2400, 2600, 1000, 1300, 1500} << 2;
        // The same accounts as the row before, turned: the breaks must come from the height of the
        // orientation in use.
        QTest::newRow("landscape has the short page")
            << 2 << QStringList{u"A"_s, u"A"_s, u"B"_s} << QStringList{u"Jumlah"_s, u"B"_s, u"B1"_s}
            << QList<int>{1, 2, 2} << QList<float>{2600, 1000, 1500} << 2;
        // A block ends when the Gerai changes, so the second A is a block of its own. It opens at
        // 2300, within the limit, and its headings at 2600 and first row at 2800 stay with it,
        // although 2800 is past 2600. The totals at 3000 then go to page 3.
        QTest::newRow("A B A: three blocks, the last totals alone on a page")
            << 1 << QStringList{u"A"_s, u"B"_s, u"A"_s}
            << QStringList{u"Jumlah"_s, u"B"_s, u"Jumlah"_s, u"A"_s, u"A2"_s, u"Jumlah"_s}
            << QList<int>{1, 2, 2, 2, 2, 3} << QList<float>{2400, 1000, 1700, 2300, 2800, 1000}
            << 3;
    }
    void reportPageBreaks()
    {
        QFETCH(int, jenis);
        QFETCH(QStringList, blocks);
        QFETCH(QStringList, texts);
        QFETCH(QList<int>, pages);
        QFETCH(QList<float>, ys);
        QFETCH(int, sheets);
        // The first number is the height of a portrait page, the second of a landscape one. The
        // orientation not under test gets a tall page, so taking the wrong height would give no
        // breaks and fail the test.
        Form2Window w(jenis == 1 ? 3600 : 16000, jenis == 1 ? 16000 : 3600);
        w.db.setHarga(u"jenis_kedudukan"_s, jenis);
        // Numbers the accounts per Gerai, not per block: A, B, A become A1, B1, A2. A new key
        // starts at 0, so the first account gets 1.
        QHash<QString, int> seen;
        for (const auto& g : blocks)
            addAccount(w.db, g, g + QString::number(++seen[g]), u"1"_s);
        QVERIFY(w.open());
        w.dialogs.yes();
        w.click(u"Command2"_s);
        QCOMPARE(w.printed.documents.size(), 1);
        const auto& doc = w.printed.documents[0];
        // Kept outside the loop over the texts, so each search continues where the last one
        // stopped. That is how the second "Jumlah" is told from the first, and the "Nama" of block
        // B from that of block A.
        qsizetype from = 0;
        for (qsizetype i = 0; i < texts.size(); ++i) {
            std::pair<int, float> at{0, -1};
            for (; from < doc.texts.size(); ++from) {
                const auto& t = doc.texts[from];
                // Limiting the match to the left margin keeps equal texts in other columns from
                // being taken for a block name, row or label.
                if (t.joined() == texts[i] && t.x == 1000) {
                    at = {t.page, t.y};
                    break;
                }
            }
            // A text that was not found leaves (0, -1) here, which no data row expects.
            QCOMPARE(at, std::pair(pages[i], ys[i]));
        }
        QCOMPARE(doc.pages, sheets);
        // The parentheses matter: this is a list of `sheets` copies of `jenis`, one for each page.
        // Braces would make a list of the two numbers.
        QCOMPARE(doc.orientations, QList<int>(sheets, jenis));
        QCOMPARE(where(doc, u"Laporan Bil Air"_s), std::pair(1, 1000.f)); // no title again
    }

    // Every page numbered at its foot, below the lowest line its page rule allows, so that
    // the other items stand where they stood: portrait pages of 3600 twips, a limit of 2600.
    void reportPagesAreNumbered_data()
    {
        // Each row says how far down its accounts push the print, so the foot is checked against
        // pages that are filled to different depths.
        QTest::addColumn<QStringList>("blocks");
        QTest::addColumn<int>("sheets");
        QTest::addColumn<float>("lowest"); // the top of the lowest text but the feet
        // One account: its totals at 2400, the whole selection's 300 below, past the limit.
        QTest::newRow("the grand total past the limit") << QStringList{u"A"_s} << 2 << 2400.f;
        QTest::newRow("totals at the limit") << QStringList{u"A"_s, u"A"_s, u"B"_s} << 2 << 2600.f;
        // The third block's first row lands on 2800, past the limit, because it stays with the
        // heading that opened at 2300.
        QTest::newRow("three pages") << QStringList{u"A"_s, u"B"_s, u"A"_s} << 3 << 2800.f;
        // Three rows fit on page 1 under the title, nine on page 2 from 1000 to 2600, and the last
        // eight on page 3 with their totals at 2600. The grand total would come at 2900 and so
        // takes page 4.
        QTest::newRow("many") << QStringList(20, u"A"_s) << 4 << 2600.f;
        // Page 2: A4 to A8 from 1000, their totals at 2000, B opened at the limit 2600, its
        // headings at 2900 and B1 at 3100: the lowest line a page takes, ending at 3300.
        QTest::newRow("a block opened at the limit")
            << (QStringList(8, u"A"_s) << u"B"_s) << 3 << 3100.f;
    }
    void reportPagesAreNumbered()
    {
        QFETCH(QStringList, blocks);
        QFETCH(int, sheets);
        QFETCH(float, lowest);
        Form2Window w(3600, 16000);
        QHash<QString, int> seen;
        for (const auto& g : blocks)
            addAccount(w.db, g, g + QString::number(++seen[g]), u"1"_s);
        QVERIFY(w.open());
        w.dialogs.yes();
        w.click(u"Command2"_s);
        // value(0) gives an empty document when nothing was printed, so the page count below fails
        // instead of an index running out of range.
        const auto& doc = w.printed.documents.value(0);
        QCOMPARE(doc.pages, sheets);
        // A limit of 2600, then 300 to the headings, 200 to the first row and 200 for that row's
        // own height: 3300, which is 300 above the page's bottom edge.
        const float foot = 3600 - 300;
        float low = 0;
        for (int page = 1; page <= sheets; ++page) {
            const QString number = u"Muka surat %1 daripada %2"_s.arg(page).arg(sheets);
            // The total is part of every foot, so page 1 already has to carry the final number of
            // pages. Comparing the whole line also shows that nothing else stands at this height.
            QCOMPARE(lineAt(doc, page, foot), QStringList{number});
            int feet = 0;
            for (const auto& t : doc.texts) {
                if (t.page != page)
                    continue;
                if (t.joined().startsWith(u"Muka surat"_s)) {
                    // Counts feet at any height, so a second number elsewhere on the page is
                    // caught as well.
                    ++feet;
                    QCOMPARE(t.x, 1000.f);
                    QCOMPARE(std::tuple(t.font, t.size, t.bold),
                             std::tuple(u"Verdana"_s, 8.f, false));
                } else {
                    // A line is 200 twips high. A row at 3100 ends at 3300 and just touches the
                    // foot, which is allowed.
                    QVERIFY2(t.y + 200 <= foot, qPrintable(t.joined()));
                    low = std::max(low, t.y);
                }
            }
            QCOMPARE(feet, 1);
        }
        // Makes sure the row really reached the depth it is meant to test; without this, a print
        // that broke too early would pass.
        QCOMPARE(low, lowest);
    }

    // The lowest line a page takes is a block's first row after its heading opened at the
    // limit: the foot goes just below it, within the page. On the real surface, as PDF.
    void reportPageNumbersInThePdf()
    {
        // The factory refers to dir and file, so both must live until the print is done. The
        // temporary folder is removed with dir at the end of the test, after the file has been
        // read.
        Form2Window w;
        QTemporaryDir dir;
        const QString file = dir.filePath(u"laporan.pdf"_s);
        w.printers = [&](const QString& what) -> std::unique_ptr<printing::Surface> {
            return std::make_unique<printing::QtSurface>(what, dir.filePath(u"cetakan"_s), file);
        };
        // Sixty rows for A and ninety for B: B's rows alone take 90 * 200 = 18000 twips, so the
        // print has to run over several pages.
        for (int i = 0; i < 150; ++i)
            addAccount(w.db, i < 60 ? u"A"_s : u"B"_s, u"Peniaga %1"_s.arg(i), u"1"_s);
        QVERIFY(w.open());
        w.dialogs.yes();
        w.click(u"Command2"_s);
        PdfCheck pdf(file);
        QVERIFY(pdf.ok());
        QVERIFY(pdf.pages() >= 2);
        for (int p = 0; p < pdf.pages(); ++p) {
            auto words = pdf.words(p);
            qsizetype at = 0;
            // Looks for the foot by its first word, which neither the title, headings nor names
            // here contain. When it is missing, `at` ends at the size and the check after the loop
            // fails before any word is read.
            while (at < words.size() && words[at].text != u"Muka")
                ++at;
            QVERIFY(at + 5 <= words.size());
            QStringList texts;
            for (const auto& word : words.mid(at, 5))
                texts << word.text;
            QCOMPARE(texts, (QStringList{u"Muka"_s, u"surat"_s, QString::number(p + 1),
                                         u"daripada"_s, QString::number(pdf.pages())}));
            // Copied before the removal, which shifts the later words down into these places.
            const QRectF foot = words[at].box;
            // The foot's own words have to go, since they cannot end above their own top.
            // Everything left must, with half a unit allowed for rounding.
            words.remove(at, 5);
            for (const auto& word : words)
                QVERIFY2(word.box.bottom() <= foot.top() + 0.5, qPrintable(word.text));
            QVERIFY(foot.bottom() <= pdf.pageSize(p).height() - 10);
        }
    }

    void reportOfNothing()
    {
        // The question comes first even with no accounts; the notice is the second dialog. A
        // document is still recorded, but with no page, so there is no title and no foot either.
        Form2Window w;
        QVERIFY(w.open());
        w.dialogs.yes();
        w.click(u"Command2"_s);
        QCOMPARE(w.dialogs.shown.size(), 2);
        QCOMPARE(w.dialogs.shown[1].title, u"Mesej"_s);
        QCOMPARE(w.dialogs.shown[1].text, u"Tiada maklumat dicetak"_s);
        QCOMPARE(w.dialogs.shown[1].icon, ui::Icon::Exclamation);
        QCOMPARE(w.printed.documents.size(), 1);
        QCOMPARE(w.printed.documents[0].pages, 0);
    }

    void reportAnsweredNo()
    {
        Form2Window w;
        addAccount(w.db, u"A"_s, u"A1"_s, u"1"_s);
        QVERIFY(w.open());
        w.dialogs.no();
        w.click(u"Command2"_s);
        // One dialog means that no notice follows a refusal. No job is begun at all, unlike the
        // empty report, which leaves a document without pages.
        QCOMPARE(w.dialogs.shown.size(), 1);
        QVERIFY(w.printed.jobs.isEmpty());
    }

    // --- "Cetak Bil" ----------------------------------------------------------------------

    void batchOfThree()
    {
        Form2Window w;
        QList<bool> busy;
        // At each print: whether the busy pointer shows.
        w.printed.onPrint = [&] {
            // overrideCursor() returns null when no override is set, so it is tested before its
            // shape is read.
            busy << (QApplication::overrideCursor() &&
                     QApplication::overrideCursor()->shape() == Qt::WaitCursor);
        };
        w.db.setHarga(u"kiri"_s, 100);
        // A negative offset is allowed: it moves the bill up, here putting the name at -50.
        w.db.setHarga(u"atas"_s, -50);
        w.db.setHarga(u"jenis_kedudukan"_s, 2);
        const QStringList names{u"Ali"_s, u"Bakar"_s, u"Chong"_s};
        const QStringList prices{u"0.6"_s, u"0.75"_s, u"1.2"_s};
        for (int i = 0; i < 3; ++i)
            w.db.addAccount(
                {{u"Nama"_s, names[i]}, {u"Gerai"_s, u"Pasar"_s}, {u"harga"_s, prices[i]}},
                u"bil_air_aktif"_s);
        const auto before = w.rows(u"bil_air_aktif"_s);
        QVERIFY(w.open());
        // A value that neither branch below can produce: if no notice were shown, it would stay
        // and fail the check at the end.
        QString pointerAtNotice = u"?"_s;
        w.dialogs.onShow = [&](const ScriptedDialogs::Shown& s) {
            // The question is shown too, but before printing starts, so only the notice tells
            // whether the pointer was put back in time.
            if (s.kind == ScriptedDialogs::Kind::Notice)
                pointerAtNotice = QApplication::overrideCursor() ? u"busy"_s : u"normal"_s;
        };
        w.dialogs.yes();
        w.click(u"Command5"_s);
        QVERIFY(w.cetakJuga()); // its accounts have no reading this cycle

        QCOMPARE(w.dialogs.shown.size(), 2);
        QCOMPARE(w.dialogs.shown[0].title, u"Cetak Bil"_s);
        QCOMPARE(w.dialogs.shown[0].text, u"Anda pasti?"_s);
        QCOMPARE(w.dialogs.shown[1].title, u"Mesej"_s);
        QCOMPARE(w.dialogs.shown[1].text, u"3 bil dicetak"_s);
        QCOMPARE(w.dialogs.shown[1].icon, ui::Icon::Information);
        QCOMPARE(w.printed.jobs, QStringList{u"bil"_s});
        QCOMPARE(w.printed.documents.size(), 1);
        const auto& doc = w.printed.documents[0];
        QCOMPARE(doc.pages, 3); // no empty sheet after the last bill
        QCOMPARE(doc.orientations, (QList<int>{2, 2, 2}));
        // A bill is 19 texts, which also sets the number of onPrint calls checked further down.
        QCOMPARE(doc.texts.size(), 3 * 19);
        for (int page = 1; page <= 3; ++page) {
            QCOMPARE(lineAt(doc, page, -50), QStringList{names[page - 1]});
            // The price is the fourth text at 3700, moved up by 50, and is printed as stored:
            // "0.6" stays "0.6".
            QCOMPARE(lineAt(doc, page, 3650).value(3), prices[page - 1]);
        }
        // The name begins at 1355 on a bill without offset; "kiri" adds its 100.
        QCOMPARE(doc.texts[0].x, 1455.f);
        // The busy pointer for the whole run, back to normal after it.
        QCOMPARE(busy.size(), 3 * 19);
        QVERIFY(!busy.contains(false));
        QCOMPARE(pointerAtNotice, u"normal"_s);
        // Override pointers are stacked, so null here means that every one set during the run was
        // also taken off.
        QVERIFY(!QApplication::overrideCursor());
        QCOMPARE(w.rows(u"bil_air_aktif"_s), before);
    }

    void batchOfNothing()
    {
        // Without accounts there is no further step between the click and the notice, unlike in
        // the other tests of this button. The busy pointer must be gone on this path too.
        Form2Window w;
        QVERIFY(w.open());
        w.dialogs.yes();
        w.click(u"Command5"_s);
        QCOMPARE(w.dialogs.shown.size(), 2);
        QCOMPARE(w.dialogs.shown[1].title, u"Mesej"_s);
        QCOMPARE(w.dialogs.shown[1].text, u"Tiada Bil Dicetak"_s);
        QCOMPARE(w.dialogs.shown[1].icon, ui::Icon::Exclamation);
        QCOMPARE(w.printed.documents.size(), 1);
        QCOMPARE(w.printed.documents[0].pages, 0);
        QVERIFY(!QApplication::overrideCursor());
    }

    void batchAnsweredNo()
    {
        Form2Window w;
        addAccount(w.db, u"A"_s, u"A1"_s, u"1"_s);
        QVERIFY(w.open());
        w.dialogs.no();
        w.click(u"Command5"_s);
        QVERIFY(w.cetakJuga()); // its accounts have no reading this cycle
        // The one dialog is the question answered with no: no count and no "Tiada Bil Dicetak"
        // follows.
        QCOMPARE(w.dialogs.shown.size(), 1);
        QVERIFY(w.printed.jobs.isEmpty());
        QVERIFY(!QApplication::overrideCursor());
    }

    // A print that fails is told as a failure, without the count of bills printed.
    void failedPrintIsTold_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("report") << u"Command2"_s;
        QTest::newRow("bills") << u"Command5"_s;
    }
    void failedPrintIsTold()
    {
        QFETCH(QString, button);
        // Records like its base but reports a failure at the end of the document, after all pages
        // were accepted. The code under test therefore learns of the failure from the result of
        // EndDoc and not earlier.
        struct Failing : RecordingSurface
        {
            printing::PrintResult EndDoc() override
            {
                RecordingSurface::EndDoc();
                return {printing::PrintResult::Outcome::Failed, {}, u"Kertas tersekat."_s};
            }
        };
        Form2Window w;
        w.printers = [](const QString&) { return std::make_unique<Failing>(); };
        addAccount(w.db, u"A"_s, u"A1"_s, u"1"_s);
        QVERIFY(w.open());
        w.dialogs.yes();
        w.click(button);
        if (button == u"Command5")
            QVERIFY(w.cetakJuga()); // its account has no reading this cycle
        // The question and the failure, nothing else: a notice with the count of bills would make
        // it three.
        QCOMPARE(w.dialogs.shown.size(), 2);
        QCOMPARE(w.dialogs.last().icon, ui::Icon::Critical);
        QCOMPARE(w.dialogs.last().text, u"Cetakan gagal: Kertas tersekat."_s);
        QVERIFY(!QApplication::overrideCursor());
    }

    // The batch bill of an account is the single bill that the account screen prints for it.
    void batchBillIsTheSingleBill()
    {
        // Prints the same account by both ways from one database and compares the two recordings.
        // Offsets other than 0 make sure that both ways apply them.
        Form2Window w;
        w.db.setHarga(u"kiri"_s, 20);
        w.db.setHarga(u"atas"_s, 30);
        // An account with almost nothing filled in comes first, so the compared bill is not the
        // first one of the batch and would show anything carried over from the page before.
        w.db.addAccount({{u"Nama"_s, u"Siti"_s}, {u"Gerai"_s, u"Tamu"_s}});
        w.db.addAccount({{u"Nama"_s, u"Ali bin Abu"_s},
                         {u"No"_s, u"12"_s},
                         {u"Gerai"_s, u"Pasar"_s},
                         {u"BTRM"_s, u"1,234.50"_s},
                         {u"BTT"_s, u"01/03/2026"_s},
                         {u"Tarikh_bacaan_dahulu"_s, u"01/02/2026"_s},
                         {u"Tarikh_bacaan_semasa"_s, u"01/03/2026"_s},
                         {u"Bacaan_dahulu"_s, u"100"_s},
                         {u"Bacaan_semasa"_s, u"125"_s},
                         {u"kegunaan"_s, u"25.00"_s},
                         {u"harga"_s, u"0.6"_s},
                         {u"Bil_semasa"_s, u"15.00"_s},
                         {u"Tunggakan"_s, u"12,345.60"_s},
                         {u"lain_lain"_s, u"1.00"_s},
                         {u"Jumlah_perlu_bayar"_s, u"12,361.60"_s}});
        QVERIFY(w.open());
        w.lihat(u"Semua"_s);
        w.dialogs.yes();
        w.click(u"Command5"_s);
        QVERIFY(w.cetakJuga()); // its accounts have no reading this cycle
        QCOMPARE(w.printed.documents.size(), 1);
        QCOMPARE(w.printed.documents[0].pages, 2);

        // Given the same database, dialogs and printers as the report window, so its answer comes
        // from the same script and its print is recorded as the second document.
        auto* screen = new accounts::Form6(ui::Context{w.db.path(), &w.dialogs, w.printers});
        QVERIFY(screen->load());
        screen->show();
        QTest::mouseClick(screen->findChild<QPushButton*>(u"Command15"_s), Qt::LeftButton); // ">"
        w.dialogs.yes();
        QTest::mouseClick(screen->findChild<QPushButton*>(u"Command3"_s), Qt::LeftButton);
        delete screen;
        QCOMPARE(w.printed.documents.size(), 2);

        // Leaves the page number out of the result, because the same bill is page 2 of the batch
        // and page 1 of the single print. Position, texts and font are kept and must agree.
        const auto page = [](const RecordingSurface::Document& d, int p) {
            QList<std::tuple<float, float, QStringList, QString, float, bool>> out;
            for (const auto& t : d.texts)
                if (t.page == p)
                    out << std::tuple(t.x, t.y, t.texts, t.font, t.size, t.bold);
            return out;
        };
        const auto single = page(w.printed.documents[1], 1);
        // Two empty lists would also compare equal; the count and the name show that the right
        // bill was really found.
        QCOMPARE(single.size(), 19);
        QCOMPARE(std::get<2>(single[0]), QStringList{u"Ali bin Abu"_s});
        QCOMPARE(page(w.printed.documents[0], 2), single);
    }

    // --- Settings changed while the window is open -----------------------------------------

    // Every print reads the settings as stored at that moment, here changed in the settings
    // window after the report window opened; the title prints as typed, not stored.
    void printsWithTheSettingsStoredNow_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("kiri");
        QTest::addColumn<int>("atas");
        QTest::addColumn<int>("jenis");
        QTest::newRow("kiri") << u"Text1"_s << u"250"_s << 250 << 0 << 1;
        QTest::newRow("atas") << u"Text2"_s << u"-120"_s << 0 << -120 << 1;
        QTest::newRow("jenis_kedudukan") << u"Combo1"_s << u"2"_s << 0 << 0 << 2;
    }
    void printsWithTheSettingsStoredNow()
    {
        QFETCH(QString, box);
        QFETCH(QString, value);
        QFETCH(int, kiri);
        QFETCH(int, atas);
        QFETCH(int, jenis);
        Form2Window w;
        const QStringList names{u"A1"_s, u"A2"_s};
        for (const QString& n : names)
            addAccount(w.db, u"A"_s, n, u"1"_s);
        const QString stored = w.db.value(u"Harga"_s, u"tanda"_s);
        QVERIFY(w.open());
        w.typeTitle(u"Tajuk Ditaip"_s);

        QPointer<settings::Form4> tetapan =
            new settings::Form4(ui::Context{w.db.path(), &w.dialogs, w.printers});
        QVERIFY(tetapan->load());
        tetapan->show();
        if (auto* list = tetapan->findChild<QComboBox*>(box))
            list->setCurrentText(value);
        else
            tetapan->findChild<QLineEdit*>(box)->setText(value);
        tetapan->findChild<QPushButton*>(u"Command1"_s)->click(); // "Ok": stored and closed
        QTRY_VERIFY(!tetapan);

        w.dialogs.yes();
        w.click(u"Command5"_s);
        QVERIFY(w.cetakJuga()); // its accounts have no reading this cycle
        const auto bills = w.printed.documents.last();
        QCOMPARE(bills.pages, 2);
        QCOMPARE(bills.orientations, QList<int>(2, jenis));
        for (int page = 1; page <= 2; ++page) {
            QCOMPARE(where(bills, names[page - 1]), std::pair(page, float(atas)));
            QCOMPARE(bills.texts[(page - 1) * 19].x, float(kiri + 1355));
        }

        w.dialogs.yes();
        w.click(u"Command2"_s);
        const auto report = w.printed.documents.last();
        QCOMPARE(report.orientations, QList<int>{jenis});
        QCOMPARE(lineAt(report, 1, 1000), QStringList{u"Tajuk Ditaip"_s});
        QCOMPARE(w.text1()->text(), u"Tajuk Ditaip"_s);
        QCOMPARE(w.db.value(u"Harga"_s, u"tanda"_s), stored);
    }

    // --- On the real surface, as PDF files -------------------------------------------------

    void printedAsPdf()
    {
        // The factory notes the path of each file as it is made from the job's name, so `file`
        // always refers to the latest print: first laporan.pdf, then bil.pdf.
        Form2Window w;
        QString file;
        w.printers = [&](const QString& what) -> std::unique_ptr<printing::Surface> {
            file = w.db.folder() + u"/"_s + what + u".pdf"_s;
            return std::make_unique<printing::QtSurface>(what, w.db.folder() + u"/cetakan"_s, file);
        };
        addAccount(w.db, u"A"_s, u"Aminah"_s, u"10.5"_s);
        addAccount(w.db, u"A"_s, u"Bakar"_s, u"2"_s);
        addAccount(w.db, u"B"_s, u"Chong"_s, u"3"_s);
        QVERIFY(w.open());

        w.dialogs.yes();
        w.click(u"Command2"_s);
        QVERIFY(file.endsWith(u"laporan.pdf"_s));
        QString text;
        QCOMPARE(pdfPages(file, &text), 1);
        // "12.50" is in no account: it is the sum 10.5 + 2 of block A, so finding it shows that
        // the totals reached the file.
        for (const auto& word : {u"Laporan"_s, u"Aminah"_s, u"Chong"_s, u"Jumlah"_s, u"12.50"_s})
            QVERIFY2(text.contains(word), qPrintable(word));
        QCOMPARE(w.dialogs.last().text.contains(file), true); // told where the PDF went

        // Emptied so that the places count from the second print: the question at 0, the number of
        // bills at 1, and the path of the PDF last.
        w.dialogs.clear();
        w.dialogs.yes();
        w.click(u"Command5"_s);
        QVERIFY(w.cetakJuga()); // its accounts have no reading this cycle
        QVERIFY(file.endsWith(u"bil.pdf"_s));
        // One page for each account. `text` is overwritten with the first bill, which is Aminah's.
        QCOMPARE(pdfPages(file, &text), 3);
        QVERIFY(text.contains(u"Aminah"_s));
        QCOMPARE(w.dialogs.shown[1].text, u"3 bil dicetak"_s);
        QVERIFY(w.dialogs.last().text.contains(file));
    }
};

// Creates the QApplication that the windows need and runs the slots. The class is declared in a
// .cpp, so its moc output has to be included below, after the class.
QTEST_MAIN(TestForm2Print)
#include "test_form2_print.moc"
