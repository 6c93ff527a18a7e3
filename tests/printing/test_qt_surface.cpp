// The real surface writing PDF files, read back with poppler.
#include "pdf_check.h"
#include "printing/bill.h"
#include "printing/qt_surface.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;
using namespace kelumbar::printing;

namespace {

// Prints bills, test pages and small documents through QtSurface and reads the resulting PDF files
// back for their page sizes, words, fonts and ink. Positions go to the surface in twips from the
// printable area's top left corner; the checks turn them into points, 20 twips each, and add that
// corner's place on the sheet. The account lookup supplies the bill's values both when printing
// and when working out what should be found. Files land in one temporary folder shared by the
// tests, so each test needs file names of its own. A PDF is complete only after EndDoc, so reading
// comes after it.
QString account(const QString& field)
{
    static const QMap<QString, QString> fields{
        {u"Nama"_s, u"Ali bin Abu"_s},
        {u"No"_s, u"12"_s},
        {u"Gerai"_s, u"Pasar"_s},
        {u"BTT"_s, u"01/11/2026"_s},
        {u"BTRM"_s, u"30.00"_s},
        {u"Tarikh_bacaan_dahulu"_s, u"01/10/2026"_s},
        {u"Bacaan_dahulu"_s, u"1200"_s},
        {u"Tarikh_bacaan_semasa"_s, u"01/11/2026"_s},
        {u"Bacaan_semasa"_s, u"1235"_s},
        {u"kegunaan"_s, u"35"_s},
        {u"harga"_s, u"0.8"_s},
        {u"Bil_semasa"_s, u"28.00"_s},
        {u"lain_lain"_s, u"5.00"_s},
        {u"Tunggakan"_s, u"12.50"_s},
        {u"Jumlah_perlu_bayar"_s, u"12,345.50"_s},
    };
    // A field that is not in the map gives an empty text, not an error.
    return fields.value(field);
}

} // namespace

// The temporary folder lives as long as the test object and is removed with it, along with the
// files the tests leave behind.
class TestQtSurface : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Only builds the path. Nothing is created, which the tests for missing files and folders rely
    // on.
    QString file(const QString& name) const { return m_dir.filePath(name); }

private Q_SLOTS:
    void billTextsLandWhereTheLayoutSays_data();
    void billTextsLandWhereTheLayoutSays();
    void amountsEndAtOneX();
    void longTextsEndAtTheirColumn();
    void guideLinesOfTheTestPage_data();
    void guideLinesOfTheTestPage();
    void orientationAppliesFromTheNextPage();
    void newPageWithoutOutputAddsNoSheet();
    void scaleLeftAndTopNameTheEdges();
    void emptyDocumentWritesNoFile();
    void scaleHeightFollowsTheOrientationInForce();
    void pdfInTheFolderWhenThereIsNoPrinter();
    void pdfFileNamesDoNotOverwrite();
    void pdfFolderAndFilesAreTheOwnersAlone_data();
    void pdfFolderAndFilesAreTheOwnersAlone();
    void failuresAreReportedInMalay();
    void paperAppliesFromTheNextPage();
    void paperForThePrintersSizes_data();
    void paperForThePrintersSizes();
};

// The offsets are twips added to every position of the bill, and may be negative. Orientation 1 is
// portrait and 2 landscape.
void TestQtSurface::billTextsLandWhereTheLayoutSays_data()
{
    QTest::addColumn<int>("kiri");
    QTest::addColumn<int>("atas");
    QTest::addColumn<int>("orientation");
    QTest::newRow("portrait, offsets 0, 0") << 0 << 0 << 1;
    QTest::newRow("portrait, offsets 100, -50") << 100 << -50 << 1;
    QTest::newRow("portrait, offsets 1 cm, 2 cm") << 567 << 1134 << 1;
    QTest::newRow("landscape, offsets 300, 200") << 300 << 200 << 2;
}

