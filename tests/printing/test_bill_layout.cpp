// The bill layout and the alignment test page, on the recording surface.
#include "printing/bill.h"
#include "printing/recording_surface.h"

#include <QMap>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace kelumbar::printing;

namespace {

using Fields = QMap<QString, QString>;

// An account as the account screen shows it.
Fields account()
{
    // The values are texts as shown on screen and need not add up. The last amount has eight
    // characters, which fills the money width exactly.
    return {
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
        {u"Jumlah_perlu_bayar"_s, u"1,234.50"_s},
    };
}

// The map is captured by value, so the function returned stays valid after the caller's map is
// gone. A field not in the map reads as a null string, which is how the tests leave a box empty.
FieldLookup lookup(const Fields& fields)
{
    return [fields](const QString& field) { return fields.value(field); };
}

// One bill, as the single bill prints it.
RecordingSurface::Document printBill(const Fields& fields, int kiri, int atas, int orientation = 1)
{
    RecordingSurface surface;
    // Opening, items and EndDoc must come in this order. The test closes the document itself here,
    // whereas printTestPage does the whole job in one call.
    beginBill(surface, orientation);
    printBillItems(surface, lookup(fields), kiri, atas);
    surface.EndDoc();
    // value(0) gives a blank document if none was recorded, so a test then fails on its counts
    // instead of reading past the end of the list.
    return surface.documents.value(0);
}

// One print call: its place in twips and the separate texts handed over in it.
struct Expected
{
    int x, y;
    QStringList texts;
};

// The nineteen items of account() at offsets (0, 0), in print order. The recording surface
// measures 120 twips a character at 10 points: the money items end at 8000 + 8 * 120 = 8960.
QList<Expected> expectedAtOrigin()
{
    // Money items stand at 8960 less 120 for each character: "28.00" has five, so 8960 - 600 =
    // 8360, and "5.00" has four, so 8480. The others stand at their column. Tests use the index in
    // this list as the item's number.
    return {
        {1355, 0, {u"Ali bin Abu"_s}},
        {1355, 230, {u"No."_s, u"12, "_s, u"Pasar"_s}},
        {1355, 460, {u"Majlis Daerah Tembulor"_s}},
        {1355, 1800, {u"Bayaran Terakhir"_s}},
        {1355, 2020, {u"01/11/2026"_s}},
        {8360, 2020, {u"30.00"_s}},
        {1355, 2950, {u"Dahulu:"_s}},
        {1355, 3200, {u"01/10/2026"_s}},
        {3600, 3200, {u"1200"_s}},
        {1355, 3450, {u"Semasa:"_s}},
        {1355, 3700, {u"01/11/2026"_s}},
        {3600, 3700, {u"1235"_s}},
        {5450, 3700, {u"35"_s}},
        {6850, 3700, {u"0.8"_s}},
        {8360, 3700, {u"28.00"_s}},
        {8360, 4700, {u"28.00"_s}},
        {8480, 4950, {u"5.00"_s}},
        {8360, 5200, {u"12.50"_s}},
        {8000, 5450, {u"1,234.50"_s}},
    };
}

// The text printed at (x, y), or nullptr.
const RecordingSurface::Text* textAt(const RecordingSurface::Document& doc, float x, float y)
{
    // Comparing floats exactly works here because the places are whole twips, small enough for a
    // float to hold without rounding. The pointer leads into `doc`, which must stay alive while it
    // is used.
    for (const auto& t : doc.texts)
        if (t.x == x && t.y == y)
            return &t;
    return nullptr;
}

} // namespace

