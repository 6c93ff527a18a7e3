// The meter reader's sheet: its heading, a row per account in kept order with the reading it
// follows and two empty boxes, the reading instead of a box where the account was read this
// cycle, "Muka surat N daripada M" on every page; on the recording surface and in a PDF.
#include "checks/rules.h"
#include "printing/pdf_check.h"
#include "printing/qt_surface.h"
#include "printing/recording_surface.h"
#include "readings/block.h"
#include "readings/sheet.h"
#include "store/schema/connection.h"
#include "support/testdb.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using namespace kelumbar;
using Text = printing::RecordingSurface::Text;

namespace {

// `count` accounts of block Pasar (No 1, 2, ...) read last on 01/11/2026, of which the ones in
// `read` were read on 20/12/2026, and one of another block between them.
void accounts(TestDb& db, int count, const QList<int>& read = {})
{
    for (int i = 1; i <= count; ++i) {
        const bool done = read.contains(i);
        db.addAccount({{u"Nama"_s, u"Pemilik %1"_s.arg(i)},
                       {u"No"_s, QString::number(i)},
                       {u"Gerai"_s, u"Pasar"_s},
                       {u"Tarikh_bacaan_dahulu"_s, done ? u"01/11/2026"_s : u"01/10/2026"_s},
                       {u"Tarikh_bacaan_semasa"_s, done ? u"20/12/2026"_s : u"01/11/2026"_s},
                       {u"Bacaan_dahulu"_s, QString::number(1000 + i)},
                       {u"Bacaan_semasa"_s, QString::number(2000 + i)}});
        if (i == 1)
            db.addAccount({{u"Nama"_s, u"Lain"_s}, {u"No"_s, u"1"_s}, {u"Gerai"_s, u"Kedai"_s}});
    }
}

readings::Sheet sheetOf(TestDb& db, store::Connection& conn, readings::Block& block)
{
    conn.open(nullptr);
    block.load(u"Pasar"_s, *readings::runs(conn), nullptr);
    block.setDate(QDate(2026, 12, 22));
    Q_UNUSED(db);
    return readings::sheetOf(block);
}

QStringList textsOfPage(const printing::RecordingSurface::Document& d, int page)
{
    QStringList out;
    for (const Text& t : d.texts)
        if (t.page == page)
            out << t.joined();
    return out;
}

} // namespace