void TestQtSurface::billTextsLandWhereTheLayoutSays()
{
    QFETCH(int, kiri);
    QFETCH(int, atas);
    QFETCH(int, orientation);
    // Offsets and orientation are part of the name, so no row reads the file of another.
    const QString pdf = file(u"bil-%1-%2-%3.pdf"_s.arg(kiri).arg(atas).arg(orientation));
    QtSurface surface(u"bil"_s, m_dir.path(), pdf);
    beginBill(surface, orientation);
    printBillItems(surface, account, kiri, atas);
    const PrintResult result = surface.EndDoc();
    QCOMPARE(result.outcome, PrintResult::Outcome::SavedAsPdf);
    QCOMPARE(result.file, pdf);

    PdfCheck check(pdf);
    QVERIFY(check.ok());
    QCOMPARE(check.pages(), 1);
    const QSizeF page = check.pageSize(0);
    QCOMPARE(page.width() > page.height(), orientation == 2);
    // The expected words come from the same lookup and offsets as the print, and may be half a
    // point off in either direction.
    const QStringList problems = misplaced(billWords(surface, account, kiri, atas), check.words(0), 0.5, 0.5);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u"; "_s)));
    // Verdana, or the sans face that stands in for it.
    const QStringList fonts = check.fonts();
    QVERIFY(!fonts.isEmpty());
    // Each font in the file has to pass, so a single text printed in bold or in a serif face fails
    // the test.
    for (const QString& f : fonts)
        QVERIFY2((f.contains(u"Verdana"_s) || f.contains(u"Sans"_s)) && !f.contains(u"Bold"_s) &&
                     !f.contains(u"Serif"_s),
                 qPrintable(f));
}

// The amounts of two bills in one document, of 1 to 12 characters, end at one X: where eight
// digits at the money column end.
void TestQtSurface::amountsEndAtOneX()
{
    // Amounts of 4, 6, 0, 1 and 12 characters. lain_lain is present with an empty text, so the
    // lookup returns that and does not fall back to the 5.00 of account.
    const QMap<QString, QString> second{
        {u"BTRM"_s, u"1.00"_s},       {u"Bil_semasa"_s, u"999.99"_s},        {u"lain_lain"_s, QString()},
        {u"Tunggakan"_s, u"0"_s},     {u"Jumlah_perlu_bayar"_s, u"1,234,567.00"_s},
    };
    const FieldLookup bills[] = {account, [&](const QString& f) { return second.value(f, account(f)); }};
    const QString pdf = file(u"jumlah.pdf"_s);
    const int kiri = 120, atas = 60;
    QtSurface surface(u"bil"_s, m_dir.path(), pdf);
    // The NewPage after the second bill adds no third sheet, since nothing is printed after it.
    for (const FieldLookup& bill : bills) {
        beginBill(surface, 1);
        printBillItems(surface, bill, kiri, atas);
        surface.NewPage();
    }
    QCOMPARE(surface.EndDoc().outcome, PrintResult::Outcome::SavedAsPdf);

    // Has to match the font the bill is printed in, because the expected end is worked out from
    // its digit widths.
    QFont font(u"Verdana"_s);
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(10);
    // Measured against the surface's own printer, so widths come in that printer's pixels; times
    // 72 over its resolution turns them into points.
    const QFontMetricsF fm(font, &surface.printer());
    const QPointF origin = surface.printer().pageLayout().paintRect(QPageLayout::Point).topLeft();
    // The money column starts at 8000 twips. With kiri 120 that is 8120 / 20 = 406 points from the
    // printable edge, plus the width of eight digits.
    const double end = origin.x() + (kiri + 8000) / 20.0 +
                       fm.horizontalAdvance(u"00000000"_s) * 72.0 / surface.printer().resolution();
    PdfCheck check(pdf);
    QCOMPARE(check.pages(), 2);
    QStringList ends;
    double least = 1e9, most = -1e9;
    for (int page = 0; page < 2; ++page) {
        const QList<PdfCheck::Word> words = check.words(page);
        for (const BillItem& item : billLayout()) {
            const QString text = bills[page](item.value);
            // An empty amount prints no word, so there is nothing to look for.
            if (!item.money || text.isEmpty())
                continue;
            const double top = origin.y() + (atas + item.row) / 20.0;
            // Text alone could match an equal value in another row, so the height on the page has
            // to agree too.
            const auto w = std::find_if(words.begin(), words.end(), [&](const PdfCheck::Word& w) {
                return w.text == text && std::abs(w.box.top() - top) <= 0.5;
            });
            QVERIFY2(w != words.end(), qPrintable(text));
            least = std::min(least, w->box.right());
            most = std::max(most, w->box.right());
            ends << u"%1 %2"_s.arg(text).arg(w->box.right());
        }
    }
    // An odd count, because lain_lain is empty on the second page only. Without this check,
    // amounts skipped by mistake would go unnoticed.
    QCOMPARE(ends.size(), 11);
    // The right edges may differ among themselves by 0.1 point, while the computed end, which
    // rests on separate font metrics, is allowed 0.25.
    QVERIFY2(most - least <= 0.1, qPrintable(ends.join(u", "_s)));
    QVERIFY2(std::abs(most - end) <= 0.25, qPrintable(u"%1 against %2"_s.arg(most).arg(end)));
}

