/*
 * Prints an account's bill from the account screen onto a recording surface and compares the texts
 * with their expected positions and contents. Each test sets up its own database, opens the screen
 * and queues the dialog answers before the click that asks for them, because the dialogs run
 * inside that click. It then reads the dialogs shown, the finished documents and the stored
 * columns. The list of expected items serves two tests: one walks it whole with the offsets added,
 * the other changes one box and looks up an item by its index.
 */
#include "screen.h"

using namespace Qt::StringLiterals;
using Kind = ScriptedDialogs::Kind;
using kelumbar::printing::RecordingSurface;
using kelumbar::ui::Icon;

namespace {

// BTRM is the 40.00 of the sixth item in kAliBill; the figures not given here come from account().
QMap<QString, QString> ali()
{
    return account(u"Ali"_s, u"Pasar"_s, {{u"BTRM"_s, u"40.00"_s}});
}

// The position is the one before kiri and atas are added. Several texts can share one position, as
// "No.", "12, " and "Pasar" do, and they are compared piece by piece.
struct Item
{
    int x, y;
    QStringList texts;
};

// Ali's bill on the form at offsets (0, 0), in print order. The recording surface measures 120
// twips a character: the amounts end at 8000 + 8 * 120 = 8960.
const QList<Item> kAliBill{
    {1355, 0, {u"Ali"_s}},
    {1355, 230, {u"No."_s, u"12, "_s, u"Pasar"_s}},
    {1355, 460, {u"Majlis Daerah Tembulor"_s}},
    {1355, 1800, {u"Bayaran Terakhir"_s}},
    {1355, 2020, {u"05/10/2026"_s}},
    {8360, 2020, {u"40.00"_s}},
    {1355, 2950, {u"Dahulu:"_s}},
    {1355, 3200, {u"01/10/2026"_s}},
    {3600, 3200, {u"100"_s}},
    {1355, 3450, {u"Semasa:"_s}},
    {1355, 3700, {u"01/11/2026"_s}},
    {3600, 3700, {u"120"_s}},
    {5450, 3700, {u"20.00"_s}},
    {6850, 3700, {u"0.57"_s}},
    {8360, 3700, {u"11.40"_s}},
    {8360, 4700, {u"11.40"_s}},
    {8480, 4950, {u"0.00"_s}},
    {8360, 5200, {u"13.60"_s}},
    {8360, 5450, {u"25.00"_s}},
};

// Joins the columns into one list, so that a single comparison before and after an action shows a
// change in any of them. A column not named here is not watched.
QStringList everything(const TestDb& db)
{
    QStringList out;
    for (const auto* f :
         {u"Nama", u"BTRM", u"kegunaan", u"Bil_semasa", u"Jumlah_perlu_bayar", u"JD", u"b"})
        out += db.column(u"bil_air"_s, QString::fromUtf16(f));
    for (const auto* f : {u"kadar_tetap", u"kiri", u"atas", u"jenis_kedudukan", u"tanda"})
        out += db.column(u"Harga"_s, QString::fromUtf16(f));
    return out;
}

} // namespace