// Each test prints on a recording surface of its own and reads back the texts and lines with their
// places, so no printer or real font plays a part. The tests rely on the surface recording one
// entry for each layout item, in layout order.
class TestBillLayout : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void everyItemAtItsPlace_data();
    void everyItemAtItsPlace();
    void stallLineIsThreeTextsInOnePrint_data();
    void stallLineIsThreeTextsInOnePrint();
    void emptyBoxes();
    void moneyFormat_data();
    void moneyFormat();
    void longTextsEndAtTheirColumn_data();
    void longTextsEndAtTheirColumn();
    void landscapeBill();
    void guideLines_data();
    void guideLines();
    void guideLinesInLandscape();
    void recordingJobOutlivesTheWindowsSurface();
};

void TestBillLayout::everyItemAtItsPlace_data()
{
    QTest::addColumn<int>("kiri");
    QTest::addColumn<int>("atas");
    QTest::newRow("offsets 0, 0") << 0 << 0;
    QTest::newRow("offsets 100, -50") << 100 << -50;
    // The largest and smallest offsets push items off the page, for instance to x = 1355 - 9999 =
    // -8644. Such places must come out unchanged, not pulled back to the edge.
    QTest::newRow("largest offsets") << 9999 << 9999;
    QTest::newRow("smallest offsets") << -9999 << -9999;
}

void TestBillLayout::everyItemAtItsPlace()
{
    QFETCH(int, kiri);
    QFETCH(int, atas);
    const auto doc = printBill(account(), kiri, atas);
    QCOMPARE(doc.pages, 1);
    QVERIFY(doc.lines.isEmpty());
    const QList<Expected> expected = expectedAtOrigin();
    // Checked before the loop, which would otherwise read past the end of a shorter list.
    QCOMPARE(doc.texts.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const auto& t = doc.texts[i];
        // Names the failing item, counted from 1, while the indices below count from 0.
        const QByteArray item = "item " + QByteArray::number(i + 1);
        QVERIFY2(t.x == float(kiri + expected[i].x), item);
        QVERIFY2(t.y == float(atas + expected[i].y), item);
        QCOMPARE(t.texts, expected[i].texts);
        QCOMPARE(t.font, u"Verdana"_s);
        QCOMPARE(t.size, 10.0f);
        QVERIFY2(!t.bold, item);
        QCOMPARE(t.page, 1);
    }
    // The current charge twice, at the same X, 1000 twips apart.
    QCOMPARE(doc.texts[14].joined(), doc.texts[15].joined());
    // Indices 14 and 15 are the two prints of Bil_semasa, at 3700 and 4700.
    QCOMPARE(doc.texts[15].y - doc.texts[14].y, 1000.0f);
    QCOMPARE(doc.texts[14].x, doc.texts[15].x);
}

void TestBillLayout::stallLineIsThreeTextsInOnePrint_data()
{
    QTest::addColumn<QString>("no");
    QTest::addColumn<QString>("gerai");
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("12 in Pasar") << u"12"_s << u"Pasar"_s << QStringList{u"No."_s, u"12, "_s, u"Pasar"_s};
    // The comma and blank belong to the number's text and stay when there is no block.
    QTest::newRow("no block") << u"7"_s << QString() << QStringList{u"No."_s, u"7, "_s, QString()};
    QTest::newRow("nothing") << QString() << QString() << QStringList{u"No."_s, u", "_s, QString()};
}

void TestBillLayout::stallLineIsThreeTextsInOnePrint()
{
    QFETCH(QString, no);
    QFETCH(QString, gerai);
    QFETCH(QStringList, texts);
    Fields f = account();
    // Both fields are taken out first, so that a null value in the row means a missing field and
    // not account()'s own "12" or "Pasar".
    f.remove(u"No"_s);
    f.remove(u"Gerai"_s);
    if (!no.isNull())
        f[u"No"_s] = no;
    if (!gerai.isNull())
        f[u"Gerai"_s] = gerai;
    const auto doc = printBill(f, 0, 0);
    const auto* line = textAt(doc, 1355, 230);
    QVERIFY(line);
    QCOMPARE(line->texts, texts);
    if (!no.isEmpty())
        QCOMPARE(line->joined(), u"No.%1, %2"_s.arg(no, gerai));
}