// On paper a long name ends with "…" at the right edge of the printable area, a long usage
// before the unit price begins.
void TestQtSurface::longTextsEndAtTheirColumn()
{
    const QString pdf = file(u"panjang.pdf"_s);
    QtSurface surface(u"bil"_s, m_dir.path(), pdf);
    // 215 characters, far more than one line of A4 holds at this size.
    const QString name = u"Siti Nur'Aini Binti Hassan "_s.repeated(8).trimmed();
    const FieldLookup value = [&](const QString& f) {
        return f == u"Nama" ? name : f == u"kegunaan" ? u"1234567890123456789"_s : account(f);
    };
    beginBill(surface, 1);
    printBillItems(surface, value, 0, 0);
    QCOMPARE(surface.EndDoc().outcome, PrintResult::Outcome::SavedAsPdf);

    const QRectF area = surface.printer().pageLayout().paintRect(QPageLayout::Point);
    PdfCheck check(pdf);
    QStringList nameWords;
    double nameEnd = 0;
    const PdfCheck::Word* usage = nullptr;
    const PdfCheck::Word* price = nullptr;
    // usage and price point into this list, so it must outlive them and stay unchanged.
    const QList<PdfCheck::Word> words = check.words(0);
    for (const auto& w : words) {
        // With atas 0 the name stands at the very top of the printable area, which tells its words
        // from the rest of the bill.
        if (std::abs(w.box.top() - area.top()) <= 0.5) {
            nameWords << w.text;
            nameEnd = std::max(nameEnd, w.box.right());
        }
        if (w.text.startsWith(u"123456"_s))
            usage = &w;
        if (w.text == u"0.8")
            price = &w;
    }
    // The PDF gives separate words; joined by single blanks they must again be the start of the
    // name, once the ellipsis is taken off.
    const QString printed = nameWords.join(u' ');
    QVERIFY2(printed.endsWith(u'\u2026') && name.startsWith(printed.chopped(1)), qPrintable(printed));
    QVERIFY2(nameEnd <= area.right() + 0.1, qPrintable(u"%1 past %2"_s.arg(nameEnd).arg(area.right())));
    // A cut that comes too early would also stay inside the edge, so the line has to reach within
    // 15 points of it.
    QVERIFY2(nameEnd >= area.right() - 15, qPrintable(u"%1 well before %2"_s.arg(nameEnd).arg(area.right())));
    // Both must have been found before the pointers are used below.
    QVERIFY(usage && price);
    QVERIFY2(usage->text.endsWith(u'\u2026'), qPrintable(usage->text));
    QVERIFY2(usage->box.right() <= price->box.left() + 0.1,
             qPrintable(u"%1 past %2"_s.arg(usage->box.right()).arg(price->box.left())));
}

void TestQtSurface::guideLinesOfTheTestPage_data()
{
    QTest::addColumn<int>("kiri");
    QTest::addColumn<int>("atas");
    QTest::addColumn<int>("orientation");
    QTest::newRow("offsets 0, 0") << 0 << 0 << 1;
    QTest::newRow("offsets 200, 100") << 200 << 100 << 1;
    QTest::newRow("landscape, offsets 200, 100") << 200 << 100 << 2;
}