class TestForm6Cetak : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void billAtTheOffsets_data()
    {
        QTest::addColumn<int>("kiri");
        QTest::addColumn<int>("atas");
        QTest::addColumn<int>("jenis");
        QTest::newRow("(0, 0) portrait") << 0 << 0 << 1;
        // With these offsets the payment at (8360, 2020) must land at (8460, 1970), and the name,
        // at height 0, at -50.
        QTest::newRow("(100, -50) landscape") << 100 << -50 << 2;
    }
    void billAtTheOffsets()
    {
        QFETCH(int, kiri);
        QFETCH(int, atas);
        QFETCH(int, jenis);
        Screen s;
        s.db.setHarga(u"kiri"_s, kiri);
        s.db.setHarga(u"atas"_s, atas);
        s.db.setHarga(u"jenis_kedudukan"_s, jenis);
        s.db.addAccount(ali());
        QVERIFY(s.open());
        const QStringList before = everything(s.db);
        s.d.yes();
        s.click(u"Command3"_s);
        QCOMPARE(s.d.shown.size(), 2);
        QCOMPARE(s.d.shown[0].kind, Kind::Question);
        QCOMPARE(s.d.shown[0].title, u"Cetak Bil"_s);
        QCOMPARE(s.d.shown[0].text, u"Anda pasti?"_s);
        QCOMPARE(s.d.shown[0].icon, Icon::None);
        QCOMPARE(s.d.shown[1].kind, Kind::Notice);
        QCOMPARE(s.d.shown[1].title, u"Mesej"_s);
        QCOMPARE(s.d.shown[1].text, u"Bil untuk Ali dicetak"_s);
        QCOMPARE(s.d.shown[1].icon, Icon::Information);

        QCOMPARE(s.paper.documents.size(), 1);
        const RecordingSurface::Document& doc = s.paper.documents[0];
        QCOMPARE(doc.pages, 1);
        QCOMPARE(doc.orientations, QList<int>{jenis});
        // The surface's own scale stays at 0: the offsets reach the paper through the text
        // coordinates checked below, not through both.
        QCOMPARE(s.paper.scaleLeft, 0.f);
        QCOMPARE(s.paper.scaleTop, 0.f);
        // The count comes first: a failed QCOMPARE leaves the test, so the loop cannot index past
        // the end of doc.texts.
        QCOMPARE(doc.texts.size(), kAliBill.size());
        for (qsizetype i = 0; i < kAliBill.size(); ++i) {
            const auto& t = doc.texts[i];
            QCOMPARE(t.x, float(kAliBill[i].x + kiri));
            QCOMPARE(t.y, float(kAliBill[i].y + atas));
            QCOMPARE(t.texts, kAliBill[i].texts);
            QCOMPARE(t.font, u"Verdana"_s);
            QCOMPARE(t.size, 10.f);
            QCOMPARE(t.bold, false);
        }
        QVERIFY(doc.lines.isEmpty());

        // A print changes nothing in the database, nor does closing after it.
        QCOMPARE(everything(s.db), before);
        QVERIFY(s.w->close());
        // The window may be deleted only after close() has returned, so this waits with the event
        // loop running until the pointer is null.
        QTRY_VERIFY(s.w.isNull());
        QCOMPARE(everything(s.db), before);
    }

    // Each item is the text its box shows at that moment.
    void whatTheBoxesShow_data()
    {
        QTest::addColumn<int>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("item");
        QTest::addColumn<QString>("printed");
        QTest::addColumn<float>("x");
        // The item is an index into kAliBill, counted from 0. An empty text at the left keeps its
        // x; an empty amount has no width, so it starts where the amounts end, at 8960.
        QTest::newRow("an empty box prints nothing") << 5 << u""_s << 4 << u""_s << 1355.f;
        QTest::newRow("an empty money box prints nothing") << 16 << u""_s << 16 << u""_s << 8960.f;
        // Five characters: 8960 - 5 * 120 = 8360.
        QTest::newRow("12.50 ends with the amounts")
            << 15 << u"12.5"_s << 17 << u"12.50"_s << 8360.f;
        // Twelve characters with separators and decimals: 8960 - 12 * 120 = 7520.
        QTest::newRow("a long money text whole, ending with the amounts")
            << 17 << u"1234567"_s << 18 << u"1,234,567.00"_s << 7520.f;
        // The usage is not moved to end at a fixed place: 7.00 starts at 5450, just as the longer
        // 20.00 does.
        QTest::newRow("usage from Text11") << 11 << u"7.00"_s << 12 << u"7.00"_s << 5450.f;
        QTest::newRow("the bill twice") << 14 << u"9.99"_s << 15 << u"9.99"_s << 8480.f;
    }
    void whatTheBoxesShow()
    {
        QFETCH(int, box);
        QFETCH(QString, typed);
        QFETCH(int, item);
        QFETCH(QString, printed);
        QFETCH(float, x);
        Screen s;
        s.db.addAccount(ali());
        QVERIFY(s.open());
        // The first click opens the boxes, the second stores them. Printing comes after that,
        // which is why 12.5 typed is expected as 12.50.
        s.click(u"Command5"_s);
        s.type(box, typed);
        s.click(u"Command5"_s);
        s.d.yes();
        s.click(u"Command3"_s);
        QCOMPARE(s.paper.documents.size(), 1);
        const auto& texts = s.paper.documents[0].texts;
        QCOMPARE(texts[item].joined(), printed);
        QCOMPARE(texts[item].x, x);
        QCOMPARE(texts[item].y, float(kAliBill[item].y));
        if (box == 14) // on the reading line and again at the head of the totals
            QCOMPARE(texts[14].joined(), printed);
        // The usage typed into Text11 is the one stored; both boxes show it, and the bill too.
        QCOMPARE(texts[12].joined(), box == 11 ? typed : u"20.00"_s);
        QCOMPARE(s.t(10), box == 11 ? typed : u"20.00"_s);
    }

    void answerNoPrintsNothing()
    {
        Screen s;
        s.db.addAccount(ali());
        QVERIFY(s.open());
        s.d.no();
        s.click(u"Command3"_s);
        QCOMPARE(s.d.shown.size(), 1);
        QVERIFY(s.paper.documents.isEmpty());
        // The unfinished document is checked too, since a page begun and then dropped would not
        // appear among the finished ones.
        QCOMPARE(s.paper.current.pages, 0);
    }

    void aFailedPrintShowsOnlyTheFailure()
    {
        Screen s;
        s.db.addAccount(ali());
        s.printFails = true;
        QVERIFY(s.open());
        s.d.yes();
        s.click(u"Command3"_s);
        // The question and the failure make two; a notice that the bill was printed would be a
        // third.
        QCOMPARE(s.d.shown.size(), 2);
        QCOMPARE(s.d.last().title, u"Mesej"_s);
        QCOMPARE(s.d.last().icon, Icon::Critical);
        QCOMPARE(s.d.last().text, u"Cetakan gagal: Kertas tersekat."_s);
    }

    // The bill prints the figures as the screen shows them.
    void printsTheFiguresShown()
    {
        Screen s;
        s.db.addAccount(ali());
        QVERIFY(s.open());
        // In turn: open the fixed bill, store it, print.
        s.d.yes().yes().yes();
        s.click(u"Command4"_s);
        s.type(14, u"10"_s);
        s.click(u"Command4"_s);
        s.click(u"Command3"_s);
        const auto& texts = s.paper.documents.value(0).texts;
        QCOMPARE(texts.value(14).joined(), u"10.00"_s);
        // The old total of 25.00 takes the place of the 13.60 owed before, and the new bill of
        // 10.00 brings the total to 35.00.
        QCOMPARE(texts.value(17).joined(), u"25.00"_s);
        QCOMPARE(texts.value(18).joined(), u"35.00"_s);
        QCOMPARE(s.stored(u"Jumlah_perlu_bayar"_s),
                 u"35.00"_s); // the completed bill, stored at once
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so its moc output has to be included below
// for the test to link.
QTEST_MAIN(TestForm6Cetak)
#include "test_form6_cetak.moc"
