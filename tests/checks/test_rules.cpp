// The checks of the readings, on a table of cases for each check and its boundaries.
#include "checks/past.h"
#include "checks/rules.h"
#include "store/figures/money.h"
#include "store/figures/numbers.h"

#include <QDir>
#include <QtTest>
#include <cmath>

using namespace Qt::StringLiterals;
using namespace kelumbar::checks;

// Runs the checks on water-meter figures against tables of typed texts and compares the reasons
// they give, word for word. The rows sit on both sides of a boundary where a check has one, and
// dates are measured against one fixed day. Single checks come first, then the combined calls
// atReading and ofFigures, then the choice of past usages that the unusual-usage check works from.
// The last tests hold the byte readers to the results of the text readers, and mayHold to the
// findings of ofFigures.
Q_DECLARE_METATYPE(kelumbar::checks::Rule)

namespace {

// Stands in for the current day so that ages stay the same whenever the tests run. 45 days before
// it is 07/11/2026 and 46 days before is 06/11/2026, the two dates on either side of the default
// limit.
const QDate kToday(2026, 12, 22);

// The rule and reason of what was found, or an empty text for nothing.
QString said(const std::optional<Finding>& f)
{
    // A null text equals an empty one in QString's comparison, so a row expects "no finding" by
    // giving QString() as its reason.
    return f ? f->reason : QString();
}

// Keeps the order of the findings, so comparing the list checks their order and number as well as
// their wording.
QStringList said(const Findings& found)
{
    QStringList out;
    for (const Finding& f : found)
        out << f.reason;
    return out;
}

} // namespace

class TestRules : public QObject
{
    Q_OBJECT

    static void sameAsTheTexts(const QString& text)
    {
        const QByteArray b = text.toUtf8();
        const auto d = kelumbar::numbers::readDouble(text);
        const auto fromBytes = bytes::number(b);
        QCOMPARE(fromBytes.has_value(), d.has_value());
        if (d) {
            QCOMPARE(*fromBytes, *d);
            QCOMPARE(std::signbit(*fromBytes), std::signbit(*d));
        }
        // The amount a stored text holds, in sen: what the money format shows of it wherever
        // the store takes it as an amount.
        const auto stored = kelumbar::money::stored(text);
        const auto sen = bytes::sen(b);
        QCOMPARE(sen.has_value(), stored.sen.has_value());
        if (sen) {
            QCOMPARE(*sen, stored->count());
            const auto m = kelumbar::numbers::money(text);
            if (m)
                QCOMPARE(*m, kelumbar::money::text(*stored));
        }
        QCOMPARE(bytes::date(b), readDate(text));
    }

private Q_SLOTS:
    void readingBelow_data()
    {
        QTest::addColumn<QString>("previous");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("reason");
        QTest::newRow("below") << u"154"_s << u"120"_s
                               << u"Bacaan semasa 120 lebih kecil daripada bacaan dahulu 154."_s;
        // The reason quotes the readings as typed: the thousands comma stays, but the blanks
        // around 999 are dropped.
        QTest::newRow("one below, as typed")
            << u"1,000"_s << u" 999 "_s
            << u"Bacaan semasa 999 lebih kecil daripada bacaan dahulu 1,000."_s;
        // The readings are compared with their fractions; cut to whole numbers, 153 would be below
        // 154 but the reason must still show 153.9.
        QTest::newRow("a fraction below")
            << u"154"_s << u"153.9"_s
            << u"Bacaan semasa 153.9 lebih kecil daripada bacaan dahulu 154."_s;
        // Equal readings are no finding here; a month without usage is left to zeroUsage.
        QTest::newRow("the same") << u"154"_s << u"154"_s << QString();
        QTest::newRow("above") << u"120"_s << u"154"_s << QString();
        // A previous reading that is no number gives no finding, because there is nothing to
        // compare with.
        QTest::newRow("no number") << u"abc"_s << u"120"_s << QString();
    }
    void readingBelow()
    {
        QFETCH(QString, previous);
        QFETCH(QString, current);
        QFETCH(QString, reason);
        // The full name is needed: inside the class the bare name finds this slot, not the check.
        // The same holds for the other slots named after the check they call.
        const auto f = kelumbar::checks::readingBelow(previous, current);
        QCOMPARE(said(f), reason);
        // The rule can be compared only where something was found; a finding that should be there
        // but is missing has already failed on the reason.
        if (f)
            QCOMPARE(f->rule, Rule::BacaanMenurun);
    }

    // The check goes by the value, not the spelling: 0, 0.00 and -0 all hold. A negative usage
    // does not, nor does an empty text, which is no number and is not taken as zero.
    void zeroUsage_data()
    {
        QTest::addColumn<QString>("usage");
        QTest::addColumn<bool>("holds");
        QTest::newRow("0.00") << u"0.00"_s << true;
        QTest::newRow("0") << u"0"_s << true;
        QTest::newRow("-0") << u"-0"_s << true;
        QTest::newRow("0.01") << u"0.01"_s << false;
        QTest::newRow("-1.00") << u"-1.00"_s << false;
        QTest::newRow("empty") << QString() << false;
    }
    void zeroUsage()
    {
        QFETCH(QString, usage);
        QFETCH(bool, holds);
        // The two readings are there for the wording of the reason. What decides is the usage:
        // ofAnAccount gets the same finding with readings 154 and 120 and a usage of 0.00.
        const auto f = kelumbar::checks::zeroUsage(usage, u"154", u"154");
        QCOMPARE(bool(f), holds);
        if (f)
            QCOMPARE(f->reason, u"Kegunaan sifar: bacaan dahulu 154, bacaan semasa 154."_s);
    }