void TestQtSurface::guideLinesOfTheTestPage()
{
    QFETCH(int, kiri);
    QFETCH(int, atas);
    QFETCH(int, orientation);
    const QString pdf = file(u"ujian-%1-%2-%3.pdf"_s.arg(kiri).arg(atas).arg(orientation));
    QtSurface surface(u"ujian"_s, m_dir.path(), pdf);
    QCOMPARE(printTestPage(surface, kiri, atas, orientation).outcome, PrintResult::Outcome::SavedAsPdf);

    PdfCheck check(pdf);
    QVERIFY(check.ok());
    QCOMPARE(check.pages(), 1);
    // The test page consists of lines alone; any word on it is an error.
    QVERIFY(check.words(0).isEmpty());
    const QSizeF page = check.pageSize(0);
    QCOMPARE(page.width() > page.height(), orientation == 2);
    const double dpi = 288; // 4 pixels to the point
    const Ink ink{check.render(0, dpi), dpi};
    QVERIFY(!ink.image.isNull());
    const QList<QLineF> lines = guideLines(surface, kiri, atas);
    // Half a point is two pixels at this resolution. The 0.98 leaves a little slack for the ends
    // of a line and for smoothing.
    for (const QLineF& l : lines)
        QVERIFY2(ink.along(l, 0.5) > 0.98,
                 qPrintable(u"guide from (%1, %2) to (%3, %4) not drawn"_s.arg(l.x1()).arg(l.y1()).arg(l.x2()).arg(l.y2())));
    // The loop above proves the guides are there; this proves that nothing else is drawn.
    QCOMPARE(ink.strays(lines, 0.5), 0);
}

// A change of orientation while a page is open waits for the next page. The words on each sheet
// and the sheet sizes show on which side of the change an output fell.
void TestQtSurface::orientationAppliesFromTheNextPage()
{
    const QString pdf = file(u"orientation.pdf"_s);
    QtSurface surface(u"bil"_s, m_dir.path(), pdf);
    surface.Orientation(1);
    surface.FontName(u"Verdana"_s);
    surface.FontSize(10);
    surface.CurrentX(1000);
    surface.CurrentY(1000);
    surface.Print(u"satu"_s);
    surface.Orientation(2);
    surface.CurrentY(2000);
    surface.Print(u"masih"_s); // still on the portrait page
    surface.NewPage();
    // 14000 twips are 700 points, while a portrait A4 sheet is 595 wide, so the word can only be
    // found if the page really turned.
    surface.CurrentX(14000); // beyond the width of a portrait A4 sheet
    surface.CurrentY(1000);
    surface.Print(u"dua"_s);
    QCOMPARE(surface.EndDoc().outcome, PrintResult::Outcome::SavedAsPdf);

    PdfCheck check(pdf);
    QCOMPARE(check.pages(), 2);
    QVERIFY(check.pageSize(0).height() > check.pageSize(0).width());
    QVERIFY(check.pageSize(1).width() > check.pageSize(1).height());
    QStringList first;
    for (const auto& w : check.words(0))
        first << w.text;
    QCOMPARE(first, (QStringList{u"satu"_s, u"masih"_s}));
    const auto second = check.words(1);
    QCOMPARE(second.size(), 1);
    QCOMPARE(second[0].text, u"dua"_s);
    const QPointF origin = surface.printer().pageLayout().paintRect(QPageLayout::Point).topLeft();
    QVERIFY(std::abs(second[0].box.left() - (origin.x() + 700)) <= 0.5);
    QVERIFY(std::abs(second[0].box.top() - (origin.y() + 50)) <= 0.5);
}

// NewPage ends a sheet only when something was put on it. Four calls around one text and one line
// therefore give two sheets.
void TestQtSurface::newPageWithoutOutputAddsNoSheet()
{
    const QString pdf = file(u"pages.pdf"_s);
    QtSurface surface(u"bil"_s, m_dir.path(), pdf);
    surface.NewPage(); // before any output
    surface.Print(u"satu"_s);
    surface.NewPage();
    surface.NewPage(); // twice: still one sheet ended
    surface.Line(0, 0, 1000, 0);
    surface.NewPage(); // nothing follows
    QCOMPARE(surface.EndDoc().outcome, PrintResult::Outcome::SavedAsPdf);
    PdfCheck check(pdf);
    QCOMPARE(check.pages(), 2);
    QCOMPARE(check.words(0).size(), 1);
    // The second sheet holds only the line, which has no words.
    QVERIFY(check.words(1).isEmpty());
}

