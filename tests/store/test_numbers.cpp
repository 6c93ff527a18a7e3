#include "store/figures/numbers.h"

#include <QtTest>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;
using namespace kelumbar::numbers;

class TestNumbers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Commas are accepted only between full groups of three before the point: 1,234.50 reads as
    // 1234.5, while 12,34 and 1.234,5 are refused. In the refused rows 0.0 merely fills the
    // column, since reading() looks at the value only when isNumber is true.
    void reading_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isNumber");
        QTest::addColumn<double>("value");
        QTest::newRow("whole") << u"154"_s << true << 154.0;
        QTest::newRow("money") << u"1,234.50"_s << true << 1234.5;
        QTest::newRow("millions") << u"-12,345,678.9"_s << true << -12345678.9;
        QTest::newRow("no separator") << u"1200.00"_s << true << 1200.0;
        QTest::newRow("leading point") << u".5"_s << true << 0.5;
        QTest::newRow("trailing point") << u"5."_s << true << 5.0;
        QTest::newRow("blanks around") << u" 19.38 "_s << true << 19.38;
        QTest::newRow("zero") << u"0"_s << true << 0.0;
        QTest::newRow("empty") << u""_s << false << 0.0;
        QTest::newRow("blank") << u" "_s << false << 0.0;
        QTest::newRow("letters") << u"abc"_s << false << 0.0;
        QTest::newRow("two points") << u"1.2.3"_s << false << 0.0;
        QTest::newRow("two minus") << u"--5"_s << false << 0.0;
        QTest::newRow("bad groups") << u"1,2,3.4.5"_s << false << 0.0;
        QTest::newRow("short group") << u"12,34"_s << false << 0.0;
        QTest::newRow("lone separator") << u","_s << false << 0.0;
        QTest::newRow("separator in fraction") << u"1.234,5"_s << false << 0.0;
        QTest::newRow("exponent") << u"1e400"_s << false << 0.0;
        // An exponent is refused for its form, not its size: 1e2 would fit easily.
        QTest::newRow("small exponent") << u"1e2"_s << false << 0.0;
        QTest::newRow("nan") << u"NaN"_s << false << 0.0;
        QTest::newRow("inf") << u"inf"_s << false << 0.0;
        QTest::newRow("plus") << u"+5"_s << false << 0.0;
        QTest::newRow("minus only") << u"-"_s << false << 0.0;
        QTest::newRow("point only") << u"."_s << false << 0.0;
        QTest::newRow("inner blank") << u"1 000"_s << false << 0.0;
        // Unicode counts these as decimal digits and QChar::isDigit() accepts them, so refusing
        // them takes a test for ASCII 0 to 9.
        QTest::newRow("arabic digits") << u"\u0661\u0662\u0663"_s << false << 0.0;
        QTest::newRow("fullwidth digits") << u"\uff11\uff12"_s << false << 0.0;
        // Well formed, but beyond the largest double (about 1.8e308), so the result is no value
        // rather than infinity.
        QTest::newRow("too large") << QString(400, u'9') << false << 0.0;
    }
    void reading()
    {
        QFETCH(QString, text);
        QFETCH(bool, isNumber);
        QFETCH(double, value);
        const auto d = readDouble(text);
        QCOMPARE(d.has_value(), isNumber);
        // One flag serves both readers, so the rows must stay where they agree; the accepted
        // values all lie well within the range of a float.
        QCOMPARE(readSingle(text).has_value(), isNumber);
        // A mismatch in has_value() has already ended the test above, so the optional holds a
        // value here. QCOMPARE allows doubles a small relative difference.
        if (isNumber)
            QCOMPARE(*d, value);
    }

    // readDouble() gives no value both for an overflow and for text that is no number;
    // tooLargeForDouble() is true only for the overflow.
    void tooLarge_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("tooLarge");
        QTest::newRow("400 digits") << QString(400, u'9') << true;
        QTest::newRow("negative, 400 digits") << u"-"_s + QString(400, u'9') << true;
        // This is 2e308 in plain digits, just over the limit of about 1.8e308; the next row,
        // 1e308, has as many digits and still fits.
        QTest::newRow("just past the largest double") << u"2"_s + QString(308, u'0') << true;
        QTest::newRow("largest range") << u"1"_s + QString(308, u'0') << false;
        // Underflow does not count as too large: this is 1e-401, below the smallest double.
        QTest::newRow("far too small") << u"0."_s + QString(400, u'0') + u"1"_s << false;
        QTest::newRow("ordinary") << u"1,234.50"_s << false;
        QTest::newRow("letters") << u"abc"_s << false;
        QTest::newRow("exponent") << u"1e400"_s << false;
    }
    void tooLarge()
    {
        QFETCH(QString, text);
        QFETCH(bool, tooLarge);
        QCOMPARE(tooLargeForDouble(text), tooLarge);
    }

    // A sum beyond the range of a double is shown, never a reason to stop.
    void noFiniteNumberIsWrittenAsDash()
    {
        const double inf = std::numeric_limits<double>::infinity();
        QCOMPARE(money(inf), u"-"_s);
        QCOMPARE(money(-inf), u"-"_s);
        QCOMPARE(money(std::nan("")), u"-"_s);
        // Both terms are finite, but their sum overflows to infinity before money() is called.
        QCOMPARE(money(1e308 + 1e308), u"-"_s);
        QCOMPARE(writeDouble(inf), u"-"_s);
        QCOMPARE(writeSingle(std::numeric_limits<float>::infinity()), u"-"_s);
        // 1.5e308 is 150 followed by 306 zeros, so the first group has three digits. Only the
        // start is compared, as the full text runs to hundreds of characters.
        QCOMPARE(money(1.5e308).left(4), u"150,"_s);
    }

    void longTextIsNoNumber()
    {
        QVERIFY(!readDouble(QString(10000, u'x')));
        // Unlike the row of x, these are all valid digits; it is the overflow that leaves no
        // value, and moneyOrSame() then returns the text unchanged.
        QVERIFY(!readDouble(QString(10000, u'1')));
        QCOMPARE(moneyOrSame(QString(10000, u'1')), QString(10000, u'1'));
    }

    void singleIsRoundedFromTheText()
    {
        // Straight from the decimal text to single, no detour through double.
        QCOMPARE(*readSingle(u"0.1"_s), 0.1f);
        // 2^24 + 1 is the first positive whole number a float cannot hold. It lies halfway between
        // 16777216 and 16777218, and the tie goes to the even significand.
        QCOMPARE(*readSingle(u"16777217"_s), 16777216.0f);
    }

    void writing_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("doubleText");
        QTest::addColumn<QString>("singleText");
        QTest::newRow("whole") << 34.0 << u"34"_s << u"34"_s;
        QTest::newRow("cents") << 19.38 << u"19.38"_s << u"19.38"_s;
        QTest::newRow("negative") << -2.5 << u"-2.5"_s << u"-2.5"_s;
        QTest::newRow("binary noise") << 0.1 * 3 << u"0.3"_s << u"0.3"_s;
        QTest::newRow("usage times price") << 34 * 0.57 << u"19.38"_s << u"19.38"_s;
        QTest::newRow("big total") << 123456.78 << u"123456.78"_s << u"123456.8"_s;
        QTest::newRow("large") << 1.5e20 << u"150000000000000000000"_s
                               << u"150000000000000000000"_s;
        QTest::newRow("tiny") << 0.000125 << u"0.000125"_s << u"0.000125"_s;
        QTest::newRow("zero") << 0.0 << u"0"_s << u"0"_s;
        QTest::newRow("negative zero") << -0.0 << u"0"_s << u"0"_s;
    }
    void writing()
    {
        QFETCH(double, value);
        QFETCH(QString, doubleText);
        QFETCH(QString, singleText);
        QCOMPARE(writeDouble(value), doubleText);
        QCOMPARE(writeSingle(float(value)), singleText);
    }

    void moneyFormat_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("money");
        QTest::newRow("whole") << u"34"_s << u"34.00"_s;
        QTest::newRow("thousand") << u"1000"_s << u"1,000.00"_s;
        QTest::newRow("already formatted") << u"1,234.50"_s << u"1,234.50"_s;
        QTest::newRow("million") << u"1234567.891"_s << u"1,234,567.89"_s;
        // Halves round away from zero, so 2.675 gives 2.68 and -0.005 gives -0.01.
        QTest::newRow("half up") << u"2.675"_s << u"2.68"_s;
        QTest::newRow("half down stays") << u"2.674999"_s << u"2.67"_s;
        QTest::newRow("negative half") << u"-0.005"_s << u"-0.01"_s;
        // The carry adds a fourth whole digit, so commas can be placed only after rounding.
        QTest::newRow("carry") << u"999.995"_s << u"1,000.00"_s;
        QTest::newRow("negative") << u"-20"_s << u"-20.00"_s;
        // The sign depends on the rounded result: nothing is left of -0.001 after two decimals, so
        // no minus remains.
        QTest::newRow("negative rounds to zero") << u"-0.001"_s << u"0.00"_s;
        QTest::newRow("leading zeros") << u"007.5"_s << u"7.50"_s;
        QTest::newRow("fraction only") << u".5"_s << u"0.50"_s;
        QTest::newRow("zero") << u"0"_s << u"0.00"_s;
        QTest::newRow("blanks") << u" 12.5"_s << u"12.50"_s;
    }
    void moneyFormat()
    {
        QFETCH(QString, text);
        QFETCH(QString, money);
        QCOMPARE(moneyOrSame(text), money);
        // The fetched variable hides the function of the same name, hence the full qualification.
        // The overload for text returns an optional, which can be dereferenced because every row
        // is a number.
        QCOMPARE(*kelumbar::numbers::money(QStringView(text)), money);
    }

    void moneyOfANumberUsesItsShownDigits()
    {
        // 2.675 is 2.67499999... in binary; the text it writes as is 2.675.
        QCOMPARE(money(2.675), u"2.68"_s);
        QCOMPARE(money(123456.78), u"123,456.78"_s);
        QCOMPARE(money(10.5 + 2), u"12.50"_s);
    }

    void moneyLeavesNoNumberAsItIs_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("letters") << u"abc"_s;
        QTest::newRow("x") << u"x"_s;
        QTest::newRow("two points") << u"1.2.3"_s;
    }
    void moneyLeavesNoNumberAsItIs()
    {
        QFETCH(QString, text);
        QCOMPARE(moneyOrSame(text), text);
        // The empty optional tells a caller that the text was no number, which the unchanged text
        // from moneyOrSame() does not.
        QVERIFY(!kelumbar::numbers::money(QStringView(text)));
    }

    // Text is padded on the left to eight characters, so 12.50 gets three blanks. Longer text is
    // neither cut nor rounded: 12,345.678 keeps all ten characters.
    void billField_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("printed");
        QTest::newRow("short") << u"12.50"_s << u"   12.50"_s;
        QTest::newRow("empty") << QString() << u"        "_s;
        QTest::newRow("eight") << u"1,234.50"_s << u"1,234.50"_s;
        QTest::newRow("longer") << u"12,345.678"_s << u"12,345.678"_s;
    }
    void billField()
    {
        QFETCH(QString, text);
        QFETCH(QString, printed);
        // Unqualified, the name would find this slot instead of the function.
        QCOMPARE(kelumbar::numbers::billField(text), printed);
    }
};

// No application object is created, so a test added here cannot rely on an event loop.
QTEST_APPLESS_MAIN(TestNumbers)
#include "test_numbers.moc"
