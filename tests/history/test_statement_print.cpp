// "Cetak Penyata": the statement on plain A4 portrait, read back from the recording surface and,
// on the real surface, from the PDF it writes.
#include "bank/ref1.h"
#include "history.h"
#include "history/statement_print.h"
#include "printing/pdf_check.h"
#include "printing/qt_surface.h"

#include <QTemporaryDir>

using namespace Qt::StringLiterals;
using namespace kelumbar;
using JKind = store::journal::Kind;
using Text = printing::RecordingSurface::Text;

namespace {

// These are in the order in which a page prints them, since twoPages compares them as a run of
// texts. "Baki" is also looked up there as a whole list element, so "Baki pembukaan" is not
// mistaken for it.
const QStringList kHeadings{u"Tarikh"_s,   u"Tarikh Bacaan"_s, u"Perkara"_s, u"Bacaan"_s,
                            u"Kegunaan"_s, u"Caj"_s,           u"Bayaran"_s, u"Baki"_s};

// An account with `payments` payments, the balance after the n-th being n.00.
qint64 withPayments(TestDb& db, int payments, const QString& nama = u"Ali bin Abu"_s)
{
    // The 0.50 stored here is the balance before any payment, which the statement prints as its
    // opening balance.
    db.addAccount({{u"Nama"_s, nama},
                   {u"No"_s, u"12"_s},
                   {u"Gerai"_s, u"PASAR BESAR"_s},
                   {u"Jumlah_perlu_bayar"_s, u"0.50"_s}});
    // The new account is taken to be the last row, hence the row count less one.
    const qint64 key = keyOf(db, db.count(u"bil_air"_s) - 1);
    store::Cursor c(db.path(), store::bilAir());
    c.open();
    c.MoveTo(key);
    // The balance is set outright, not worked out from the payment, so the n-th line can be told
    // by its n.00. The paid amount runs in a cycle: payment 1 is 2.00, payment 6 is 7.00 and
    // payment 7 is 1.00 again.
    for (int i = 1; i <= payments; ++i) {
        c.setField(u"BTRM"_s, u"%1.00"_s.arg(i % 7 + 1));
        c.setField(u"Jumlah_perlu_bayar"_s, u"%1.00"_s.arg(i));
        c.Update({JKind::Bayaran, {}, {}});
    }
    return key;
}

QStringList joined(const QList<Text>& texts)
{
    QStringList out;
    for (const Text& t : texts)
        out << t.joined();
    return out;
}

// Pages count from 1 here. The print order is kept, and the tests rely on it when they take the
// first or last texts of a page.
QList<Text> onPage(const printing::RecordingSurface::Document& doc, int page)
{
    QList<Text> out;
    for (const Text& t : doc.texts)
        if (t.page == page)
            out << t;
    return out;
}

// The texts of one line of a page, left to right.
QStringList lineAt(const QList<Text>& texts, float y)
{
    QList<Text> line;
    // The heights are compared exactly, so texts belong to one line just when they were printed at
    // the same y.
    for (const Text& t : texts)
        if (t.y == y)
            line << t;
    std::stable_sort(line.begin(), line.end(),
                     [](const Text& a, const Text& b) { return a.x < b.x; });
    return joined(line);
}

// Where a text ends on the recording surface, which gives each character 12 twips a point.
float rightOf(const Text& t)
{
    // Ten characters at 8 points take 10 * 12 * 8 = 960 twips, so such a text printed at x = 1000
    // ends at 1960.
    return t.x + float(t.joined().size()) * 12.f * t.size;
}

} // namespace