// ScaleLeft and ScaleTop say which coordinates the left and top edges have, so they are subtracted
// from a position before it is placed.
void TestQtSurface::scaleLeftAndTopNameTheEdges()
{
    const QString pdf = file(u"skala.pdf"_s);
    QtSurface surface(u"bil"_s, m_dir.path(), pdf);
    surface.ScaleLeft(1000);
    surface.ScaleTop(-400);
    surface.CurrentX(3000);
    surface.CurrentY(600);
    surface.Print(u"satu"_s); // 2000 twips from the left edge, 1000 from the top
    surface.NewPage();
    // With the edges back at 0 the same position moves: 3000 / 20 = 150 points across and 600 / 20
    // = 30 down, against 100 and 50 on the first page.
    surface.ScaleLeft(0);
    surface.ScaleTop(0);
    surface.CurrentX(3000);
    surface.CurrentY(600);
    surface.Print(u"dua"_s);
    surface.EndDoc();
    PdfCheck check(pdf);
    const QPointF origin = surface.printer().pageLayout().paintRect(QPageLayout::Point).topLeft();
    // value(0) gives an empty word when the page has none, so the text comparison fails cleanly
    // instead of reading past the list.
    const auto first = check.words(0).value(0);
    const auto second = check.words(1).value(0);
    QCOMPARE(first.text, u"satu"_s);
    QVERIFY(std::abs(first.box.left() - (origin.x() + 100)) <= 0.5);
    QVERIFY(std::abs(first.box.top() - (origin.y() + 50)) <= 0.5);
    QCOMPARE(second.text, u"dua"_s);
    QVERIFY(std::abs(second.box.left() - (origin.x() + 150)) <= 0.5);
    QVERIFY(std::abs(second.box.top() - (origin.y() + 30)) <= 0.5);
}

// Settings, positions, a height query and NewPage do not count as output. A document made of these
// alone ends as Nothing, whether the file name is given or is to be chosen in a folder.
void TestQtSurface::emptyDocumentWritesNoFile()
{
    const QString pdf = file(u"empty.pdf"_s);
    const QString folder = file(u"cetakan-kosong"_s);
    QtSurface forced(u"bil"_s, folder, pdf);
    QtSurface noPrinter(u"bil"_s, folder, QtSurface::Output::PdfFolder);
    for (QtSurface* s : {&forced, &noPrinter}) {
        s->Orientation(2);
        s->ScaleLeft(0);
        s->ScaleTop(0);
        s->FontName(u"Verdana"_s);
        s->CurrentX(100);
        s->CurrentY(100);
        s->ScaleHeight();
        s->NewPage();
        const PrintResult r = s->EndDoc();
        QCOMPARE(r.outcome, PrintResult::Outcome::Nothing);
        QVERIFY(r.file.isEmpty());
    }
    QVERIFY(!QFileInfo::exists(pdf));
    // Not even the folder may be made for an empty document.
    QVERIFY(!QFileInfo::exists(folder));

    // After an empty document the surface still prints the next one.
    forced.Print(u"satu"_s);
    QCOMPARE(forced.EndDoc().outcome, PrintResult::Outcome::SavedAsPdf);
    QCOMPARE(PdfCheck(pdf).pages(), 1);
}

