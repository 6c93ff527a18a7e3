// The offsets of the bill form from the distances, in millimetres, by which the test page
// missed its place on a form: 56.7 twips to the millimetre, whole twips, within the bounds.
#include "printing/alignment.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using namespace kelumbar::printing;

// Follows a correction through its three steps: the typed text to tenths of a millimetre, tenths
// to twips, and twips taken off the old offsets. Each step has its own table, so a failing row
// shows which one went wrong.
class TestAlignment : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void millimetresAsTyped_data()
    {
        QTest::addColumn<QString>("typed");
        // A row for "-0.1" would need another marker, as its proper value is -1 too.
        QTest::addColumn<int>("tenths"); // -1 for no value
        QTest::newRow("whole") << u"2"_s << 20;
        QTest::newRow("one decimal") << u"1.5"_s << 15;
        QTest::newRow("negative") << u"-3.2"_s << -32;
        QTest::newRow("plus sign") << u"+0.5"_s << 5;
        QTest::newRow("point first") << u".5"_s << 5;
        QTest::newRow("minus point first") << u"-.5"_s << -5;
        QTest::newRow("point at the end") << u"4."_s << 40;
        QTest::newRow("blanks around") << u"  7.0 "_s << 70;
        // A box left empty is a valid 0, unlike a lone sign or point, which has no value.
        QTest::newRow("empty is no move") << QString() << 0;
        QTest::newRow("blanks only") << u"   "_s << 0;
        // Refused, not rounded to a tenth.
        QTest::newRow("two decimals") << u"1.25"_s << -1;
        QTest::newRow("comma as the point") << u"1,5"_s << -1;
        QTest::newRow("letters") << u"dua"_s << -1;
        QTest::newRow("unit typed") << u"2mm"_s << -1;
        QTest::newRow("point alone") << u"."_s << -1;
        QTest::newRow("minus alone") << u"-"_s << -1;
        QTest::newRow("blank inside") << u"1 .5"_s << -1;
        QTest::newRow("too long") << u"12345"_s << -1;
    }
    void millimetresAsTyped()
    {
        QFETCH(QString, typed);
        QFETCH(int, tenths);
        const auto read = readTenthsOfMm(typed);
        QCOMPARE(read.has_value(), tenths != -1);
        // An optional without a value must not be dereferenced; the comparison above has already
        // judged that case.
        if (read)
            QCOMPARE(*read, tenths);
    }

    void twipsOfMillimetres_data()
    {
        QTest::addColumn<int>("tenths");
        QTest::addColumn<int>("twips");
        QTest::newRow("0") << 0 << 0;
        // One tenth is 5.67 twips, so 10 tenths are 56.7 and round to 57.
        QTest::newRow("1 mm") << 10 << 57;        // 56.7
        QTest::newRow("0.1 mm") << 1 << 6;        // 5.67
        QTest::newRow("0.5 mm") << 5 << 28;       // 28.35
        QTest::newRow("1.5 mm") << 15 << 85;      // 85.05
        QTest::newRow("10 mm") << 100 << 567;
        QTest::newRow("2.5 mm") << 25 << 142;     // 141.75
        QTest::newRow("half rounds up") << 50 << 284;   // 283.5
        // Rounding by adding a half and taking the floor would give -283 here.
        QTest::newRow("half rounds away from 0") << -50 << -284;
        QTest::newRow("-1 mm") << -10 << -57;
        QTest::newRow("-0.3 mm") << -3 << -17;    // -17.01
        // Larger than any offset allowed: the conversion has no bounds of its own, realigned()
        // applies them.
        QTest::newRow("176.4 mm") << 1764 << 10002; // 10001.88
    }
    void twipsOfMillimetres()
    {
        QFETCH(int, tenths);
        QFETCH(int, twips);
        QCOMPARE(twipsOfTenths(tenths), twips);
    }

    // Guide lines printed right and below their place: the offsets come down by as much.
    void newOffsets_data()
    {
        QTest::addColumn<int>("kiri");
        QTest::addColumn<int>("atas");
        QTest::addColumn<int>("right");
        QTest::addColumn<int>("down");
        // The marker lies outside the bounds of 9999 either way, so it cannot be mistaken for an
        // offset.
        QTest::addColumn<int>("newKiri"); // 99999 for no value
        QTest::addColumn<int>("newAtas");
        // 20 tenths are 113 twips and 15 are 85, hence 200 - 113 = 87 and 100 - 85 = 15.
        QTest::newRow("right and below") << 200 << 100 << 20 << 15 << 87 << 15;
        QTest::newRow("left and above") << 0 << 0 << -10 << -5 << 57 << 28;
        QTest::newRow("no move") << 120 << -40 << 0 << 0 << 120 << -40;
        QTest::newRow("only down") << 0 << 300 << 0 << 53 << 0 << -1; // 300.51 twips round to 301
        // 9942 + 57 is exactly 9999 and still allowed; the next row, one twip more, gives no
        // value.
        QTest::newRow("to the upper bound") << 9942 << 0 << -10 << 0 << 9999 << 0;
        QTest::newRow("past the upper bound") << 9943 << 0 << -10 << 0 << 99999 << 0;
        QTest::newRow("to the lower bound") << -9942 << 0 << 10 << 0 << -9999 << 0;
        // -9999 - 6 is out of bounds, and one bad offset voids the pair although kiri could stay
        // 0.
        QTest::newRow("atas past the lower bound") << 0 << -9999 << 0 << 1 << 99999 << 0;
        QTest::newRow("a long way") << 0 << 0 << 9999 << 0 << 99999 << 0;
    }
    void newOffsets()
    {
        QFETCH(int, kiri);
        QFETCH(int, atas);
        QFETCH(int, right);
        QFETCH(int, down);
        QFETCH(int, newKiri);
        QFETCH(int, newAtas);
        const auto moved = realigned({kiri, atas}, right, down);
        QCOMPARE(moved.has_value(), newKiri != 99999);
        if (moved)
            QCOMPARE(*moved, (Offsets{newKiri, newAtas}));
    }
};

QTEST_MAIN(TestAlignment)
#include "test_alignment.moc"