    void median_data()
    {
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<double>("median");
        // The values are given out of order, so the function has to sort them itself: 30, 34, 36
        // has 34 in the middle.
        QTest::newRow("three") << QList<double>{36, 30, 34} << 34.0;
        // With an even count the median is the mean of the two middle values: 10, 20, 30, 34, 35,
        // 40 gives (30 + 34) / 2 = 32.
        QTest::newRow("six: the two middle ones") << QList<double>{10, 40, 30, 34, 35, 20} << 32.0;
        QTest::newRow("one") << QList<double>{7} << 7.0;
    }
    void median()
    {
        QFETCH(QList<double>, values);
        QFETCH(double, median);
        QCOMPARE(kelumbar::checks::median(values), median);
    }

    void unusualUsage_data()
    {
        QTest::addColumn<double>("usage");
        QTest::addColumn<QList<double>>("past");
        QTest::addColumn<int>("kali");
        QTest::addColumn<QString>("reason");
        // The median is 34, so with a factor of 3 the upper boundary is 102 and with a factor of 2
        // it is 68.
        const QList<double> three{30, 34, 36};
        QTest::newRow("ten times")
            << 340.0 << three << 3
            << u"Kegunaan 340.00 lebih daripada 3 kali median 34.00 bagi 3 bacaan terakhir."_s;
        // The boundary itself is still usual: 102.00 is not more than 3 times 34, while 102.01 in
        // the next row is.
        QTest::newRow("exactly three times") << 102.0 << three << 3 << QString();
        QTest::newRow("a sen above three times")
            << 102.01 << three << 3
            << u"Kegunaan 102.01 lebih daripada 3 kali median 34.00 bagi 3 bacaan terakhir."_s;
        QTest::newRow("twice, N 2 is not more") << 68.0 << three << 2 << QString();
        QTest::newRow("above twice, N 2")
            << 68.5 << three << 2
            << u"Kegunaan 68.50 lebih daripada 2 kali median 34.00 bagi 3 bacaan terakhir."_s;
        // The lower boundary is the median divided by the factor, 33 / 3 = 11, and again the
        // boundary itself is no finding. 10.99 in the next row is.
        QTest::newRow("a third of 33 is not less")
            << 11.0 << QList<double>{33, 30, 40} << 3 << QString();
        QTest::newRow("below a third")
            << 10.99 << QList<double>{33, 30, 40} << 3
            << u"Kegunaan 10.99 kurang daripada 1/3 median 33.00 bagi 3 bacaan terakhir."_s;
        // Zero and negative usages are below a third of the median as well, but give nothing here,
        // so that one fault is not reported by two checks.
        QTest::newRow("zero is the zero check's") << 0.0 << three << 3 << QString();
        QTest::newRow("a negative usage is the reading check's") << -5.0 << three << 3 << QString();
        // Fewer than three past usages give no median to measure by, even though 340 is far above
        // both values.
        QTest::newRow("two past readings are too few")
            << 340.0 << QList<double>{34, 36} << 3 << QString();
        // The median of the six is (34 + 36) / 2 = 35, so the boundary is 105; the outlying 100
        // does not move it as it would move a mean.
        QTest::newRow("six past readings")
            << 340.0 << QList<double>{20, 30, 34, 36, 40, 100} << 3
            << u"Kegunaan 340.00 lebih daripada 3 kali median 35.00 bagi 6 bacaan terakhir."_s;
        // A median of zero puts the upper boundary at 3 times 0, so a usage above zero counts as
        // too high. No division by the median may be needed to decide this.
        QTest::newRow("after months of nothing")
            << 5.0 << QList<double>{0, 0, 0} << 3
            << u"Kegunaan 5.00 lebih daripada 3 kali median 0.00 bagi 3 bacaan terakhir."_s;
    }
    void unusualUsage()
    {
        QFETCH(double, usage);
        QFETCH(QList<double>, past);
        QFETCH(int, kali);
        QFETCH(QString, reason);
        const auto f = kelumbar::checks::unusualUsage(usage, past, kali);
        QCOMPARE(said(f), reason);
        // The direction is read from the expected reason: "lebih daripada" stands for a usage that
        // is too high, and the other wording for one that is too low.
        if (f)
            QCOMPARE(f->rule, reason.contains(u"lebih daripada") ? Rule::KegunaanTinggi
                                                                 : Rule::KegunaanRendah);
    }