// Before the first output the height is that of the orientation last asked for, since the next
// page will use it. Once something is printed, the open page decides.
void TestQtSurface::scaleHeightFollowsTheOrientationInForce()
{
    QtSurface surface(u"laporan"_s, m_dir.path(), file(u"tinggi.pdf"_s));
    surface.Orientation(1);
    const float portrait = surface.ScaleHeight();
    surface.Orientation(2);
    const float landscape = surface.ScaleHeight();
    // A4 is 16838 by 11906 twips; the printable area is that less small margins.
    QVERIFY2(portrait > 15000 && portrait <= 16838, qPrintable(QString::number(portrait)));
    QVERIFY2(landscape > 10000 && landscape <= 11906, qPrintable(QString::number(landscape)));

    // Once a page is open its own orientation holds until the next page begins.
    surface.Print(u"x"_s);
    QCOMPARE(surface.ScaleHeight(), landscape);
    surface.Orientation(1);
    QCOMPARE(surface.ScaleHeight(), landscape);
    surface.NewPage();
    // NewPage alone is enough to bring in the waiting orientation; no output on the new page is
    // needed first.
    QCOMPARE(surface.ScaleHeight(), portrait);
    surface.Print(u"y"_s);
    QCOMPARE(surface.ScaleHeight(), portrait);
    surface.EndDoc();

    // The bottom of the printable area is on the sheet: a line there is drawn.
    const QString pdf = file(u"bawah.pdf"_s);
    QtSurface bottom(u"laporan"_s, m_dir.path(), pdf);
    const float h = bottom.ScaleHeight();
    // The last two arguments are the extent, not the end point: 2000 twips to the right and none
    // down. The line lies 10 twips, half a point, above the lower edge.
    bottom.Line(0, h - 10, 2000, 0);
    bottom.EndDoc();
    PdfCheck check(pdf);
    const QPointF origin = bottom.printer().pageLayout().paintRect(QPageLayout::Point).topLeft();
    // The same line in points on the sheet: 2000 / 20 = 100 long.
    const QLineF line(origin + QPointF(0, (h - 10) / 20), origin + QPointF(100, (h - 10) / 20));
    const Ink ink{check.render(0, 144), 144};
    QVERIFY(ink.along(line, 0.5) > 0.98);
    QVERIFY(line.y1() < check.pageSize(0).height());
}

// With no printer the surface picks the file name itself from the document name and the time. The
// surface is used twice in a row, which must give two files, each with its own text.
void TestQtSurface::pdfInTheFolderWhenThereIsNoPrinter()
{
    const QString folder = file(u"cetakan"_s);
    QtSurface surface(u"bil"_s, folder, QtSurface::Output::PdfFolder);
    const QDateTime before = QDateTime::currentDateTime().addMSecs(-1000);
    surface.Print(u"satu"_s);
    const PrintResult first = surface.EndDoc();
    surface.Print(u"dua"_s);
    const PrintResult second = surface.EndDoc();
    const QDateTime after = QDateTime::currentDateTime();

    for (const PrintResult& r : {first, second}) {
        QCOMPARE(r.outcome, PrintResult::Outcome::SavedAsPdf);
        const QFileInfo info(r.file);
        QCOMPARE(info.absolutePath(), QFileInfo(folder).absoluteFilePath());
        // The optional number at the end is for two documents that finish within the same second,
        // as these two may.
        const auto m = QRegularExpression(u"^bil-(\\d{8}-\\d{6})(-\\d+)?\\.pdf$"_s).match(info.fileName());
        QVERIFY2(m.hasMatch(), qPrintable(info.fileName()));
        const QDateTime when = QDateTime::fromString(m.captured(1), u"yyyyMMdd-HHmmss"_s);
        // The name holds whole seconds, so the lower limit is rounded down to one: 09:30:14.700
        // becomes 09:30:14.000.
        QVERIFY(when >= before.addMSecs(-before.time().msec()) && when <= after);
        QCOMPARE(PdfCheck(r.file).pages(), 1);
    }
    QVERIFY(first.file != second.file);
    QCOMPARE(PdfCheck(first.file).words(0).value(0).text, u"satu"_s);
    QCOMPARE(PdfCheck(second.file).words(0).value(0).text, u"dua"_s);
}

// A name already taken gets a number, starting at 2, and counting goes on until a free one is
// found.
void TestQtSurface::pdfFileNamesDoNotOverwrite()
{
    const QString folder = file(u"nama"_s);
    QDir().mkpath(folder);
    const QDateTime when(QDate(2026, 12, 22), QTime(9, 30, 15));
    const QString first = QtSurface::pdfFileName(folder, u"bil"_s, when);
    QCOMPARE(first, QDir(folder).filePath(u"bil-20261222-093015.pdf"_s));
    // Opening for writing creates an empty file, which is enough to take the name; the temporary
    // QFile closes it again at once.
    QFile(first).open(QIODevice::WriteOnly);
    const QString second = QtSurface::pdfFileName(folder, u"bil"_s, when);
    QCOMPARE(second, QDir(folder).filePath(u"bil-20261222-093015-2.pdf"_s));
    QFile(second).open(QIODevice::WriteOnly);
    QCOMPARE(QtSurface::pdfFileName(folder, u"bil"_s, when), QDir(folder).filePath(u"bil-20261222-093015-3.pdf"_s));
    // Names are taken per document name, so the three bil files do not push laporan to a number.
    QCOMPARE(QtSurface::pdfFileName(folder, u"laporan"_s, when), QDir(folder).filePath(u"laporan-20261222-093015.pdf"_s));
}

