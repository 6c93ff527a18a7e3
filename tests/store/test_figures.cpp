#include "store/figures/figures.h"
#include "store/figures/money.h"
#include "store/schema/schema.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using kelumbar::money::Sen;
using kelumbar::money::Why;
using kelumbar::store::Account;
namespace money = kelumbar::money;
namespace figures = kelumbar::store::figures;

// Table columns of these types are handled through Qt's metatype system. The macro specialises a
// Qt template, so it has to stand at global scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(kelumbar::money::Why)
Q_DECLARE_METATYPE(kelumbar::store::Account)

namespace {

// An account from "field=text" pairs over one whose figures are all 0.00.
Account make(const QStringList& pairs)
{
    // Fields that no pair names keep their blank text, so a test lists just the figures it depends
    // on.
    Account a = Account::blank();
    for (const QString& p : pairs) {
        // The split is at the first '=', so a value may itself contain one. A pair without '='
        // gives -1, and then both the name and the value would be the whole string.
        const auto i = p.indexOf(u'=');
        a.set(p.left(i), p.mid(i + 1));
    }
    return a;
}

// An account as a reading finds it: readings, price, total payable.
Account before(const QString& previous, const QString& current, const QString& price,
               const QString& total)
{
    // Arrears and other charges start at non-zero values that differ from what a reading must
    // leave. With 0.00 here, a step that forgot to clear lain_lain would still pass.
    return make({u"Bacaan_dahulu="_s + previous, u"Bacaan_semasa="_s + current, u"harga="_s + price,
                 u"Jumlah_perlu_bayar="_s + total, u"Tunggakan=9.00"_s, u"lain_lain=4.00"_s,
                 u"Tarikh_bacaan_dahulu=01/10/2026"_s, u"Tarikh_bacaan_semasa=01/11/2026"_s});
}

// Joins the texts in the order asked for, so one comparison covers several figures and a failure
// shows them side by side. The fields must be null-terminated literals, because the view finds its
// length from the terminator.
QString figuresOf(const Account& a, std::initializer_list<const char16_t*> fields)
{
    QStringList out;
    for (const auto* f : fields)
        out << a.value(QStringView(f));
    return out.join(u' ');
}

// The lowest qint64 cannot be mistaken for an expected amount, whereas 0 and negative counts are
// real results in the table.
constexpr qint64 kNone = std::numeric_limits<qint64>::min();

} // namespace