    void readingDate_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<int>("hari");
        QTest::addColumn<QString>("reason");
        const QString none = u"Tiada tarikh bacaan semasa: tiada bacaan kitaran ini."_s;
        QTest::newRow("today") << u"22/12/2026"_s << 45 << QString();
        // Day and month may be written with one digit. This is the same day as in the next row,
        // exactly 45 days back, and so not too old.
        QTest::newRow("one digit for day and month") << u"7/11/2026"_s << 45 << QString();
        QTest::newRow("exactly 45 days old") << u"07/11/2026"_s << 45 << QString();
        QTest::newRow("46 days old")
            << u"06/11/2026"_s << 45
            << u"Tarikh bacaan semasa 06/11/2026 sudah 46 hari, lebih daripada 45 hari: tiada "
               "bacaan kitaran ini."_s;
        // A second limit shows that the age is compared with the parameter and not with a fixed
        // 45: one day old passes a limit of 1, two days old does not.
        QTest::newRow("exactly D days old, D 1") << u"21/12/2026"_s << 1 << QString();
        QTest::newRow("two days old, D 1")
            << u"20/12/2026"_s << 1
            << u"Tarikh bacaan semasa 20/12/2026 sudah 2 hari, lebih daripada 1 hari: "
               "tiada bacaan kitaran ini."_s;
        // A date in the future has its own reason, and the reason names the day it was compared
        // with.
        QTest::newRow("tomorrow")
            << u"23/12/2026"_s << 45
            << u"Tarikh bacaan semasa 23/12/2026 belum tiba (hari ini 22/12/2026)."_s;
        // An empty date and one of blanks alone are reported as no date at all. Other unreadable
        // texts below are quoted in the reason as not valid.
        QTest::newRow("empty") << QString() << 45 << none;
        QTest::newRow("blanks") << u"   "_s << 45 << none;
        // The text has the right form but the calendar has no such day; it must be refused and not
        // carried over into March.
        QTest::newRow("no such day")
            << u"31/02/2026"_s << 45
            << u"Tarikh bacaan semasa \"31/02/2026\" bukan tarikh yang sah."_s;
        QTest::newRow("text after it")
            << u"01/12/2026x"_s << 45
            << u"Tarikh bacaan semasa \"01/12/2026x\" bukan tarikh yang sah."_s;
        // A year of two digits is refused, so no century has to be assumed.
        QTest::newRow("two-digit year")
            << u"01/12/26"_s << 45 << u"Tarikh bacaan semasa \"01/12/26\" bukan tarikh yang sah."_s;
        QTest::newRow("month 13")
            << u"01/13/2026"_s << 45
            << u"Tarikh bacaan semasa \"01/13/2026\" bukan tarikh yang sah."_s;
        QTest::newRow("dashes") << u"01-12-2026"_s << 45
                                << u"Tarikh bacaan semasa \"01-12-2026\" bukan tarikh yang sah."_s;
        QTest::newRow("the stored zero of a new account")
            << u"0"_s << 45 << u"Tarikh bacaan semasa \"0\" bukan tarikh yang sah."_s;
    }
    void readingDate()
    {
        QFETCH(QString, date);
        QFETCH(int, hari);
        QFETCH(QString, reason);
        const auto f = kelumbar::checks::readingDate(date, kToday, hari);
        QCOMPARE(said(f), reason);
        if (f)
            QCOMPARE(f->rule, Rule::TarikhBacaan);
    }

    void money_data()
    {
        QTest::addColumn<QStringList>("fields"); // tunggakan, bil, lain_lain, jumlah, btrm
        QTest::addColumn<QStringList>("reasons");
        QTest::newRow("adds up") << QStringList{u"13.60"_s, u"11.40"_s, u"0.00"_s, u"25.00"_s,
                                                u"10.00"_s}
                                 << QStringList{};
        QTest::newRow("adds up, as typed")
            << QStringList{u"13.6"_s, u"11.4"_s, u"0"_s, u"25"_s, u"0"_s} << QStringList{};
        QTest::newRow("a sen too much")
            << QStringList{u"13.60"_s, u"11.40"_s, u"0.00"_s, u"25.01"_s, u"10.00"_s}
            << QStringList{
                   u"Jumlah perlu bayar 25.01 bukan tunggakan 13.60 + bil semasa 11.40 + lain-lain 0.00 = 25.00."_s};
        QTest::newRow("a sen too little")
            << QStringList{u"1,000.00"_s, u"19.38"_s, u"5.00"_s, u"1,024.37"_s, u"0.00"_s}
            << QStringList{u"Jumlah perlu bayar 1,024.37 bukan tunggakan 1,000.00 + bil semasa "
                           u"19.38 + lain-lain 5.00 = "
                           "1,024.38."_s};
        // From RM 100,000 a sum in single precision keeps one decimal, or none: a total a few
        // sen off is found all the same, in sen.
        QTest::newRow("large, as single precision adds")
            << QStringList{u"123,456.78"_s, u"1.11"_s, u"0.00"_s, u"123,457.90"_s, u"0.00"_s}
            << QStringList{u"Jumlah perlu bayar 123,457.90 bukan tunggakan 123,456.78 + bil semasa "
                           u"1.11 + lain-lain 0.00 = 123,457.89."_s};
        QTest::newRow("RM 100,000, three sen short")
            << QStringList{u"100,000.00"_s, u"0.03"_s, u"0.00"_s, u"100,000.00"_s, u"0.00"_s}
            << QStringList{u"Jumlah perlu bayar 100,000.00 bukan tunggakan 100,000.00 + bil semasa "
                           u"0.03 + lain-lain 0.00 = 100,000.03."_s};
        QTest::newRow("just below RM 100,000, a sen short")
            << QStringList{u"99,999.99"_s, u"0.02"_s, u"0.00"_s, u"100,000.00"_s, u"0.00"_s}
            << QStringList{u"Jumlah perlu bayar 100,000.00 bukan tunggakan 99,999.99 + bil semasa "
                           u"0.02 + lain-lain 0.00 = 100,000.01."_s};
        QTest::newRow("RM 1,234,567, other charges dropped")
            << QStringList{u"1,234,567.00"_s, u"19.38"_s, u"5.00"_s, u"1,234,591.00"_s, u"0.00"_s}
            << QStringList{u"Jumlah perlu bayar 1,234,591.00 bukan tunggakan 1,234,567.00 + bil "
                           u"semasa 19.38 + lain-lain 5.00 = 1,234,591.38."_s};
        QTest::newRow("a large credit, two sen off")
            << QStringList{u"-250,000.00"_s, u"0.02"_s, u"0.00"_s, u"-250,000.00"_s, u"0.00"_s}
            << QStringList{u"Jumlah perlu bayar -250,000.00 bukan tunggakan -250,000.00 + bil "
                           u"semasa 0.02 + lain-lain 0.00 = -249,999.98."_s,
                           u"Jumlah perlu bayar -250,000.00 negatif: akaun ini berbaki kredit."_s};
        QTest::newRow("the largest amount, to the sen")
            << QStringList{u"999,999,999,999,990.00"_s, u"9.99"_s, u"0.00"_s,
                           u"999,999,999,999,999.99"_s, u"0.00"_s}
            << QStringList{};
        QTest::newRow("large, to the sen")
            << QStringList{u"123,456.78"_s, u"1.11"_s, u"0.00"_s, u"123,457.89"_s, u"0.00"_s}
            << QStringList{};
        QTest::newRow("large, neither")
            << QStringList{u"123,456.78"_s, u"1.11"_s, u"0.00"_s, u"123,457.80"_s, u"0.00"_s}
            << QStringList{u"Jumlah perlu bayar 123,457.80 bukan tunggakan 123,456.78 + bil semasa "
                           u"1.11 + lain-lain 0.00 "
                           "= 123,457.89."_s};
        QTest::newRow("a credit")
            << QStringList{u"-30.00"_s, u"10.00"_s, u"0.00"_s, u"-20.00"_s, u"50.00"_s}
            << QStringList{u"Jumlah perlu bayar -20.00 negatif: akaun ini berbaki kredit."_s};
        QTest::newRow("an empty arrears")
            << QStringList{QString(), u"11.40"_s, u"0.00"_s, u"11.40"_s, u"0.00"_s}
            << QStringList{u"Ruangan Tunggakan kosong: tiada amaun."_s};
        QTest::newRow("letters in the bill, a sum too large for a double")
            << QStringList{u"13.60"_s, u"sebelas"_s, u"0.00"_s, u"-"_s, u"0.00"_s}
            << QStringList{u"Ruangan Bil Semasa \"sebelas\" bukan amaun."_s,
                           u"Ruangan Jumlah perlu bayar \"-\" bukan amaun."_s};
        QTest::newRow("no last payment, the sum still checked")
            << QStringList{u"13.60"_s, u"11.40"_s, u"0.00"_s, u"25.10"_s, u"?"_s}
            << QStringList{
                   u"Ruangan Bayaran Terakhir RM \"?\" bukan amaun."_s,
                   u"Jumlah perlu bayar 25.10 bukan tunggakan 13.60 + bil semasa 11.40 + lain-lain 0.00 = 25.00."_s};
    }
    void money()
    {
        QFETCH(QStringList, fields);
        QFETCH(QStringList, reasons);
        const Findings found =
            kelumbar::checks::money({fields[0], fields[1], fields[2], fields[3], fields[4]});
        QCOMPARE(said(found), reasons);
        for (const Finding& f : found)
            QCOMPARE(f.rule, f.reason.contains(u"kredit") ? Rule::Kredit : Rule::JumlahTakSepadan);
    }

    void payment_data()
    {
        QTest::addColumn<QString>("paid");
        QTest::addColumn<QString>("payable");
        QTest::addColumn<QString>("reason");
        QTest::newRow("part of it") << u"40"_s << u"44.38"_s << QString();
        // Paying more than is owed is allowed up to twice the total: 50 is below 2 times 30.00 =
        // 60.
        QTest::newRow("more than the total") << u"50"_s << u"30.00"_s << QString();
        // The boundary is 2 times 44.38 = 88.76, which is still accepted; one sen more in the next
        // row is a finding.
        QTest::newRow("exactly twice") << u"88.76"_s << u"44.38"_s << QString();
        QTest::newRow("a sen above twice")
            << u"88.77"_s << u"44.38"_s
            << u"Bayaran 88.77 lebih daripada dua kali jumlah perlu bayar 44.38."_s;
        QTest::newRow("a digit too many")
            << u"443.80"_s << u"44.38"_s
            << u"Bayaran 443.80 lebih daripada dua kali jumlah perlu bayar 44.38."_s;
        // Twice nothing is nothing, so a payment on a total of 0.00 is a finding. The reason
        // writes the amount in the money format, 10.00 for a typed 10.
        QTest::newRow("on nothing owed")
            << u"10"_s << u"0.00"_s
            << u"Bayaran 10.00 lebih daripada dua kali jumlah perlu bayar 0.00."_s;
        // A negative payment is below twice the total and would pass that comparison, so it has a
        // reason of its own.
        QTest::newRow("negative") << u"-5"_s << u"44.38"_s << u"Bayaran -5.00 negatif."_s;
    }
    void payment()
    {
        QFETCH(QString, paid);
        QFETCH(QString, payable);
        QFETCH(QString, reason);
        const auto f = kelumbar::checks::payment(paid, payable);
        QCOMPARE(said(f), reason);
        if (f)
            QCOMPARE(f->rule, Rule::Bayaran);
    }

    // At the reading: 1, 3, 4 and 5; not 2, and not an empty date.
    void atReading_data()
    {
        QTest::addColumn<QStringList>("typed"); // previous, current, usage, date
        QTest::addColumn<QStringList>("reasons");
        const QList<double> past{30, 34, 36};
        QTest::newRow("nothing") << QStringList{u"120"_s, u"154"_s, u"34"_s, u"01/12/2026"_s}
                                 << QStringList{};
        // An empty date gives no finding here, although readingDate reports one for the same text:
        // the date may still be to come while the reading is being typed.
        QTest::newRow("no date yet")
            << QStringList{u"120"_s, u"154"_s, u"34"_s, QString()} << QStringList{};
        // A usage of zero is accepted at the reading; ofFigures does report it, as ofAnAccount
        // shows.
        QTest::newRow("no water used")
            << QStringList{u"120"_s, u"120"_s, u"0"_s, QString()} << QStringList{};
        // The usage of -34 adds no third reason, because the unusual-usage check leaves negative
        // usages to the comparison of the readings.
        QTest::newRow("below, below a third, a date that does not exist")
            << QStringList{u"154"_s, u"120"_s, u"-34"_s, u"31/02/2026"_s}
            << QStringList{u"Bacaan semasa 120 lebih kecil daripada bacaan dahulu 154."_s,
                           u"Tarikh bacaan semasa \"31/02/2026\" bukan tarikh yang sah."_s};
        QTest::newRow("a digit too many")
            << QStringList{u"120"_s, u"1540"_s, u"1420"_s, u"01/12/2026"_s}
            << QStringList{
                   u"Kegunaan 1,420.00 lebih daripada 3 kali median 34.00 bagi 3 bacaan terakhir."_s};
    }
    void atReading()
    {
        QFETCH(QStringList, typed);
        QFETCH(QStringList, reasons);
        // The past usages have the median 34, so with the default factor of 3 the upper boundary
        // is 102, which the usage of 1,420 exceeds. Limits{} stands for the defaults, 3 times and
        // 45 days, as the reasons show.
        const Findings found = kelumbar::checks::atReading({typed[0], typed[1], typed[2], typed[3]},
                                                           {30, 34, 36}, Limits{}, kToday);
        QCOMPARE(said(found), reasons);
    }

    // A reading below the previous one said to be a meter past its largest reading is no
    // finding; below an estimate, the finding names the estimate and the credit.
    void atReadingOfMeters_data()
    {
        QTest::addColumn<bool>("rolledOver");
        QTest::addColumn<bool>("estimate");
        QTest::addColumn<QStringList>("reasons");
        QTest::newRow("below")
            << false << false
            << QStringList{u"Bacaan semasa 120 lebih kecil daripada bacaan dahulu 154."_s};
        QTest::newRow("rolled over") << true << false << QStringList{};
        // The usage is still negative, but here the reason gives it as the amount credited,
        // -34.00, in place of the plain comparison of 120 with 154.
        QTest::newRow("below an estimate")
            << false << true
            << QStringList{
                   u"Bacaan semasa 120 lebih kecil daripada bacaan anggaran 154: kegunaan -34.00 dikreditkan."_s};
    }
    void atReadingOfMeters()
    {
        QFETCH(bool, rolledOver);
        QFETCH(bool, estimate);
        QFETCH(QStringList, reasons);
        Reading r{u"154"_s, u"120"_s, u"-34"_s, u"01/12/2026"_s};
        r.rolledOver = rolledOver;
        r.estimate = estimate;
        // No past usages are passed, so the result depends on the comparison of the readings and
        // on the two flags alone.
        QCOMPARE(said(kelumbar::checks::atReading(r, {}, Limits{}, kToday)), reasons);
    }

    // From the first cycle: with fewer than three past usages the block's usages are the
    // measure, by the same factor; with three or more the account's own.
    void atReadingAgainstTheBlock_data()
    {
        QTest::addColumn<QList<double>>("past");
        QTest::addColumn<QList<double>>("block");
        QTest::addColumn<QString>("usage");
        QTest::addColumn<QStringList>("reasons");
        // In order 20, 30, 35, 40, so the median is (30 + 35) / 2 = 32.5 and the boundaries are 3
        // times that, 97.5, and a third of it, about 10.83.
        const QList<double> block{20, 40, 30, 35};
        QTest::newRow("none of its own")
            << QList<double>{} << block << u"120"_s
            << QStringList{u"Kegunaan 120.00 lebih daripada 3 kali median 32.50 bagi 4 akaun "
                           "lain gerai Pasar (akaun ini belum ada 3 bacaan)."_s};
        // One usage of its own is too few, so the block is the measure, and 97.5 is exactly three
        // times its median and not above it.
        QTest::newRow("at three times") << QList<double>{34} << block << u"97.5"_s << QStringList{};
        QTest::newRow("below a third")
            << QList<double>{34, 36} << block << u"10"_s
            << QStringList{u"Kegunaan 10.00 kurang daripada 1/3 median 32.50 bagi 4 akaun lain "
                           "gerai Pasar (akaun ini belum ada 3 bacaan)."_s};
        // The block needs three usages too. With two there is no measure left and 120 gives no
        // finding.
        QTest::newRow("a block of two")
            << QList<double>{} << QList<double>{20, 40} << u"120"_s << QStringList{};
        // Shows which measure is used: 120 is above the block's 97.5 but usual beside the
        // account's own median of 110.
        QTest::newRow("its own from three")
            << QList<double>{100, 110, 120} << block << u"120"_s << QStringList{};
    }
    void atReadingAgainstTheBlock()
    {
        QFETCH(QList<double>, past);
        QFETCH(QList<double>, block);
        QFETCH(QString, usage);
        QFETCH(QStringList, reasons);
        // The usage is taken as given and not worked out from the readings 100 and 200, so the
        // rows can vary it alone. The last text is the name of the block, which the reason
        // repeats.
        Reading r{u"100"_s, u"200"_s, usage, u"15/12/2026"_s, u"15/11/2026"_s, u"Pasar"_s};
        QCOMPARE(said(kelumbar::checks::atReading(r, past, Limits{}, kToday, block)), reasons);
    }

    // Before billing and at the reading alike: more digits than a meter shows, and a reading
    // dated before the previous one.
    void meterAndDateOrder_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("previousDate");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QStringList>("reasons");
        QTest::newRow("nine digits, in order")
            << u"999999999"_s << u"15/11/2026"_s << u"15/12/2026"_s << QStringList{};
        QTest::newRow("ten digits")
            << u"1000000000"_s << u"15/11/2026"_s << u"15/12/2026"_s
            << QStringList{u"Bacaan semasa 1000000000 lebih daripada 9 digit: bukan bacaan "
                           "meter."_s};
        // The minus sign is not counted as a digit: this has ten digits and is too long for that
        // reason, not for its eleven characters.
        QTest::newRow("a negative of ten digits")
            << u"-1234567890"_s << u"15/11/2026"_s << u"15/12/2026"_s
            << QStringList{u"Bacaan semasa -1234567890 lebih daripada 9 digit: "
                           "bukan bacaan meter."_s};
        QTest::newRow("dated before")
            << u"154"_s << u"16/12/2026"_s << u"15/12/2026"_s
            << QStringList{u"Tarikh bacaan semasa 15/12/2026 lebih awal daripada tarikh bacaan "
                           "dahulu 16/12/2026."_s};
        // Without a readable previous date there is no order to check, so an empty date and the
        // word in the next row give no finding.
        QTest::newRow("no previous date")
            << u"154"_s << QString() << u"15/12/2026"_s << QStringList{};
        QTest::newRow("a previous date that is none")
            << u"154"_s << u"semalam"_s << u"15/12/2026"_s << QStringList{};
    }
    void meterAndDateOrder()
    {
        QFETCH(QString, current);
        QFETCH(QString, previousDate);
        QFETCH(QString, date);
        QFETCH(QStringList, reasons);
        // The other figures are chosen to be in order, such as 25.00 + 19.38 + 0.00 = 44.38, so
        // that the reasons come from the column values alone.
        const Account a{u"120"_s,
                        current,
                        u"34.00"_s,
                        date,
                        {u"25.00"_s, u"19.38"_s, u"0.00"_s, u"44.38"_s, u"10.00"_s},
                        previousDate};
        Findings found = ofFigures(a, Limits{}, kToday);
        // The row with a negative reading is also below the previous 120. That finding is taken
        // out here so the rows can list just the reasons this test is about.
        found.removeIf(
            [](const Finding& f) { return f.rule == Rule::BacaanMenurun; }); // a negative reading
        QCOMPARE(said(found), reasons);
        // The reasons above do not show the rule, so the single checks are called again to compare
        // it. Rows without a finding pass over these lines.
        if (auto f = kelumbar::checks::dateBefore(previousDate, date))
            QCOMPARE(f->rule, Rule::TarikhMenurun);
        if (auto f = kelumbar::checks::notMeterReading(current))
            QCOMPARE(f->rule, Rule::BacaanBukanMeter);
    }

    // Before billing: every check on the stored figures, in the order of the checks.
    void ofAnAccount()
    {
        // Five things are out of order at once: 120 is below 154, the usage is zero, the date is
        // 82 days old, 25.00 + 3.00 is not -28.01, and the total is negative.
        Account a{u"154"_s,
                  u"120"_s,
                  u"0.00"_s,
                  u"01/10/2026"_s,
                  {u"25.00"_s, u"3.00"_s, u"0.00"_s, u"-28.01"_s, u"10.00"_s}};
        Findings found = ofFigures(a, Limits{}, kToday);
        QVERIFY(!kelumbar::checks::unusualUsage(0, {30, 34, 36}, 3)); // zero is the zero check's
        // The order matters as well as the wording: the reading, the usage, the date, then the
        // money with the sum before the credit.
        QCOMPARE(said(found),
                 (QStringList{u"Bacaan semasa 120 lebih kecil daripada bacaan dahulu 154."_s,
                              u"Kegunaan sifar: bacaan dahulu 154, bacaan semasa 120."_s,
                              u"Tarikh bacaan semasa 01/10/2026 sudah 82 hari, lebih daripada 45 "
                              u"hari: tiada bacaan "
                              "kitaran ini."_s,
                              u"Jumlah perlu bayar -28.01 bukan tunggakan 25.00 + bil semasa 3.00 "
                              u"+ lain-lain 0.00 = "
                              "28.00."_s,
                              u"Jumlah perlu bayar -28.01 negatif: akaun ini berbaki kredit."_s}));
        // A tenfold usage takes its place after the readings' own checks.
        a.kegunaan = u"340.00"_s;
        // With a usage of 340.00 the zero finding falls away and four remain. ofFigures is not
        // given any past usages, so the unusual one has to be added separately.
        found = ofFigures(a, Limits{}, kToday);
        // The finding must not land at the end: add puts it between the reading's and the date's,
        // as the positions below show. The optional can be dereferenced because 340 is above 3
        // times 34.
        add(found, *kelumbar::checks::unusualUsage(340, {30, 34, 36}, 3));
        // The size comes first, because a shorter list would make the indexes below run past its
        // end.
        QCOMPARE(found.size(), 5);
        QCOMPARE(found[0].rule, Rule::BacaanMenurun);
        QCOMPARE(found[1].rule, Rule::KegunaanTinggi);
        QCOMPARE(found[2].rule, Rule::TarikhBacaan);
        QCOMPARE(found[4].rule, Rule::Kredit);
    }

    // One text is given to both limits, which have different ranges: the factor is accepted from 2
    // to 1000, the days from 1 to 3650. That is why 1 and 1001 are refused as a factor but taken
    // as days.
    void limits_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("kali"); // 0: refused
        QTest::addColumn<int>("hari");
        QTest::newRow("0") << u"0"_s << 0 << 0;
        QTest::newRow("1") << u"1"_s << 0 << 1;
        QTest::newRow("2") << u"2"_s << 2 << 2;
        // Blanks around the number are ignored, but a fraction, letters or a sign further down are
        // refused and not cut to a number.
        QTest::newRow("blanks around") << u" 3 "_s << 3 << 3;
        QTest::newRow("1000") << u"1000"_s << 1000 << 1000;
        QTest::newRow("1001") << u"1001"_s << 0 << 1001;
        QTest::newRow("3650") << u"3650"_s << 0 << 3650;
        QTest::newRow("3651") << u"3651"_s << 0 << 0;
        QTest::newRow("a fraction") << u"2.5"_s << 0 << 0;
        QTest::newRow("letters") << u"tiga"_s << 0 << 0;
        QTest::newRow("empty") << QString() << 0 << 0;
        QTest::newRow("negative") << u"-3"_s << 0 << 0;
    }
    void limits()
    {
        QFETCH(QString, text);
        QFETCH(int, kali);
        QFETCH(int, hari);
        // 0 can stand for a refusal in the table because it lies outside both ranges.
        QCOMPARE(kaliFrom(text).value_or(0), kali);
        QCOMPARE(hariFrom(text).value_or(0), hari);
    }

    // Which journal entries count as past readings, and which six are the last.
    void countedUsage_data()
    {
        QTest::addColumn<QString>("jenis");
        QTest::addColumn<QString>("kegunaan");
        QTest::addColumn<double>("usage"); // -1: not counted
        QTest::newRow("a reading") << u"Bacaan baru"_s << u"34.00"_s << 34.0;
        // A reading of nothing counts, so months without usage do pull the median down.
        QTest::newRow("a reading of nothing") << u"Bacaan baru"_s << u"0.00"_s << 0.0;
        QTest::newRow("a large one") << u"Bacaan baru"_s << u"1,234.00"_s << 1234.0;
        QTest::newRow("the opening balance") << u"Baki awal"_s << u"34.00"_s << 34.0;
        // An opening balance counts only with a usage above zero; a zero there means that no
        // reading was taken, unlike the zero of a reading above. The rows for a new account follow
        // the same pattern.
        QTest::newRow("the opening balance of no reading") << u"Baki awal"_s << u"0.00"_s << -1.0;
        QTest::newRow("a new account") << u"Akaun baru"_s << u"0.00"_s << -1.0;
        QTest::newRow("a new account with a usage") << u"Akaun baru"_s << u"12.00"_s << 12.0;
        // An edit does not count even though it carries a readable usage; the kind of entry
        // decides first.
        QTest::newRow("an edit") << u"Kemaskini"_s << u"34.00"_s << -1.0;
        QTest::newRow("no number") << u"Bacaan baru"_s << u"-"_s << -1.0;
    }
    void countedUsage()
    {
        QFETCH(QString, jenis);
        QFETCH(QString, kegunaan);
        QFETCH(double, usage);
        // -1 can stand for "not counted" because the counted usages in the table are zero or more,
        // and 0.0 must stay distinct from no usage.
        QCOMPARE(kelumbar::checks::countedUsage(jenis, kegunaan).value_or(-1), usage);
    }

    void lastUsages()
    {
        std::vector<PastReading> r;
        // Gives readings 100 to 800 with usages 1 to 8, so a usage in the result shows at once
        // which entry it came from.
        for (int i = 1; i <= 8; ++i)
            r.push_back({100.0 * i, double(i)});
        // Goes in after the reading of 300, within the last six entries, where it would push out a
        // usage if it took up a place.
        r.insert(r.begin() + 3, PastReading{350.0, std::nullopt}); // an entry that does not count
        // Six usages come back, oldest first: the entry without one is passed over and the search
        // goes further back, to 3, instead of stopping at five.
        QCOMPARE(kelumbar::checks::lastUsages(r), (QList<double>{3, 4, 5, 6, 7, 8}));
        // The reading being checked is the last entry of that reading: those before it.
        QCOMPARE(kelumbar::checks::lastUsages(r, 800.0), (QList<double>{2, 3, 4, 5, 6, 7}));
        // Only the two entries before the reading of 300 remain, so a list shorter than six is
        // returned as it is.
        QCOMPARE(kelumbar::checks::lastUsages(r, 300.0), (QList<double>{1, 2}));
        // A reading the journal never saw: every entry is before it.
        QCOMPARE(kelumbar::checks::lastUsages(r, 123.0), (QList<double>{3, 4, 5, 6, 7, 8}));
        QCOMPARE(kelumbar::checks::lastUsages({}), QList<double>{});
    }

    // A reading taken again counts in place of the one it replaced; a reading taken back, and
    // an estimate, count not at all.
    void lastUsagesThatStand()
    {
        using S = kelumbar::store::meter::Step;
        // Followed in order: 10 stays; 1000 is replaced by the correction's 10; the estimate has
        // no usage; 10 stays; 380 is taken out by the cancel entry, which repeats its reading of
        // 500. That leaves 10, 10, 10.
        const std::vector<PastReading> r{
            {100.0, 10.0, S::Reading},         {1100.0, 1000.0, S::Reading}, // mistyped
            {110.0, 10.0, S::Correction},                                    // taken again
            {130.0, std::nullopt, S::Reading},                               // an estimate
            {120.0, 10.0, S::Reading},         {500.0, 380.0, S::Reading},
            {500.0, std::nullopt, S::Cancel}};
        QCOMPARE(kelumbar::checks::lastUsages(r), (QList<double>{10, 10, 10}));
        // The reading of 120 is the one being checked, so its own 10 and what follows are left
        // out. The two before it are the first reading and the correction; the replaced 1000 must
        // not come back.
        QCOMPARE(kelumbar::checks::lastUsages(r, 120.0), (QList<double>{10, 10}));
    }

    // The readings straight from SQLite's bytes give what the rules give on the same texts.
    void bytesReadAsTheTexts_data()
    {
        // There is no column for an expected value: what the text readers give is the measure. The
        // rows cover signs, commas in right and wrong places, many digits, half sen and dates. A
        // text such as 2.675 has no exact binary form, so the two readers could round it to
        // different sen.
        QTest::addColumn<QString>("text");
        for (const char* t : {"0",
                              "-0",
                              "34",
                              "34.00",
                              "0.57",
                              "19.38",
                              "-34.00",
                              "1,234.50",
                              "12,345,678.9",
                              "123456789012345",
                              "1234567890123456",
                              "0.1",
                              "0.125",
                              "0.135",
                              "2.675",
                              "-2.675",
                              "999.995",
                              "9,999,999,999,999.995",
                              "1e5",
                              ".5",
                              "5.",
                              "1,23",
                              "1,2345",
                              ",123",
                              "12 ",
                              " 12",
                              "\t7",
                              "1-",
                              "--1",
                              "",
                              "-",
                              ".",
                              "abc",
                              "1,000.00.00",
                              "99999999999999999999999",
                              "0.0000000000000000000001",
                              "18/12/2026",
                              "7/1/2026",
                              " 01/12/2026 ",
                              "31/02/2026",
                              "01/12/2026x",
                              "1/1/26",
                              "01//2026"})
            QTest::newRow(t) << QString::fromUtf8(t);
        // Characters beyond ASCII take several bytes in UTF-8, so a reader going byte by byte sees
        // them differently from one going by character. They have names of their own, while the
        // rows above use the text itself as the name.
        QTest::newRow("non-ASCII digits") << u"\u0663\u0664"_s;
        QTest::newRow("a non-breaking blank") << u"\u00a012"_s;
        QTest::newRow("a date after a non-breaking blank") << u"\u00a001/12/2026"_s;
    }
    void bytesReadAsTheTexts()
    {
        QFETCH(QString, text);
        sameAsTheTexts(text);
    }

    // The same on every text the fuzzer of the number rules has kept.
    void bytesReadAsTheTextsOnTheCorpus()
    {
        // The directory comes from a macro set outside this code, which must be a string literal
        // for QStringLiteral to accept it.
        const QDir corpus(QStringLiteral(KELUMBAR_NUMBERS_CORPUS));
        const QStringList files = corpus.entryList(QDir::Files);
        // A missing or empty directory gives an empty list, and the loop would then pass without
        // having compared anything.
        QVERIFY(files.size() > 100);
        for (const QString& name : files) {
            QFile f(corpus.filePath(name));
            QVERIFY(f.open(QIODevice::ReadOnly));
            // Bytes that are not valid UTF-8 become replacement characters here, before the
            // comparison, so both readers still start from one and the same text.
            sameAsTheTexts(QString::fromUtf8(f.readAll()));
            // A failed comparison returns from the helper only, and not from this loop. Without
            // this test the loop would go on, and the report would not say which file failed.
            if (QTest::currentTestFailed())
                QFAIL(qPrintable(name));
        }
    }

    // An account whose figures are in order is never read into texts: whenever a check on its
    // figures holds, mayHold said so.
    void mayHoldMissesNothing()
    {
        const QStringList readings{u"120"_s, u"154"_s,  u"154.0"_s,
                                   u"abc"_s, QString(), u"1000000000"_s};
        const QStringList previousDates{u"15/11/2026"_s, u"16/12/2026"_s, QString()};
        const QStringList usages{u"34.00"_s, u"0.00"_s, u"-0"_s, u"x"_s};
        // With the fixed day these are a recent date, one of exactly 45 days, one of 46, tomorrow,
        // a day that does not exist, none, and one with blanks around it.
        const QStringList dates{u"15/12/2026"_s, u"07/11/2026"_s, u"06/11/2026"_s, u"23/12/2026"_s,
                                u"31/02/2026"_s, QString(),       u" 1/12/2026 "_s};
        // Sets that add up stand beside ones with half a sen, a sen too much, a credit (-64.38 +
        // 19.38 = -45.00), a large rounded sum, an unreadable last payment and empty arrears.
        const QList<QStringList> money{
            {u"25.00"_s, u"19.38"_s, u"0.00"_s, u"44.38"_s, u"10.00"_s},
            {u"25"_s, u"19.38"_s, u"0"_s, u"44.385"_s, u"0"_s},
            {u"25.00"_s, u"19.38"_s, u"0.00"_s, u"44.39"_s, u"10.00"_s},
            {u"-64.38"_s, u"19.38"_s, u"0.00"_s, u"-45.00"_s, u"10.00"_s},
            {u"123,456.78"_s, u"1.11"_s, u"0.00"_s, u"123,457.90"_s, u"0"_s},
            {u"25.00"_s, u"19.38"_s, u"0.00"_s, u"44.38"_s, u"-"_s},
            {QString(), u"19.38"_s, u"0.00"_s, u"19.38"_s, u"10.00"_s}};
        int checked = 0, holding = 0;
        for (const QString& previous : readings)
            for (const QString& current : readings)
                for (const QString& usage : usages)
                    for (const QString& date : dates)
                        for (const QString& before : previousDates)
                            for (const QStringList& m : money) {
                                const Account a{
                                    previous, current, usage, date, {m[0], m[1], m[2], m[3], m[4]},
                                    before};
                                const bool found = !ofFigures(a, Limits{}, kToday).isEmpty();
                                QList<QByteArray> b;
                                // The order here must be that of the braces of StoredFigures
                                // below, with the previous date last. The indexes 1 and 2 passed
                                // to mayHold, the current reading and the usage, depend on it too.
                                for (const QString& t : {previous, current, usage, date, m[0], m[1],
                                                         m[2], m[3], m[4], before})
                                    b << t.toUtf8();
                                const StoredFigures f{b[0], b[1], b[2], b[3], b[4],
                                                      b[5], b[6], b[7], b[8], b[9]};
                                // The usage and the current reading are passed as numbers already
                                // read, beside the raw bytes; an unreadable one arrives as an
                                // empty optional.
                                const bool may = mayHold(f, bytes::number(b[2]),
                                                         bytes::number(b[1]), Limits{}, kToday);
                                // These combinations are not table rows with names, so the figures
                                // are joined into a text that tells which account failed.
                                const QString what = QStringList{previous, current, usage,
                                                                 date,     before,  m.join(u' ')}
                                                         .join(u" | ");
                                QVERIFY2(may || !found, qPrintable(what));
                                ++checked;
                                holding += found;
                            }
        // Both kinds must have occurred. If nothing were found, the condition above would be true
        // for any mayHold, and if everything were found, no account in order would have been
        // tried.
        QVERIFY(holding > 0 && holding < checked);
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so the code that moc generates for it has to
// be included after it, or the program would not link.
QTEST_MAIN(TestRules)
#include "test_rules.moc"