void TestQtSurface::pdfFolderAndFilesAreTheOwnersAlone_data()
{
    // Both columns are octal modes. A umask lists the bits to take away, so 0 leaves new files
    // open to all and 0277 takes the owner's own right to write.
    QTest::addColumn<int>("mask");
    QTest::addColumn<int>("existing"); // the folder's mode before, 0 when there is none
    QTest::newRow("umask 022") << 022 << 0;
    QTest::newRow("umask 000") << 0 << 0;
    QTest::newRow("umask 000, a folder open to all") << 0 << 0777;
    QTest::newRow("umask 022, a folder others may read") << 022 << 0755;
    QTest::newRow("umask 277: not even the owner may write") << 0277 << 0;
}

// The folder of the PDF files is its owner's alone (0700) and so is every file in it (0600),
// from the moment the file is written into, whatever the umask.
void TestQtSurface::pdfFolderAndFilesAreTheOwnersAlone()
{
    QFETCH(int, mask);
    QFETCH(int, existing);
    // Mask and mode appear in decimal here (022 as 18). The pairs differ between the rows, so each
    // starts with its own folder.
    const QString folder = file(u"cetakan-%1-%2"_s.arg(mask).arg(existing));
    const mode_t before = ::umask(mode_t(mask));
    // The umask belongs to the whole process. The guard puts it back even when a failed check
    // returns early, so later tests are not affected.
    const auto restore = qScopeGuard([&] { ::umask(before); });
    if (existing) {
        QVERIFY(QDir().mkdir(folder));
        // mkdir is itself subject to the umask, so the starting mode is set explicitly.
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), mode_t(existing)), 0);
    }
    const auto mode = [](const QString& path) {
        // The mask 07777 keeps the special bits too, so a folder with a sticky bit would not pass
        // as 0700. A path that cannot be read gives -1, which equals no expected mode.
        struct stat st{};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    };
    QtSurface surface(u"bil"_s, folder, QtSurface::Output::PdfFolder);
    // The second round meets a folder that already exists and holds a finished file, and that file
    // is checked again with the new one.
    for (const QString& text : {u"satu"_s, u"dua"_s}) {
        surface.Print(text);
        // While the printer writes it.
        const QStringList files = QDir(folder).entryList(QDir::Files);
        // The file must already exist before EndDoc; otherwise the loop below would check nothing.
        QVERIFY(!files.isEmpty());
        QCOMPARE(mode(folder), 0700);
        for (const QString& f : files)
            QVERIFY2(mode(QDir(folder).filePath(f)) == 0600, qPrintable(f));
        const PrintResult r = surface.EndDoc();
        QCOMPARE(r.outcome, PrintResult::Outcome::SavedAsPdf);
        QCOMPARE(mode(r.file), 0600);
        QCOMPARE(PdfCheck(r.file).words(0).value(0).text, text);
    }
    QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 2);
    QCOMPARE(mode(folder), 0700);
}

// A surface that cannot write must accept further output and pages without harm, and report the
// failure from EndDoc with a message and no file name.
void TestQtSurface::failuresAreReportedInMalay()
{
    // A file that cannot be written, and a folder that cannot be made (under a file).
    QFile blocker(file(u"bukan-folder"_s));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    // Leaves an ordinary empty file. No folder can be made below a file, whatever rights the user
    // has.
    blocker.close();
    QtSurface badFile(u"bil"_s, m_dir.path(), file(u"tiada/folder/ini/bil.pdf"_s));
    QtSurface badFolder(u"bil"_s, file(u"bukan-folder/cetakan"_s), QtSurface::Output::PdfFolder);
    for (QtSurface* s : {&badFile, &badFolder}) {
        s->Print(u"satu"_s);
        s->Line(0, 0, 100, 100);
        s->NewPage();
        s->Print(u"dua"_s);
        const PrintResult r = s->EndDoc();
        QCOMPARE(r.outcome, PrintResult::Outcome::Failed);
        QVERIFY2(r.error.contains(u"tidak dapat"_s), qPrintable(r.error));
        QVERIFY(r.file.isEmpty());
    }
    // The missing folders above a given file name are not created on the way.
    QVERIFY(!QFileInfo::exists(file(u"tiada"_s)));
}