// The tests that go through the window set the answer to its question, click Command1 and read
// win.paper. The others read the statement from the database themselves, hand it to printStatement
// and end the document with EndDoc. Each builds its own database, so none depends on another
// having run.
class TestStatementPrint : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A statement of two pages: the heading, the balances, every entry once and in order, the
    // headings again on the second page, the page numbers, and nothing below the page's limit.
    void twoPages()
    {
        // The clock stands before any entry is written, because the entries take their times from
        // it. With an hour between entries, 70 payments from 08:00 on 1 October end on 4 October,
        // inside the range set below.
        JournalClock clock(QDateTime(QDate(2026, 10, 1), QTime(8, 0)), 3600);
        Window win;
        const qint64 key = withPayments(win.db, 70);
        QVERIFY(win.open(key));
        win.dari()->setDate(QDate(2026, 10, 1));
        win.hingga()->setDate(QDate(2026, 10, 31));
        // The answer has to be ready before the click: the question is asked and the printing done
        // by the time click returns.
        win.d.yes();
        win.click(u"Command1"_s);
        QCOMPARE(win.d.shown.size(), 1);
        QCOMPARE(win.d.shown[0].title, u"Cetak Penyata"_s);
        QCOMPARE(win.d.shown[0].text, u"Anda pasti?"_s);
        QCOMPARE(win.paper.jobs, QStringList{u"penyata"_s});
        QCOMPARE(win.paper.documents.size(), 1);
        const auto& doc = win.paper.documents[0];
        QCOMPARE(doc.pages, 2);
        // One orientation is recorded for each page, and 1 is portrait.
        QCOMPARE(doc.orientations, (QList<int>{1, 1}));
        QCOMPARE(win.paper.scaleLeft, 0.f);
        QCOMPARE(win.paper.scaleTop, 0.f);

        const QList<Text> one = onPage(doc, 1), two = onPage(doc, 2);
        QStringList start{u"Majlis Daerah Tembulor"_s,
                          u"PENYATA AKAUN"_s,
                          u"Nama :"_s,
                          u"Ali bin Abu"_s,
                          u"No :"_s,
                          u"12"_s,
                          u"Ref-1 :"_s,
                          bank::ref1(key),
                          u"Gerai :"_s,
                          u"PASAR BESAR"_s,
                          u"Tempoh :"_s,
                          u"01/10/2026 hingga 31/10/2026"_s};
        // The parts are joined in print order: 12 texts of the title and account, 8 headings, then
        // the opening balance and the first payment, 26 in all. Later checks find texts by their
        // index in this list.
        start += kHeadings;
        start += QStringList{u"Baki pembukaan"_s, u"0.50"_s, u"01/10/2026 08:00"_s,
                             u"Bayaran"_s,        u"2.00"_s, u"1.00"_s};
        QCOMPARE(joined(one).mid(0, start.size()), start);
        // The second page starts with the headings straight away, without the title and account.
        // After them comes an entry's date and then its kind, so the text at index 9 is "Bayaran".
        QCOMPARE(joined(two).mid(0, kHeadings.size()), kHeadings);
        QCOMPARE(joined(two).mid(kHeadings.size() + 1, 1), QStringList{u"Bayaran"_s});
        // The page number is printed last of all on a page, so the closing balance and its label
        // come just before it.
        QCOMPARE(joined(two).mid(joined(two).size() - 3),
                 (QStringList{u"Baki penutup"_s, u"70.00"_s, u"Muka surat 2 daripada 2"_s}));
        QCOMPARE(joined(one).last(), u"Muka surat 1 daripada 2"_s);
        QCOMPARE(joined(doc.texts).filter(u"Muka surat"_s).size(), 2);

        // The balance column, its amounts ending at its right: the opening balance, each entry's
        // balance once and in order, the closing balance.
        const float bakiRight = rightOf(one[start.indexOf(u"Baki"_s)]);
        // Amounts have different lengths and so different x, but one right edge. The "Baki"
        // heading ends at that edge too and is left out on both pages.
        QStringList balances;
        for (const Text& t : doc.texts)
            if (rightOf(t) == bakiRight && t.joined() != u"Baki")
                balances << t.joined();
        QStringList expected{u"0.50"_s};
        for (int i = 1; i <= 70; ++i)
            expected << u"%1.00"_s.arg(i);
        // 70.00 stands twice, as the balance of the last payment and as the closing balance, which
        // makes 72 amounts in the column.
        expected << u"70.00"_s;
        QCOMPARE(balances, expected);
        // Each entry on a line of its own, and the lines one under the other.
        QCOMPARE(lineAt(one, one[start.size() - 4].y),
                 (QStringList{u"01/10/2026 08:00"_s, u"Bayaran"_s, u"2.00"_s, u"1.00"_s}));

        // Nothing below the limit; the page number is the lowest text of its page.
        const float limit = 16000 - 1000;
        // The page number sits at 16000 - 1000 = 15000, so any other text has to start at 14800 or
        // higher. This keeps 200 twips free above the page number.
        for (const auto* page : {&one, &two}) {
            const Text& foot = page->last();
            QCOMPARE(foot.y, limit);
            for (const Text& t : page->mid(0, page->size() - 1))
                QVERIFY2(t.y + 200 <= foot.y, qPrintable(t.joined()));
            QVERIFY(page->first().y >= 1000);
        }
        for (const Text& t : doc.texts)
            QCOMPARE(t.font, u"Verdana"_s);
        // A ruled line may lie on the limit itself, unlike a text, which needs room below its top.
        for (const auto& l : doc.lines)
            QVERIFY(l.y <= limit);
    }

    // The layout follows the page's height: a shorter page takes more pages, each numbered.
    void pageCountFollowsTheHeight_data()
    {
        QTest::addColumn<int>("entries");
        QTest::addColumn<float>("height");
        QTest::addColumn<int>("pages");
        QTest::newRow("one page") << 5 << 16000.f << 1;
        // 57 and 58 entries stand on either side of a page break. They follow from the margins,
        // the line height and the size of the heading block, so a change to any of these moves the
        // border and the numbers here.
        QTest::newRow("exactly full") << 57 << 16000.f << 1;
        QTest::newRow("one more") << 58 << 16000.f << 2;
        QTest::newRow("short pages") << 60 << 6000.f << 4;
    }
    void pageCountFollowsTheHeight()
    {
        QFETCH(int, entries);
        QFETCH(float, height);
        QFETCH(int, pages);
        JournalClock clock(QDateTime(QDate(2026, 10, 1), QTime(8, 0)), 3600);
        TestDb db;
        const qint64 key = withPayments(db, entries);
        store::Connection conn(db.path());
        QVERIFY(conn.open(nullptr));
        history::Statement s;
        // No dates are given, and all the payments are expected in the statement, as the closing
        // balance below shows.
        QVERIFY(history::readStatement(conn.database(), *history::accountOf(conn.database(), key),
                                       {}, {}, &s));
        printing::RecordingSurface paper(height);
        history::printStatement(paper, s);
        // printStatement leaves the document open, so it is ended here before its pages are read.
        paper.EndDoc();
        const auto& doc = paper.documents[0];
        QCOMPARE(doc.pages, pages);
        for (int p = 1; p <= pages; ++p) {
            const QList<Text> texts = onPage(doc, p);
            QCOMPARE(texts.last().joined(), u"Muka surat %1 daripada %2"_s.arg(p).arg(pages));
            for (const Text& t : texts)
                QVERIFY2(t.y <= height - 1000, qPrintable(t.joined()));
        }
        // Of the last three texts the first two are taken, leaving out the page number. With 57
        // entries they are "Baki penutup" and "57.00".
        QCOMPARE(joined(onPage(doc, pages)).mid(onPage(doc, pages).size() - 3, 2),
                 (QStringList{u"Baki penutup"_s, u"%1.00"_s.arg(entries)}));
    }

    // A text longer than its column ends there with "…"; an amount is printed whole, ending at
    // the column's right.
    void longTextsEndAtTheirColumn()
    {
        JournalClock clock(QDateTime(QDate(2026, 10, 1), QTime(8, 0)), 3600);
        TestDb db;
        const qint64 key = withPayments(db, 1, QString(120, u'W'));
        // A further change gives the account a balance of 16 characters, which the journal then
        // holds as its latest entry.
        store::Cursor c(db.path(), store::bilAir());
        c.open();
        c.MoveTo(key);
        c.setField(u"Jumlah_perlu_bayar"_s, u"1,234,567,890.00"_s);
        c.Update({JKind::Kemaskini, {}, {}});
        store::Connection conn(db.path());
        QVERIFY(conn.open(nullptr));
        history::Statement st;
        QVERIFY(history::readStatement(conn.database(), *history::accountOf(conn.database(), key),
                                       {}, {}, &st));
        printing::RecordingSurface paper;
        history::printStatement(paper, st);
        paper.EndDoc();
        const QList<Text> texts = paper.allTexts();
        const auto name = std::find_if(texts.cbegin(), texts.cend(),
                                       [](const Text& t) { return t.joined().startsWith(u'W'); });
        QVERIFY(name != texts.cend());
        QVERIFY(name->joined().endsWith(u"…"_s));
        QVERIFY(rightOf(*name) <= 10500);
        // One character at 8 points is 12 * 8 = 96 twips wide. A name that ended 96 twips or more
        // before 10500 would have had room for another letter, so the cut has to come later than
        // that.
        QVERIFY(rightOf(*name) > 10500 - 96); // as much of the name as fits
        const auto amount = std::find_if(texts.cbegin(), texts.cend(), [](const Text& t) {
            return t.joined() == u"1,234,567,890.00";
        });
        QVERIFY(amount != texts.cend());
        // At 8 points the 16 characters take 1536 twips, so the amount starts at 8814 to end at
        // 10350.
        QCOMPARE(rightOf(*amount), 10350.f);
    }

    void answeredTidakPrintsNothing()
    {
        JournalClock clock;
        Window win;
        // There are payments to print, so the empty paper can only come from the answer.
        QVERIFY(win.open(withPayments(win.db, 2)));
        win.d.no();
        win.click(u"Command1"_s);
        QCOMPARE(win.d.shown.size(), 1);
        // Not even a job is begun after "Tidak", and the single box shown means that no message
        // follows the question.
        QVERIFY(win.paper.jobs.isEmpty());
        QVERIFY(win.paper.documents.isEmpty());
    }

    void emptyRangePrintsNothing()
    {
        JournalClock clock;
        Window win;
        QVERIFY(win.open(withPayments(win.db, 2)));
        // Both ends are the same day, one on which the account has no entries.
        win.dari()->setDate(QDate(2027, 2, 1));
        win.hingga()->setDate(QDate(2027, 2, 1));
        // The question still comes first and is answered with yes, so the message about nothing to
        // print is the last box, not the only one.
        win.d.yes();
        win.click(u"Command1"_s);
        QCOMPARE(win.d.last().title, u"Mesej"_s);
        QCOMPARE(win.d.last().text, u"Tiada maklumat dicetak"_s);
        QCOMPARE(win.d.last().icon, ui::Icon::Exclamation);
        QVERIFY(win.paper.documents.isEmpty());
    }

    void failedPrintIsTold()
    {
        JournalClock clock;
        Window win;
        // The outcome is set before the click, as the window asks for it when it ends the
        // document. The reason given here has to reach the clerk after "Cetakan gagal: ".
        win.paper.endDocResult = printing::PrintResult{
            printing::PrintResult::Outcome::Failed, {}, u"Kertas tersekat."_s};
        QVERIFY(win.open(withPayments(win.db, 2)));
        win.d.yes();
        win.click(u"Command1"_s);
        QCOMPARE(win.d.last().text, u"Cetakan gagal: Kertas tersekat."_s);
        QCOMPARE(win.d.last().icon, ui::Icon::Critical);
    }

    // On the real surface, as a PDF: the pages the layout counted, every word on its page, a
    // long name cut before the page's edge.
    void realSurface()
    {
        JournalClock clock(QDateTime(QDate(2026, 10, 1), QTime(8, 0)), 3600);
        TestDb db;
        const qint64 key = withPayments(db, 80, QString(120, u'W'));
        store::Connection conn(db.path());
        QVERIFY(conn.open(nullptr));
        history::Statement s;
        QVERIFY(history::readStatement(conn.database(), *history::accountOf(conn.database(), key),
                                       {}, {}, &s));
        QTemporaryDir dir;
        const QString file = dir.filePath(u"penyata.pdf"_s);
        printing::QtSurface surface(u"penyata"_s, dir.path(), file);
        history::printStatement(surface, s);
        // The height depends on the orientation, so portrait is set before ScaleHeight is read.
        // The statement is then laid out a second time with that height, just to count its pages,
        // while the surface is still open.
        surface.Orientation(1);
        const int laidOut = int(history::layoutStatement(s, surface.ScaleHeight()).size());
        QCOMPARE(surface.EndDoc().outcome, printing::PrintResult::Outcome::SavedAsPdf);
        // The file can be read only after EndDoc has written it.
        PdfCheck pdf(file);
        QVERIFY(pdf.ok());
        QCOMPARE(pdf.pages(), laidOut);
        // With a single page the break between pages would go untested.
        QVERIFY(laidOut >= 2);
        int feet = 0;
        // Pages count from 0 in the PDF, unlike on the recording surface.
        for (int p = 0; p < pdf.pages(); ++p) {
            const QSizeF page = pdf.pageSize(p);
            QVERIFY(page.width() < page.height()); // portrait
            for (const auto& w : pdf.words(p)) {
                QVERIFY2(w.box.right() <= page.width() - 10 && w.box.bottom() <= page.height() - 10,
                         qPrintable(w.text));
                // "daripada" stands once in each page number, as in "Muka surat 2 daripada 2", so
                // the sum has to equal the number of pages.
                feet += w.text == u"daripada";
            }
        }
        QCOMPARE(feet, laidOut);
    }
};

// The tests open windows and measure fonts, which need a full application object, not just an
// event loop.
QTEST_MAIN(TestStatementPrint)
#include "test_statement_print.moc"