class TestSheet : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        checks::setToday([] { return QDate(2026, 12, 22); });
    }
    void cleanup() { checks::setToday({}); }

    void onePage()
    {
        TestDb db;
        accounts(db, 3, {2});
        store::Connection conn(db.path());
        readings::Block block(conn);
        const readings::Sheet sheet = sheetOf(db, conn, block);
        QCOMPARE(sheet.rows.size(), 3);
        printing::RecordingSurface paper;
        readings::printSheet(paper, sheet);
        paper.EndDoc();
        QCOMPARE(paper.documents.size(), 1);
        const auto& d = paper.documents.first();
        QCOMPARE(d.pages, 1);
        QCOMPARE(d.orientations, QList<int>{1});
        QCOMPARE(d.papers, QList<printing::PaperSize>{printing::PaperSize::A4});
        const QStringList texts = textsOfPage(d, 1);
        for (const QString& t :
             {u"SENARAI BACAAN METER"_s, u"Majlis Daerah Tembulor"_s, u"Pasar"_s, u"22/12/2026"_s,
              u"No"_s, u"Nama"_s, u"Bacaan Dahulu"_s, u"Tarikh Dahulu"_s, u"Bacaan"_s, u"Catatan"_s,
              u"Muka surat 1 daripada 1"_s})
            QVERIFY2(texts.contains(t), qPrintable(t));
        QVERIFY(!texts.contains(u"Lain"_s)); // another block's account
        // Unread rows: the reading they follow and its date; the read one its reading instead
        // of a box, and what it followed.
        for (const QString& t : {u"Pemilik 1"_s, u"2001"_s, u"01/11/2026"_s, u"Pemilik 3"_s,
                                 u"2003"_s, u"1002"_s, u"2002"_s})
            QVERIFY2(texts.contains(t), qPrintable(t));
        // Rows in kept order, down the page.
        float y1 = 0, y2 = 0, y3 = 0;
        for (const Text& t : d.texts) {
            if (t.joined() == u"Pemilik 1")
                y1 = t.y;
            if (t.joined() == u"Pemilik 2")
                y2 = t.y;
            if (t.joined() == u"Pemilik 3")
                y3 = t.y;
        }
        QVERIFY(y1 < y2 && y2 < y3);
        // Two boxes for each unread row, one for the read row: four lines a box.
        QCOMPARE(d.lines.size(), (2 + 1 + 2) * 4);
        // The read row's reading stands where the reading's box is on the other rows.
        float boxX = -1;
        for (const auto& l : d.lines)
            if (l.dy > 0 && (boxX < 0 || l.x < boxX))
                boxX = l.x;
        bool readingInItsColumn = false;
        for (const Text& t : d.texts)
            if (t.joined() == u"2002" && t.x > boxX && t.y > y1 && t.y < y3)
                readingInItsColumn = true;
        QVERIFY(readingInItsColumn);
        // Nothing beyond the printable area.
        for (const Text& t : d.texts)
            QVERIFY2(t.x + paper.TextWidth(t.joined()) <= paper.portraitWidth,
                     qPrintable(t.joined()));
        for (const auto& l : d.lines)
            QVERIFY(l.x + l.dx <= paper.portraitWidth);
    }

    // Many accounts: every page carries the headings and its foot, below its lowest line.
    void pages()
    {
        TestDb db;
        accounts(db, 90);
        store::Connection conn(db.path());
        readings::Block block(conn);
        const readings::Sheet sheet = sheetOf(db, conn, block);
        printing::RecordingSurface paper;
        readings::printSheet(paper, sheet);
        paper.EndDoc();
        const auto& d = paper.documents.first();
        QVERIFY(d.pages >= 3);
        int names = 0;
        for (int p = 1; p <= d.pages; ++p) {
            const QStringList texts = textsOfPage(d, p);
            QVERIFY(texts.contains(u"Muka surat %1 daripada %2"_s.arg(p).arg(d.pages)));
            QVERIFY(texts.contains(u"Bacaan Dahulu"_s));
            float foot = 0, lowest = 0;
            for (const Text& t : d.texts) {
                if (t.page != p)
                    continue;
                if (t.joined().startsWith(u"Muka surat"_s))
                    foot = t.y;
                else
                    lowest = std::max(lowest, t.y);
            }
            for (const auto& l : d.lines)
                if (l.page == p)
                    lowest = std::max(lowest, l.y + l.dy);
            QVERIFY(foot > lowest);
            QVERIFY(foot + 200 <= 16000);
            for (const QString& t : texts)
                names += t.startsWith(u"Pemilik "_s);
        }
        QCOMPARE(names, 90);
    }

    // The same sheet into a PDF, read back: portrait A4, every name and every foot there.
    void inAPdf()
    {
        TestDb db;
        accounts(db, 45, {3});
        store::Connection conn(db.path());
        readings::Block block(conn);
        const readings::Sheet sheet = sheetOf(db, conn, block);
        QTemporaryDir dir;
        const QString file = dir.filePath(u"senarai.pdf"_s);
        printing::QtSurface surface(u"senarai_bacaan"_s, dir.path(), file);
        readings::printSheet(surface, sheet);
        const int laidOut = int(readings::layoutSheet(sheet, surface.ScaleHeight()).size());
        QCOMPARE(surface.EndDoc().outcome, printing::PrintResult::Outcome::SavedAsPdf);
        PdfCheck pdf(file);
        QVERIFY(pdf.ok());
        QCOMPARE(pdf.pages(), laidOut);
        QVERIFY(laidOut >= 2);
        QStringList words;
        for (int p = 0; p < pdf.pages(); ++p) {
            const QSizeF page = pdf.pageSize(p);
            QVERIFY(page.width() < page.height());
            QVERIFY(qAbs(page.width() - 595) < 3 && qAbs(page.height() - 842) < 3); // A4
            for (const auto& w : pdf.words(p)) {
                QVERIFY2(w.box.right() <= page.width() - 10 && w.box.bottom() <= page.height() - 10,
                         qPrintable(w.text));
                words << w.text;
            }
        }
        QCOMPARE(words.count(u"daripada"_s), laidOut);
        QCOMPARE(words.count(u"SENARAI"_s), 1);
        QVERIFY(words.contains(u"2003"_s)); // the reading taken, instead of a box
        for (int i = 1; i <= 45; ++i)
            QVERIFY2(words.contains(QString::number(2000 + i)), qPrintable(QString::number(i)));
    }
};

QTEST_MAIN(TestSheet)
#include "test_sheet.moc"