// A5 asked for before the first output: the sheet is A5 and the printable area is A5's; A4
// asked for while that page is open comes with the next sheet.
void TestQtSurface::paperAppliesFromTheNextPage()
{
    const QString pdf = file(u"a5.pdf"_s);
    QtSurface surface(u"resit"_s, m_dir.path(), pdf);
    surface.Orientation(1);
    surface.Paper(PaperSize::A5);
    // Asked before any output, so these are the measures of the paper just chosen.
    const float height = surface.ScaleHeight(), width = surface.ScaleWidth();
    // A5 is 11906 by 8391 twips; the printable area is that less small margins.
    QVERIFY2(height > 10500 && height <= 11906, qPrintable(QString::number(height)));
    QVERIFY2(width > 7000 && width <= 8391, qPrintable(QString::number(width)));
    surface.Print(u"satu"_s);
    surface.Paper(PaperSize::A4);
    QCOMPARE(surface.ScaleHeight(), height); // the open page keeps its paper
    surface.NewPage();
    surface.Print(u"dua"_s);
    // More than 15000 twips cannot be A5, whose whole sheet is 11906 high, so the second page
    // really is A4.
    QVERIFY(surface.ScaleHeight() > 15000);
    QCOMPARE(surface.EndDoc().outcome, PrintResult::Outcome::SavedAsPdf);

    PdfCheck check(pdf);
    QCOMPARE(check.pages(), 2);
    // A5 is 148 by 210 mm, which at 72 points per 25.4 mm is 419.5 by 595.3; A4 comes to 595.3 by
    // 841.9.
    QVERIFY2(std::abs(check.pageSize(0).width() - 419.5) < 1 && std::abs(check.pageSize(0).height() - 595.3) < 1,
             qPrintable(u"%1 x %2"_s.arg(check.pageSize(0).width()).arg(check.pageSize(0).height())));
    QVERIFY(std::abs(check.pageSize(1).width() - 595.3) < 1 && std::abs(check.pageSize(1).height() - 841.9) < 1);
    QCOMPARE(check.words(0).value(0).text, u"satu"_s);
}

// A5 falls back to A4 only when the printer names its sizes and A5 is not among them. An empty
// list says nothing about the printer, so the request stands.
void TestQtSurface::paperForThePrintersSizes_data()
{
    QTest::addColumn<int>("asked"); // 4 or 5
    QTest::addColumn<QList<int>>("supported");
    QTest::addColumn<int>("given");
    const int a4 = QPageSize::A4, a5 = QPageSize::A5, letter = QPageSize::Letter;
    QTest::newRow("A5 where the printer has it") << 5 << QList<int>{a4, a5, letter} << a5;
    QTest::newRow("A4 where it has no A5") << 5 << QList<int>{a4, letter} << a4;
    QTest::newRow("A4 asked") << 4 << QList<int>{a4, a5} << a4;
    QTest::newRow("a printer that names no sizes") << 5 << QList<int>{} << a5;
}

void TestQtSurface::paperForThePrintersSizes()
{
    QFETCH(int, asked);
    QFETCH(QList<int>, supported);
    QFETCH(int, given);
    QList<QPageSize> sizes;
    for (int id : supported)
        sizes << QPageSize(QPageSize::PageSizeId(id));
    // Compared by size id, since the columns carry ids as plain integers.
    QCOMPARE(int(QtSurface::paperFor(asked == 5 ? PaperSize::A5 : PaperSize::A4, sizes).id()), given);
}

// Fonts and their metrics need a GUI application, so the main function without one would not do
// here.
QTEST_MAIN(TestQtSurface)
#include "test_qt_surface.moc"