void TestBillLayout::emptyBoxes()
{
    // Every box empty: each plain item and each money item prints nothing at its place.
    const auto doc = printBill({}, 0, 0);
    // An empty field still makes a print call, so the count stays the same as for a full account.
    QCOMPARE(doc.texts.size(), 19);
    for (const BillItem& item : billLayout()) {
        // Eight characters of 120 twips are 960: an empty amount starts at 8000 + 960 = 8960,
        // where a full one would end.
        const float x = float(item.column) + (item.money ? 960 : 0); // an empty text ends where it begins
        const auto* t = textAt(doc, x, float(item.row));
        QVERIFY(t);
        // Items of any other kind are merely required to be present here; the stall line has its
        // own test.
        if (item.kind == BillItem::Kind::Text)
            QCOMPARE(t->joined(), item.value);
        else if (item.kind == BillItem::Kind::Field)
            QCOMPARE(t->joined(), QString());
    }
}

void TestBillLayout::moneyFormat_data()
{
    // Each money text, without blanks added, ends where "00000000" at 8000 ends: 8960.
    QTest::addColumn<QString>("shown");
    QTest::addColumn<float>("x");
    // Five characters take 600 twips, so the text starts at 8960 - 600 = 8360.
    QTest::newRow("12.50") << u"12.50"_s << 8360.f;
    QTest::newRow("empty") << QString() << 8960.f;
    QTest::newRow("eight characters") << u"1,234.50"_s << 8000.f;
    // Nine characters need 1080 twips, more than the 960 of the column, so the text starts left of
    // 8000 and is not cut.
    QTest::newRow("longer, printed whole") << u"12,345.50"_s << 7880.f;
    QTest::newRow("much longer, printed whole") << u"123,456,789.00"_s << 7280.f;
    QTest::newRow("text as typed") << u"abc"_s << 8600.f;
    // The blanks count as characters: six of them in all, 8960 - 720 = 8240.
    QTest::newRow("blanks as typed") << u" 1.00 "_s << 8240.f;
}

void TestBillLayout::moneyFormat()
{
    QFETCH(QString, shown);
    QFETCH(float, x);
    Fields f = account();
    const QStringList fields{u"BTRM"_s, u"Bil_semasa"_s, u"lain_lain"_s, u"Tunggakan"_s,
                             u"Jumlah_perlu_bayar"_s};
    for (const QString& field : fields)
        f[field] = shown;
    // The second offset shows that the common end moves along with the start.
    for (int kiri : {0, 250}) {
        const auto doc = printBill(f, kiri, 0);
        int money = 0;
        for (qsizetype i = 0; i < billLayout().size(); ++i) {
            if (!billLayout()[i].money)
                continue;
            ++money;
            const auto& t = doc.texts[i];
            QCOMPARE(t.texts, QStringList{shown});
            QCOMPARE(t.x, x + float(kiri));
            QCOMPARE(t.y, float(billLayout()[i].row));
        }
        // Five fields, one of them printed twice. The count also keeps the loop from passing
        // without having met a money item.
        QCOMPARE(money, 6);
        // Plain items pass unchanged, at their column.
        QCOMPARE(textAt(doc, float(kiri + 5450), 3700)->joined(), u"35"_s);
        QCOMPARE(textAt(doc, float(kiri + 1355), 2020)->joined(), u"01/11/2026"_s);
    }
}