class TestFigures : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Stored texts read once, rounded to the sen as the money format rounds them.
    void stored_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("sen"); // kNone: no amount
        QTest::addColumn<Why>("why");
        QTest::newRow("money format") << u"1,000.00"_s << qint64(100000) << Why::NotANumber;
        QTest::newRow("plain") << u"19.38"_s << qint64(1938) << Why::NotANumber;
        QTest::newRow("whole") << u" 3 "_s << qint64(300) << Why::NotANumber;
        QTest::newRow("third decimal rounds up") << u"19.375"_s << qint64(1938) << Why::NotANumber;
        QTest::newRow("away from zero") << u"-19.375"_s << qint64(-1938) << Why::NotANumber;
        QTest::newRow("below half a sen") << u"-0.004"_s << qint64(0) << Why::NotANumber;
        QTest::newRow("fourteen digits")
            << u"12,345,678,901,234.56"_s << qint64(1234567890123456) << Why::NotANumber;
        QTest::newRow("no number") << u"abc"_s << kNone << Why::NotANumber;
        QTest::newRow("empty") << u""_s << kNone << Why::NotANumber;
        QTest::newRow("bad grouping") << u"1,2"_s << kNone << Why::NotANumber;
        QTest::newRow("sixteen digits") << u"1"_s + QString(15, u'0') << kNone << Why::TooLarge;
        QTest::newRow("blanks, sign and groups")
            << u" \t-1,234.5 "_s << qint64(-123450) << Why::NotANumber;
        QTest::newRow("point first") << u".5"_s << qint64(50) << Why::NotANumber;
        QTest::newRow("point last") << u"5."_s << qint64(500) << Why::NotANumber;
        QTest::newRow("a group of four") << u"1,2345"_s << kNone << Why::NotANumber;
        QTest::newRow("a comma after the point") << u"1.2,3"_s << kNone << Why::NotANumber;
        QTest::newRow("two points") << u"1.2.3"_s << kNone << Why::NotANumber;
        QTest::newRow("leading zeros")
            << u"000000000000000012.345"_s << qint64(1235) << Why::NotANumber;
        QTest::newRow("not ASCII") << u"١٢٣"_s << kNone << Why::NotANumber;
    }
    void stored()
    {
        QFETCH(QString, text);
        QFETCH(qint64, sen);
        QFETCH(Why, why);
        const auto r = money::stored(text);
        QCOMPARE(bool(r), sen != kNone);
        if (r)
            QCOMPARE(r->count(), sen);
        else
            QCOMPARE(r.why, why);
        // The bytes as SQLite holds them read the same.
        const auto b = money::stored(QByteArrayView(text.toUtf8()));
        QCOMPARE(b.sen, r.sen);
    }

    // What the clerk types: two decimals at most, twelve digits before the point at most.
    void typed_data()
    {
        QTest::addColumn<QString>("text");
        // Here -1 marks a refusal, so no row can expect the amount -0.01, whose count is also -1.
        QTest::addColumn<qint64>("sen");
        QTest::addColumn<Why>("why");
        QTest::newRow("two decimals") << u"50.55"_s << qint64(5055) << Why::NotANumber;
        // What counts is the value, not the number of characters: the last zero adds nothing, so
        // this is still two decimals.
        QTest::newRow("trailing zero") << u"50.500"_s << qint64(5050) << Why::NotANumber;
        QTest::newRow("three decimals") << u"50.555"_s << qint64(-1) << Why::Decimals;
        // Typed text is refused where stored text would be rounded; otherwise the clerk's 0.005
        // would silently become 0.01.
        QTest::newRow("half a sen") << u"0.005"_s << qint64(-1) << Why::Decimals;
        // The largest amount that can be typed: twelve nines and two decimals. The separators do
        // not count as digits.
        QTest::newRow("twelve digits")
            << u"999,999,999,999.99"_s << qint64(99999999999999) << Why::NotANumber;
        QTest::newRow("thirteen digits") << u"1234567890123"_s << qint64(-1) << Why::TooLarge;
        QTest::newRow("leading zeros do not count")
            << u"0000000000000012.50"_s << qint64(1250) << Why::NotANumber;
        QTest::newRow("negative") << u"-5"_s << qint64(-500) << Why::NotANumber;
        QTest::newRow("letters") << u"5a"_s << qint64(-1) << Why::NotANumber;
    }
    void typed()
    {
        QFETCH(QString, text);
        QFETCH(qint64, sen);
        QFETCH(Why, why);
        const auto r = money::typed(text);
        QCOMPARE(bool(r), sen != -1);
        if (r)
            QCOMPARE(r->count(), sen);
        else
            QCOMPARE(r.why, why);
    }

    void written()
    {
        QCOMPARE(money::text(Sen::of(0)), u"0.00"_s);
        // The whole part of -1 sen is 0, which has no sign of its own, so the minus must be taken
        // from the count and not from the result of dividing by 100.
        QCOMPARE(money::text(Sen::of(-1)), u"-0.01"_s);
        QCOMPARE(money::text(Sen::of(123456789)), u"1,234,567.89"_s);
        QCOMPARE(money::text(Sen::of(-100000)), u"-1,000.00"_s);
        // The plain form keeps the sign and both decimals but has no thousands separators.
        QCOMPARE(money::plain(Sen::of(-123450)), u"-1234.50"_s);
        // A sum that double precision gets 4 sen wrong is exact in sen.
        const auto sum =
            money::add(*money::stored(u"12,345,678,901,234.56"), *money::stored(u"11.40"));
        QCOMPARE(money::text(*sum), u"12,345,678,901,245.96"_s);
        // A sum past the limit comes back as no result, not as a wrapped or clamped amount, so
        // callers have to test it before use.
        QVERIFY(!money::add(Sen::of(money::kMaxSen), Sen::of(1)));
    }

    // quantity × price, rounded once to the sen.
    void times_data()
    {
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("charge");
        QTest::newRow("34 at 0.57") << u"34"_s << u"0.57"_s << u"19.38"_s;
        // In double arithmetic 3 × 0.1 gives 0.30000000000000004.
        QTest::newRow("no long fraction") << u"3"_s << u"0.1"_s << u"0.30"_s;
        QTest::newRow("half a sen up") << u"1"_s << u"5.125"_s << u"5.13"_s;
        QTest::newRow("half a sen away from zero") << u"-1"_s << u"5.125"_s << u"-5.13"_s;
        // Rounding in stages would fail here: 5.12499999 goes to 5.125 and then to 5.13. Rounding
        // once gives 5.12.
        QTest::newRow("just below half") << u"1"_s << u"5.12499999"_s << u"5.12"_s;
        // 33.5 × 0.57 is 19.095, again exactly half a sen, so it becomes 19.10.
        QTest::newRow("fractional usage") << u"33.5"_s << u"0.57"_s << u"19.10"_s;
        QTest::newRow("grouped usage") << u"1,034.00"_s << u"0.57"_s << u"589.38"_s;
    }
    void times()
    {
        QFETCH(QString, quantity);
        QFETCH(QString, price);
        QFETCH(QString, charge);
        // The factors keep all their decimals until the product is rounded. Rounding the price
        // first would turn 3 × 5.125 = 15.375 into 3 × 5.13 = 15.39 instead of 15.38. Both texts
        // must be numbers, since the results are dereferenced unchecked.
        const auto c = money::times(*money::exact(quantity), *money::exact(price));
        QVERIFY(c);
        QCOMPARE(money::text(*c), charge);
    }

    // A new reading: usage, charge with the minimum charge, bill and total payable, as shown.
    void reading_data()
    {
        QTest::addColumn<Account>("in");
        QTest::addColumn<QString>("reading");
        QTest::addColumn<QString>("kadar");
        QTest::addColumn<QString>("shown"); // kegunaan Bil_semasa Jumlah_perlu_bayar
        QTest::newRow("120 to 154 at 0.57") << before(u"0"_s, u"120"_s, u"0.57"_s, u"25.00"_s)
                                            << u"154"_s << u"3"_s << u"34.00 19.38 44.38"_s;
        QTest::newRow("exactly the minimum stays") << before(u"0"_s, u"0"_s, u"0.5"_s, u"0.00"_s)
                                                   << u"6"_s << u"3"_s << u"6.00 3.00 3.00"_s;
        QTest::newRow("2.99 takes the minimum") << before(u"0"_s, u"10"_s, u"2.99"_s, u"0.00"_s)
                                                << u"11"_s << u"5"_s << u"1.00 5.00 5.00"_s;
        // The minimum applies below the minimum set, not below a fixed 3: a stall using more
        // water never pays less.
        QTest::newRow("minimum 5: 7 units at 0.57 (3.99)")
            << before(u"0"_s, u"0"_s, u"0.57"_s, u"0.00"_s) << u"7"_s << u"5.00"_s
            << u"7.00 5.00 5.00"_s;
        QTest::newRow("minimum 5: 5 units at 0.57 (2.85)")
            << before(u"0"_s, u"0"_s, u"0.57"_s, u"0.00"_s) << u"5"_s << u"5.00"_s
            << u"5.00 5.00 5.00"_s;
        QTest::newRow("minimum 5: 9 units at 0.57 (5.13) stays")
            << before(u"0"_s, u"0"_s, u"0.57"_s, u"0.00"_s) << u"9"_s << u"5.00"_s
            << u"9.00 5.13 5.13"_s;
        QTest::newRow("minimum 2: a charge of 2.50 stays")
            << before(u"0"_s, u"0"_s, u"0.5"_s, u"0.00"_s) << u"5"_s << u"2"_s
            << u"5.00 2.50 2.50"_s;
        QTest::newRow("stored minimum 3.50") << before(u"0"_s, u"0"_s, u"1"_s, u"0.00"_s) << u"1"_s
                                             << u"3.50"_s << u"1.00 3.50 3.50"_s;
        QTest::newRow("1.1 at 3 is 3.30, no long fraction")
            << before(u"0"_s, u"0"_s, u"1.1"_s, u"0.00"_s) << u"3"_s << u"3"_s
            << u"3.00 3.30 3.30"_s;
        QTest::newRow("six-digit total keeps its cents")
            << before(u"0"_s, u"120"_s, u"0.57"_s, u"123,456.79"_s) << u"154"_s << u"3"_s
            << u"34.00 19.38 123,476.17"_s;
        QTest::newRow("thousands separators read back")
            << before(u"0"_s, u"1,000"_s, u"0.57"_s, u"1,000.00"_s) << u"1,034"_s << u"3"_s
            << u"34.00 19.38 1,019.38"_s;
        // Rounded once, and the total is the sum of the figures as shown.
        QTest::newRow("a credit adds up") << before(u"0"_s, u"0"_s, u"5.125"_s, u"-10.00"_s)
                                          << u"1"_s << u"3"_s << u"1.00 5.13 -4.87"_s;
        QTest::newRow("fourteen-digit total exact")
            << before(u"0"_s, u"0"_s, u"0.57"_s, u"12,345,678,901,234.56"_s) << u"20"_s << u"3"_s
            << u"20.00 11.40 12,345,678,901,245.96"_s;
    }
    void reading()
    {
        QFETCH(Account, in);
        QFETCH(QString, reading);
        QFETCH(QString, kadar);
        QFETCH(QString, shown);
        Account a = in;
        QVERIFY(!figures::reading(a, reading, u"15/12/2026"_s, kadar));
        QCOMPARE(figuresOf(a, {u"kegunaan", u"Bil_semasa", u"Jumlah_perlu_bayar"}), shown);
        // The old period closes: its total the arrears, other charges 0, the readings move on.
        QCOMPARE(a.value(u"Tunggakan"),
                 money::text(*money::stored(in.value(u"Jumlah_perlu_bayar"))));
        QCOMPARE(a.value(u"lain_lain"), u"0.00"_s);
        QCOMPARE(a.value(u"Bacaan_dahulu"), in.value(u"Bacaan_semasa"));
        QCOMPARE(a.value(u"Bacaan_semasa"), reading);
        QCOMPARE(a.value(u"Tarikh_bacaan_dahulu"), u"01/11/2026"_s);
        QCOMPARE(a.value(u"Tarikh_bacaan_semasa"), u"15/12/2026"_s);
    }

    // A reading below the one the account stands at gives no usage but in the ways it may: the
    // meter past its largest reading (its digits known), or the real reading below an estimate
    // and not below the real reading before it (a credit, without the minimum charge). Any
    // other is refused, on the reading's field, the account as it was.
    void readingBelowThePrevious_data()
    {
        QTest::addColumn<Account>("in");
        QTest::addColumn<QString>("reading");
        QTest::addColumn<bool>("rollover");
        QTest::addColumn<QString>("shown"); // kegunaan Bil_semasa; empty: refused
        const Account plain = before(u"2000"_s, u"2135"_s, u"0.50"_s, u"0.00"_s);
        Account fourDigits = before(u"9000"_s, u"9990"_s, u"0.50"_s, u"0.00"_s);
        fourDigits.digits = u"4"_s;
        Account estimated = before(u"1090"_s, u"1151"_s, u"0.50"_s, u"0.00"_s);
        estimated.anggaran = u"1090"_s;
        Account newMeter = before(u"2000"_s, u"100"_s, u"0.50"_s, u"0.00"_s);
        newMeter.meterLama = u"15"_s; // the old meter's usage, waiting
        QTest::newRow("2100 after 2135") << plain << u"2100"_s << false << QString();
        QTest::newRow("2100 after 2135, said to be a rollover without digits")
            << plain << u"2100"_s << true << QString();
        QTest::newRow("a decimal below") << plain << u"2134.99"_s << false << QString();
        QTest::newRow("equal is no usage") << plain << u"2135"_s << false << u"0.00 3.00"_s;
        QTest::newRow("a rollover of 4 digits") << fourDigits << u"5"_s << true << u"15.00 7.50"_s;
        QTest::newRow("4 digits, not said") << fourDigits << u"5"_s << false << QString();
        QTest::newRow("below the estimate: a credit")
            << estimated << u"1140"_s << false << u"-11.00 -5.50"_s;
        QTest::newRow("at the real reading before it")
            << estimated << u"1090"_s << false << u"-61.00 -30.50"_s;
        QTest::newRow("below the real reading before it")
            << estimated << u"1089"_s << false << QString();
        QTest::newRow("a new meter, above its first reading")
            << newMeter << u"130"_s << false << u"45.00 22.50"_s;
        QTest::newRow("a new meter, below its first reading")
            << newMeter << u"90"_s << false << QString();
    }
    void readingBelowThePrevious()
    {
        QFETCH(Account, in);
        QFETCH(QString, reading);
        QFETCH(bool, rollover);
        QFETCH(QString, shown);
        Account a = in;
        const auto r = figures::reading(a, reading, u"15/12/2026"_s, u"3"_s, {rollover});
        if (shown.isEmpty()) {
            QVERIFY(r);
            QCOMPARE(r->field, u"Bacaan_semasa"_s);
            QCOMPARE(a.values, in.values);
            return;
        }
        QVERIFY(!r);
        QCOMPARE(figuresOf(a, {u"kegunaan", u"Bil_semasa"}), shown);
    }

    // A date that is no date is never taken: not for a reading, nor for a payment; an empty one
    // is a date not known yet.
    void datesThatAreNoDates_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<bool>("taken");
        for (const QString& d : {u"31/02/2026"_s, u"29/02/2027"_s, u"00/01/2027"_s, u"32/12/2026"_s,
                                 u"12/13/2026"_s, u"01/12/26"_s, u"15/12/2026 pagi"_s, u"0"_s})
            QTest::newRow(qPrintable(d)) << d << false;
        for (const QString& d : {u"29/02/2028"_s, u"1/2/2027"_s, u" 31/12/2026 "_s, u""_s})
            QTest::newRow(qPrintable(u"taken: "_s + d)) << d << true;
    }
    void datesThatAreNoDates()
    {
        QFETCH(QString, date);
        QFETCH(bool, taken);
        const Account in = before(u"0"_s, u"120"_s, u"0.57"_s, u"25.00"_s);
        Account a = in;
        const auto r = figures::reading(a, u"154"_s, date, u"3"_s);
        QCOMPARE(!r, taken);
        if (!taken) {
            QCOMPARE(r->field, u"Tarikh_bacaan_semasa"_s);
            QCOMPARE(a.values, in.values);
        }
        Account b = in;
        const auto p = figures::payment(b, u"5.00"_s, date);
        QCOMPARE(!p, taken);
        if (!taken) {
            QCOMPARE(p->field, u"BTT"_s);
            QCOMPARE(b.values, in.values);
        } else {
            QCOMPARE(b.value(u"BTT"), date);
        }
    }

    // A block's new price waiting for the next reading is the price of that reading's charge.
    void waitingPrice()
    {
        // 123 - 100 = 23 units at 0.70 make 16.10; at the old 0.65 they would make 14.95. The
        // waiting price therefore has to replace harga before the charge is worked out.
        Account a = before(u"0"_s, u"100"_s, u"0.65"_s, u"0.00"_s);
        a.hargaBaru = u"0.70"_s;
        QVERIFY(!figures::reading(a, u"123"_s, u"15/12/2026"_s, u"3"_s));
        QCOMPARE(a.value(u"harga"), u"0.70"_s);
        QCOMPARE(a.value(u"Bil_semasa"), u"16.10"_s);
        // Once used, the waiting price is cleared, or the next reading would apply it again over
        // any price set in between.
        QVERIFY(a.hargaBaru.isEmpty());
    }

    // A text a step reads as a number but that is none: the step names it and changes nothing.
    void refusals_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<Account>("in");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kadar");
        QTest::addColumn<QString>("field");
        QTest::addColumn<Why>("why");
        const Account good = make({u"Bacaan_semasa=120"_s, u"harga=0.57"_s, u"kegunaan=34.00"_s,
                                   u"Bil_semasa=19.38"_s, u"Jumlah_perlu_bayar=25.00"_s});
        // Takes the account by value, so each row spoils its own copy and "good" stays intact for
        // the rows after it.
        auto with = [](Account a, const QString& f, const QString& t) {
            a.set(f, t);
            return a;
        };
        QTest::newRow("empty reading")
            << u"bacaan"_s << good << u""_s << u"3"_s << u"Bacaan_semasa"_s << Why::NotANumber;
        // The bad text is stored as the current reading but reported as the previous one, since
        // that is the part it plays once a new reading arrives.
        QTest::newRow("abc previous")
            << u"bacaan"_s << with(good, u"Bacaan_semasa"_s, u"abc"_s) << u"154"_s << u"3"_s
            << u"Bacaan_dahulu"_s << Why::NotANumber;
        QTest::newRow("1.2.3 price") << u"bacaan"_s << with(good, u"harga"_s, u"1.2.3"_s)
                                     << u"154"_s << u"3"_s << u"harga"_s << Why::NotANumber;
        QTest::newRow("--5 old total")
            << u"bacaan"_s << with(good, u"Jumlah_perlu_bayar"_s, u"--5"_s) << u"154"_s << u"3"_s
            << u"Jumlah_perlu_bayar"_s << Why::NotANumber;
        // The minimum is a parameter, not a field of the account, and its refusal is reported as
        // kadar_tetap.
        QTest::newRow("stored minimum no number")
            << u"bacaan"_s << good << u"154"_s << u""_s << u"kadar_tetap"_s << Why::NotANumber;
        QTest::newRow("reading of 19 digits") << u"bacaan"_s << good << QString(19, u'9') << u"3"_s
                                              << u"Bacaan_semasa"_s << Why::TooLarge;
        QTest::newRow("fixed bill abc")
            << u"bilTetap"_s << good << u"abc"_s << u"3"_s << u"Bil_semasa"_s << Why::NotANumber;
        QTest::newRow("fixed bill of three decimals")
            << u"bilTetap"_s << good << u"5.125"_s << u"3"_s << u"Bil_semasa"_s << Why::Decimals;
        // A fixed bill turns the old total into arrears, so it has to read that total even though
        // the clerk typed only the bill.
        QTest::newRow("fixed bill, old total no number")
            << u"bilTetap"_s << with(good, u"Jumlah_perlu_bayar"_s, u"x"_s) << u"10"_s << u"3"_s
            << u"Jumlah_perlu_bayar"_s << Why::NotANumber;
        QTest::newRow("fixed bill, other charges")
            << u"bilTetap"_s << with(good, u"lain_lain"_s, u"1,2"_s) << u"10"_s << u"3"_s
            << u"lain_lain"_s << Why::NotANumber;
        QTest::newRow("payment abc")
            << u"bayaran"_s << good << u"abc"_s << u"3"_s << u"JD"_s << Why::NotANumber;
        QTest::newRow("payment 50.555")
            << u"bayaran"_s << good << u"50.555"_s << u"3"_s << u"JD"_s << Why::Decimals;
        QTest::newRow("payment 0.005")
            << u"bayaran"_s << good << u"0.005"_s << u"3"_s << u"JD"_s << Why::Decimals;
        QTest::newRow("payment of 13 digits")
            << u"bayaran"_s << good << u"1234567890123"_s << u"3"_s << u"JD"_s << Why::TooLarge;
        QTest::newRow("payment, total no number")
            << u"bayaran"_s << with(good, u"Jumlah_perlu_bayar"_s, u"-"_s) << u"5"_s << u"3"_s
            << u"Jumlah_perlu_bayar"_s << Why::NotANumber;
        // The name reported has a capital K, unlike the field kegunaan set on the account. The
        // comparison is case-sensitive.
        QTest::newRow("price, usage no number")
            << u"harga"_s << with(good, u"kegunaan"_s, u"?"_s) << u"0.60"_s << u"3"_s
            << u"Kegunaan"_s << Why::NotANumber;
    }
    void refusals()
    {
        QFETCH(QString, step);
        QFETCH(Account, in);
        QFETCH(QString, typed);
        QFETCH(QString, kadar);
        QFETCH(QString, field);
        QFETCH(Why, why);
        Account a = in;
        figures::Outcome r;
        // The "harga" rows reach the last branch; so would any misspelt step name.
        if (step == u"bacaan")
            r = figures::reading(a, typed, u"15/12/2026"_s, kadar);
        else if (step == u"bilTetap")
            r = figures::fixedBill(a, typed);
        else if (step == u"bayaran")
            r = figures::payment(a, typed, u"15/12/2026"_s);
        else
            r = figures::price(a, typed, kadar);
        // Stops the test before the outcome is dereferenced, should a step accept a text it had to
        // refuse.
        QVERIFY(r);
        QCOMPARE(r->field, field);
        QCOMPARE(r->why, why);
        // All fields are compared, so a step must parse everything it needs before it writes
        // anything. A refusal halfway through would otherwise leave a half-changed account.
        QCOMPARE(a.values, in.values);
    }

    void fixedBill_data()
    {
        QTest::addColumn<QString>("bill");
        QTest::addColumn<QString>("total");
        QTest::newRow("25.00 + 10.00 + 5.00") << u"10.00"_s << u"40.00"_s;
        // 25.00 + 1.50 + 5.00 = 31.50: a small fixed bill is not raised to a minimum, and
        // fixedBill() takes no such argument.
        QTest::newRow("no minimum for a fixed bill") << u"1.50"_s << u"31.50"_s;
        QTest::newRow("zero is billed") << u"0"_s << u"30.00"_s;
    }
    void fixedBill()
    {
        QFETCH(QString, bill);
        QFETCH(QString, total);
        // The old arrears and bill of 3.00 must both disappear: the old total of 25.00 replaces
        // the arrears and the typed bill replaces the bill. Other charges stay and are added in,
        // whereas a reading clears them.
        Account a = make({u"Bil_semasa=3.00"_s, u"Tunggakan=3.00"_s, u"lain_lain=5.00"_s,
                          u"Jumlah_perlu_bayar=25.00"_s});
        QVERIFY(!figures::fixedBill(a, bill));
        QCOMPARE(figuresOf(a, {u"Tunggakan", u"Bil_semasa", u"lain_lain", u"Jumlah_perlu_bayar"}),
                 u"25.00 %1 5.00 %2"_s.arg(money::text(*money::typed(bill)), total));
    }

    void payment_data()
    {
        QTest::addColumn<QString>("payable");
        QTest::addColumn<QString>("paid");
        QTest::addColumn<QString>("balance");
        QTest::newRow("100 - 40") << u"100.00"_s << u"40"_s << u"60.00"_s;
        // Paying more than is due leaves a negative balance, which is kept as a credit and not cut
        // off at zero.
        QTest::newRow("30 - 50") << u"30.00"_s << u"50"_s << u"-20.00"_s;
        QTest::newRow("paid in full") << u"45.50"_s << u"45.50"_s << u"0.00"_s;
        QTest::newRow("large amounts keep their cents")
            << u"1,234,567.89"_s << u"0.01"_s << u"1,234,567.88"_s;
    }
    void payment()
    {
        QFETCH(QString, payable);
        QFETCH(QString, paid);
        QFETCH(QString, balance);
        // Bill, arrears and other charges always add up to 100.00 here while the total varies by
        // row, so the balance must come from the total and not from the parts.
        Account a = make({u"Bil_semasa=10.00"_s, u"Tunggakan=80.00"_s, u"lain_lain=10.00"_s,
                          u"Jumlah_perlu_bayar="_s + payable});
        Sen left;
        QVERIFY(!figures::payment(a, paid, u"22/12/2026"_s, &left));
        QCOMPARE(money::text(left), balance);
        // After a payment the whole balance stands as arrears and equals the total; the bill and
        // other charges drop to 0.00, or they would be counted twice.
        QCOMPARE(figuresOf(a, {u"Tunggakan", u"Jumlah_perlu_bayar", u"Bil_semasa", u"lain_lain",
                               u"JD", u"b"}),
                 u"%1 %1 0.00 0.00 0.00 0.00"_s.arg(balance));
        // The amount paid is stored in the money format: a typed 40 becomes 40.00.
        QCOMPARE(a.value(u"BTRM"), money::text(*money::typed(paid)));
        QCOMPARE(a.value(u"BTT"), u"22/12/2026"_s);
    }

    void price_data()
    {
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("bill");
        QTest::addColumn<QString>("oldBill");
        QTest::addColumn<QString>("total");
        // 34 × 0.60 = 20.40, and 12.00 + 20.40 + 5.00 = 37.40.
        QTest::newRow("0.57 to 0.60") << u"0.60"_s << u"20.40"_s << u"19.38"_s << u"37.40"_s;
        // 34 × 0.0588… is 2.00, so the minimum of 3.00 applies and the total is 12.00 + 3.00 +
        // 5.00. The price keeps all its decimals, as the field holds the typed text.
        QTest::newRow("charge 2.00 under a minimum of 3")
            << u"0.0588235294117647"_s << u"3.00"_s << u"19.38"_s << u"20.00"_s;
        // With a bill of 0.00 the new price creates no charge. The total stays at 36.38 and is not
        // added up afresh, which would give 17.00.
        QTest::newRow("no current bill: the price alone")
            << u"0.60"_s << u"0.00"_s << u"0.00"_s << u"36.38"_s;
    }
    void price()
    {
        QFETCH(QString, price);
        QFETCH(QString, bill);
        QFETCH(QString, oldBill);
        QFETCH(QString, total);
        Account a =
            make({u"kegunaan=34.00"_s, u"harga=0.57"_s, u"Bil_semasa="_s + oldBill,
                  u"Tunggakan=12.00"_s, u"lain_lain=5.00"_s, u"Jumlah_perlu_bayar=36.38"_s});
        a.hargaBaru = u"0.65"_s; // a price the clerk sets supersedes one waiting
        QVERIFY(!figures::price(a, price, u"3"_s));
        QCOMPARE(figuresOf(a, {u"harga", u"Bil_semasa", u"Tunggakan", u"Jumlah_perlu_bayar"}),
                 u"%1 %2 12.00 %3"_s.arg(price, bill, total));
        QVERIFY(a.hargaBaru.isEmpty());
    }

    // A bill a reading worked out, worked out again at a new price by the reading's own rule:
    // a credit after an estimate stays a credit, the minimum charge stays where it applied.
    void priceAfterAReading_data()
    {
        QTest::addColumn<QString>("anggaran"); // the real reading the estimate followed
        QTest::addColumn<QString>("current");  // the reading the account holds
        QTest::addColumn<QString>("reading");
        QTest::addColumn<QString>("billed"); // kegunaan Bil_semasa Jumlah_perlu_bayar
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("again"); // harga Bil_semasa Jumlah_perlu_bayar
        QTest::newRow("a credit after an estimate, -5.70 to -7.00")
            << u"1070"_s << u"1090"_s << u"1080"_s << u"-10.00 -5.70 14.30"_s << u"0.70"_s
            << u"0.70 -7.00 13.00"_s;
        QTest::newRow("a credit at a lower price")
            << u"1070"_s << u"1090"_s << u"1075"_s << u"-15.00 -8.55 11.45"_s << u"0.40"_s
            << u"0.40 -6.00 14.00"_s;
        QTest::newRow("a credit rounded once")
            << u"1070"_s << u"1090"_s << u"1089"_s << u"-1.00 -0.57 19.43"_s << u"0.575"_s
            << u"0.575 -0.58 19.42"_s;
        QTest::newRow("the minimum charge on no usage, no estimate")
            << QString() << u"1090"_s << u"1090"_s << u"0.00 3.00 23.00"_s << u"0.70"_s
            << u"0.70 3.00 23.00"_s;
        QTest::newRow("an ordinary bill under the minimum at the new price")
            << QString() << u"1090"_s << u"1100"_s << u"10.00 5.70 25.70"_s << u"0.20"_s
            << u"0.20 3.00 23.00"_s;
        QTest::newRow("an ordinary bill at the new price")
            << u"1070"_s << u"1090"_s << u"1100"_s << u"10.00 5.70 25.70"_s << u"0.70"_s
            << u"0.70 7.00 27.00"_s;
    }
    void priceAfterAReading()
    {
        QFETCH(QString, anggaran);
        QFETCH(QString, current);
        QFETCH(QString, reading);
        QFETCH(QString, billed);
        QFETCH(QString, price);
        QFETCH(QString, again);
        Account a = make({u"Bacaan_dahulu=1070"_s, u"Bacaan_semasa="_s + current, u"harga=0.57"_s,
                          u"Jumlah_perlu_bayar=20.00"_s, u"Tarikh_bacaan_semasa=01/12/2026"_s});
        a.anggaran = anggaran;
        QVERIFY(!figures::reading(a, reading, u"22/12/2026"_s, u"3"_s));
        QCOMPARE(figuresOf(a, {u"kegunaan", u"Bil_semasa", u"Jumlah_perlu_bayar"}), billed);
        QVERIFY(!figures::price(a, price, u"3"_s));
        QCOMPARE(figuresOf(a, {u"harga", u"Bil_semasa", u"Jumlah_perlu_bayar"}), again);
        QCOMPARE(a.value(u"Tunggakan"), u"20.00"_s);
        // The same price again changes nothing more.
        const Account once = a;
        QVERIFY(!figures::price(a, price, u"3"_s));
        QCOMPARE(a.values, once.values);
    }

    // "Simpan" with its three "Kira Semula" ticks.
    void edit_data()
    {
        QTest::addColumn<bool>("c1");
        QTest::addColumn<bool>("c2");
        QTest::addColumn<bool>("c3");
        QTest::addColumn<QString>("expected"); // kegunaan, charge worked out, Bil_semasa, total
        QTest::newRow("no tick") << false << false << false << u"9.00 - 7.00 99.00"_s;
        // The total is added up from the stored figures: 25.00 arrears + 7.00 bill + 0.00 other
        // charges.
        QTest::newRow("total only") << false << false << true << u"9.00 - 7.00 32.00"_s;
        QTest::newRow("usage only") << true << false << false << u"34.00 - 7.00 99.00"_s;
        // The charge is handed back to the caller, but Bil_semasa keeps 7.00: it takes the new
        // charge only when the third tick is set too.
        QTest::newRow("usage and charge") << true << true << false << u"34.00 19.38 7.00 99.00"_s;
        // Without the first tick the charge uses the stored usage: 9.00 × 0.57 = 5.13, not the 34
        // units between the readings.
        QTest::newRow("charge only") << false << true << false << u"9.00 5.13 7.00 99.00"_s;
        QTest::newRow("charge and total") << false << true << true << u"9.00 5.13 5.13 30.13"_s;
        QTest::newRow("all three") << true << true << true << u"34.00 19.38 19.38 44.38"_s;
    }
    void edit()
    {
        QFETCH(bool, c1);
        QFETCH(bool, c2);
        QFETCH(bool, c3);
        QFETCH(QString, expected);
        // These figures contradict each other: the readings differ by 34 and not 9, 9 × 0.57 is
        // not 7.00, and the parts do not make 99.00. Every recalculation therefore shows as a
        // changed figure.
        Account a = make({u"Bacaan_dahulu=120"_s, u"Bacaan_semasa=154"_s, u"kegunaan=9.00"_s,
                          u"harga=0.57"_s, u"Bil_semasa=7.00"_s, u"Tunggakan=25.00"_s,
                          u"lain_lain=0.00"_s, u"Jumlah_perlu_bayar=99.00"_s});
        // Stays empty unless the second tick asks for a charge, which the comparison below writes
        // as "-".
        std::optional<Sen> charge;
        QVERIFY(!figures::edit(a, {c1, c2, c3}, u"3"_s, &charge));
        QCOMPARE(u"%1 %2 %3 %4"_s.arg(a.value(u"kegunaan"), charge ? money::text(*charge) : u"-"_s,
                                      a.value(u"Bil_semasa"), a.value(u"Jumlah_perlu_bayar")),
                 expected);
    }

    // "Kira Semula" of the charge on a credit a reading billed (the real reading below an
    // estimate): worked out by the reading's rule, a credit still, never the minimum charge.
    void editKeepsACredit()
    {
        Account a = make({u"Bacaan_dahulu=1070"_s, u"Bacaan_semasa=1090"_s, u"harga=0.57"_s,
                          u"Jumlah_perlu_bayar=20.00"_s, u"Tarikh_bacaan_semasa=01/12/2026"_s});
        a.anggaran = u"1070"_s;
        QVERIFY(!figures::reading(a, u"1080"_s, u"22/12/2026"_s, u"3"_s));
        QCOMPARE(a.value(u"Bil_semasa"), u"-5.70"_s);
        a.set(u"harga", u"0.70"_s); // the price typed, the charge ticked
        std::optional<Sen> charge;
        QVERIFY(!figures::edit(a, {false, true, true}, u"3"_s, &charge));
        QCOMPARE(charge ? money::text(*charge) : QString(), u"-7.00"_s);
        QCOMPARE(a.value(u"Jumlah_perlu_bayar"), u"13.00"_s);
    }

    void editMinimum_data()
    {
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("charge");
        QTest::newRow("below the minimum takes it") << u"2.99"_s << u"4.50"_s;
        QTest::newRow("above it stays") << u"4.51"_s << u"4.51"_s;
    }
    void editMinimum()
    {
        QFETCH(QString, price);
        QFETCH(QString, charge);
        // With a usage of 1 the charge equals the price, so each row tests the price directly
        // against the minimum of 4.50.
        Account a = make({u"kegunaan=1"_s, u"harga="_s + price});
        // The third tick is needed for the charge to reach Bil_semasa. The last argument may be
        // left out when the caller does not want the charge itself.
        QVERIFY(!figures::edit(a, {false, true, true}, u"4.50"_s));
        QCOMPARE(a.value(u"Bil_semasa"), charge);
    }

    // Typed amounts of an edit or a new account: two decimals, twelve digits.
    void typedAmounts()
    {
        Account a = Account::blank();
        QVERIFY(!figures::typedAmounts(a, {u"Tunggakan"_s, u"Bil_semasa"_s}));
        // A text that is no number passes this check, which is thus no proof that a field can be
        // parsed.
        a.set(u"Bil_semasa", u"abc"_s); // left to the steps that read it
        QVERIFY(!figures::typedAmounts(a, {u"Tunggakan"_s, u"Bil_semasa"_s}));
        // Bil_semasa still holds "abc" at this point, yet the outcome must name Tunggakan, the
        // field with too many decimals.
        a.set(u"Tunggakan", u"10.555"_s);
        const auto r = figures::typedAmounts(a, {u"Tunggakan"_s, u"Bil_semasa"_s});
        QVERIFY(r);
        QCOMPARE(r->field, u"Tunggakan"_s);
        QCOMPARE(r->why, Why::Decimals);
        // The flag marks the refusal as one about a typed amount, in addition to the field and
        // reason.
        QVERIFY(r->typedAmount);
    }
};

// The class is declared in a .cpp file, so the moc output has to be included after it; without
// that its meta-object code would be missing at link time.
QTEST_MAIN(TestFigures)
#include "test_figures.moc"