void TestBillLayout::longTextsEndAtTheirColumn_data()
{
    // At 120 twips a character: the name has 11200 - 1355 = 9845 twips to the right edge of a
    // portrait page (82 characters), 14645 on a landscape one; usage 6850 - 5450 = 1400 (11).
    QTest::addColumn<Fields>("changed");
    QTest::addColumn<int>("orientation");
    // Counted from 0 in print order: 11 is the current reading, 12 the usage, 13 the unit price.
    QTest::addColumn<int>("item");
    QTest::addColumn<QStringList>("printed");
    // 27 characters with the closing blank, so four repeats make 108: too long for the 82 of a
    // portrait page, but within the 122 that 14645 twips hold in landscape.
    const QString siti = u"Siti Nur'Aini Binti Hassan "_s;
    const QString pasar = u"Pasar Besar Tembulor "_s;
    // The ellipsis takes one of the 82 places. The 81 left are exactly three repeats, and the
    // blank at their end is dropped before the ellipsis.
    QTest::newRow("name, at the right edge") << Fields{{u"Nama"_s, siti.repeated(4)}} << 1 << 0
                                              << QStringList{siti.repeated(3).trimmed() + u"\u2026"_s};
    QTest::newRow("name, landscape: whole") << Fields{{u"Nama"_s, siti.repeated(4)}} << 2 << 0
                                            << QStringList{siti.repeated(4)};
    // "No." and "12, " use 7 of the 82 places and stay whole. Of the 75 left, 63 go to three
    // repeats of 21, 11 to "Pasar Besar" and one to the ellipsis.
    QTest::newRow("stall block, the third text")
        << Fields{{u"Gerai"_s, pasar.repeated(5)}} << 1 << 1
        << QStringList{u"No."_s, u"12, "_s, pasar.repeated(3) + u"Pasar Besar\u2026"_s};
    // From 3600 to the usage at 5450 are 1850 twips, room for 15 characters: 14 digits and the
    // ellipsis.
    QTest::newRow("reading, before the usage")
        << Fields{{u"Bacaan_semasa"_s, u"123456789012345678"_s}} << 1 << 11
        << QStringList{u"12345678901234\u2026"_s};
    QTest::newRow("usage, before the unit price")
        << Fields{{u"kegunaan"_s, u"1234567890123"_s}} << 1 << 12 << QStringList{u"1234567890\u2026"_s};
    // Eleven characters take 1320 of the 1400 twips, so nothing is cut; the row above has thirteen
    // and keeps ten.
    QTest::newRow("usage that just fits") << Fields{{u"kegunaan"_s, u"12345678901"_s}} << 1 << 12
                                          << QStringList{u"12345678901"_s};
    // The amount "28.00" begins at 8360.
    QTest::newRow("unit price, before the amount")
        << Fields{{u"harga"_s, u"0.123456789012345"_s}} << 1 << 13 << QStringList{u"0.123456789\u2026"_s};
    // A long amount begins left of its column: 8960 - 13 * 120 = 7400.
    QTest::newRow("date, before a long amount")
        << Fields{{u"BTT"_s, u"01/11/2026 "_s.repeated(6)}, {u"BTRM"_s, u"12,345,678.00"_s}} << 1 << 4
        << QStringList{u"01/11/2026 01/11/2026 01/11/2026 01/11/2026 01/11\u2026"_s};
}

void TestBillLayout::longTextsEndAtTheirColumn()
{
    QFETCH(Fields, changed);
    QFETCH(int, orientation);
    QFETCH(int, item);
    QFETCH(QStringList, printed);
    Fields f = account();
    f.insert(changed);
    // The same page with the short texts, as the measure of where the items belong.
    const auto whole = printBill(account(), 0, 0, orientation);
    const auto doc = printBill(f, 0, 0, orientation);
    QCOMPARE(doc.texts.size(), 19);
    QCOMPARE(doc.texts[item].texts, printed);
    QCOMPARE(doc.texts[item].x, whole.texts[item].x);
    // Every other item as it is for the account with short texts, money items where their
    // own length puts them.
    for (qsizetype i = 0; i < 19; ++i) {
        if (i == item)
            continue;
        const QByteArray at = "item " + QByteArray::number(i + 1);
        QVERIFY2(doc.texts[i].y == whole.texts[i].y, at);
        if (billLayout()[i].money) {
            // The start may differ from the short account, as in the row with a long BTRM, so the
            // end is checked: start plus width must be 8960.
            QVERIFY2(doc.texts[i].x + 120 * float(doc.texts[i].joined().size()) == 8960, at);
        } else {
            QVERIFY2(doc.texts[i].x == whole.texts[i].x, at);
            // Compared with the texts of the changed fields, to show that cutting one item leaves
            // its neighbours whole.
            QVERIFY2(doc.texts[i].texts == billItemTexts(billLayout()[i], lookup(f)), at);
        }
    }
}

void TestBillLayout::landscapeBill()
{
    const auto doc = printBill(account(), 0, 0, 2);
    QCOMPARE(doc.pages, 1);
    // One entry in the list: the orientation is set for the document's single page.
    QCOMPARE(doc.orientations, QList<int>{2});
    for (const auto& t : doc.texts)
        QCOMPARE(t.orientation, 2);
}

void TestBillLayout::guideLines_data()
{
    QTest::addColumn<int>("kiri");
    QTest::addColumn<int>("atas");
    QTest::newRow("offsets 0, 0") << 0 << 0;
    QTest::newRow("offsets 200, 100") << 200 << 100;
    QTest::newRow("offsets -300, -40") << -300 << -40;
}

void TestBillLayout::guideLines()
{
    QFETCH(int, kiri);
    QFETCH(int, atas);
    RecordingSurface surface;
    const PrintResult result = printTestPage(surface, kiri, atas, 1);
    QCOMPARE(result.outcome, PrintResult::Outcome::Printed);
    QCOMPARE(surface.documents.size(), 1);
    const auto& doc = surface.documents[0];
    QCOMPARE(doc.pages, 1);
    QCOMPARE(doc.orientations, QList<int>{1});
    QVERIFY(doc.texts.isEmpty());
    // The lines are measured from a scale that begins at 0, 0, so the offsets are in the
    // coordinates and not in the scale.
    QCOMPARE(surface.scaleLeft, 0.0f);
    QCOMPARE(surface.scaleTop, 0.0f);
    // Start and end points, in drawing order.
    const QList<QList<float>> expected{
        {1355, 0, 1355, 6600},
        {1355, 0, 5855, 0},
        {1355, 1800, 5855, 1800},
        {1355, 2950, 5855, 2950},
        {1355, 4700, 5855, 4700},
    };
    QCOMPARE(doc.lines.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const auto& l = doc.lines[i];
        const auto& e = expected[i];
        // The offsets are taken off again so that one table serves every row, and the extents dx
        // and dy become end points: with kiri -300 the top line runs from 1055 to 5555, which
        // gives 1355 and 5855.
        const QList<float> got{l.x - kiri, l.y - atas, l.x + l.dx - kiri, l.y + l.dy - atas};
        QCOMPARE(got, e);
        QCOMPARE(l.page, 1);
    }
}

void TestBillLayout::guideLinesInLandscape()
{
    RecordingSurface surface;
    printTestPage(surface, 0, 0, 2);
    QCOMPARE(surface.documents.value(0).orientations, QList<int>{2});
    QCOMPARE(surface.documents.value(0).lines.size(), 5);
}

void TestBillLayout::recordingJobOutlivesTheWindowsSurface()
{
    RecordingSurface record;
    {
        // The job is destroyed at the end of this block, before anything is read. What it printed
        // must therefore be held by `record` itself, together with the name the job was given.
        auto job = record.job(u"ujian"_s);
        printTestPage(*job, 0, 0, 1);
    }
    QCOMPARE(record.jobs, QStringList{u"ujian"_s});
    QCOMPARE(record.documents.size(), 1);
    QCOMPARE(record.documents[0].lines.size(), 5);
}

// No window system is needed, since the recording surface measures text by a fixed width and not
// by a font.
QTEST_GUILESS_MAIN(TestBillLayout)
#include "test_bill_layout.moc"
