// The arithmetic of meters: digits, a meter past its largest reading, a meter replaced between
// two readings, which readings stand after corrections and cancellations, and estimates.
#include "store/figures/meter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace kelumbar::store;
using kelumbar::money::Exact;
using Step = meter::Step;

namespace {

// The text must be a number that parses, because the result is dereferenced without a check; the
// rows below keep to well-formed numbers, negatives and decimals included.
Exact ex(const QString& text)
{
    return *kelumbar::money::exact(text);
}

// A dash stands for no result, so a row can expect either a number or a refusal in one text
// column.
QString plainOr(const std::optional<Exact>& e)
{
    return e ? kelumbar::money::plain(*e) : u"-"_s;
}

// A journal entry of the kind given that changed these fields to these texts.
journal::Entry entry(journal::Kind kind, const QMap<QString, QString>& after)
{
    journal::Entry e;
    e.jenis = journal::name(kind);
    QJsonObject o;
    // Each field maps to a pair of the old and the new value. The old one is left null, so a test
    // built on these entries can say nothing about previous values.
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        o.insert(it.key(), QJsonArray{QJsonValue(), it.value()});
    e.perubahan = QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
    return e;
}

// The date goes into the recorded changes but the usage into the entry's own field, and a period
// needs both.
journal::Entry reading(journal::Kind kind, const QString& date, const QString& usage)
{
    journal::Entry e = entry(kind, {{u"Tarikh_bacaan_semasa"_s, date}});
    e.kegunaan = usage;
    return e;
}

} // namespace

// Qt Test runs each slot once per row of the slot with the same name plus _data, or once if there
// is none. A pair must be renamed together, and each QFETCH must match a column in name and type.
class TestMeter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The rows stand on both sides of the limits: 4 and 8 are accepted, 3 and 9 are not. An
    // expected -1 means no value, which cannot be mistaken for a digit count.
    void digits_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("digits");
        QTest::newRow("four") << u"4"_s << 4;
        QTest::newRow("eight, blanks around") << u" 8 "_s << 8;
        QTest::newRow("three") << u"3"_s << -1;
        QTest::newRow("nine") << u"9"_s << -1;
        QTest::newRow("empty") << u""_s << -1;
        QTest::newRow("a fraction") << u"5.5"_s << -1;
        QTest::newRow("letters") << u"lima"_s << -1;
    }
    void digits()
    {
        QFETCH(QString, text);
        QFETCH(int, digits);
        QCOMPARE(meter::digitsFrom(text).value_or(-1), digits);
    }

    void rollover_data()
    {
        QTest::addColumn<QString>("previous");
        QTest::addColumn<QString>("reading");
        QTest::addColumn<int>("digits");
        QTest::addColumn<QString>("usage");
        // The meter turns over at 10 to the power of its digits: 10000 - 9990 + 5 = 15.
        QTest::newRow("4 digits") << u"9990"_s << u"5"_s << 4 << u"15"_s;
        QTest::newRow("4 digits, to zero") << u"9999"_s << u"0"_s << 4 << u"1"_s;
        QTest::newRow("8 digits") << u"99999990"_s << u"10"_s << 8 << u"20"_s;
        // A reading one below the previous is the longest turn the meter can show: 100000000 -
        // 50000000 + 49999999 = 99999999.
        QTest::newRow("8 digits, a long way")
            << u"50000000"_s << u"49999999"_s << 8 << u"99999999"_s;
        QTest::newRow("5 digits, decimals") << u"99998.5"_s << u"1.25"_s << 5 << u"2.75"_s;
        // A reading at or above the previous gives no rollover usage. Without this, an unchanged
        // reading would count as a full turn of 10000 units.
        QTest::newRow("not below") << u"100"_s << u"150"_s << 4 << u"-"_s;
        QTest::newRow("the same") << u"100"_s << u"100"_s << 4 << u"-"_s;
        // A 4-digit meter shows 9999 at most, so it cannot have stood at 12345 and no usage is
        // given.
        QTest::newRow("previous wider than the meter") << u"12345"_s << u"5"_s << 4 << u"-"_s;
        QTest::newRow("reading negative") << u"9990"_s << u"-5"_s << 4 << u"-"_s;
        // Both figures would fit three digits and give 15, so it is the digit count alone that is
        // refused here.
        QTest::newRow("no such meter") << u"990"_s << u"5"_s << 3 << u"-"_s;
    }
    void rollover()
    {
        QFETCH(QString, previous);
        QFETCH(QString, reading);
        QFETCH(int, digits);
        QFETCH(QString, usage);
        QCOMPARE(plainOr(meter::rolledOver(ex(previous), ex(reading), digits)), usage);
    }

    void replacement_data()
    {
        QTest::addColumn<QString>("previous");
        QTest::addColumn<QString>("oldLast");
        QTest::addColumn<QString>("newFirst");
        QTest::addColumn<QString>("reading");
        QTest::addColumn<QString>("usage");
        QTest::newRow("new meter from 0") << u"1200"_s << u"1230"_s << u"0"_s << u"14"_s << u"44"_s;
        // What the old meter ran on plus what the new one ran since its first reading: (1230 -
        // 1200) + (14 - 5) = 39.
        QTest::newRow("new meter from 5") << u"1200"_s << u"1230"_s << u"5"_s << u"14"_s << u"39"_s;
        QTest::newRow("old meter stood still")
            << u"1200"_s << u"1200"_s << u"0"_s << u"7"_s << u"7"_s;
        QTest::newRow("decimals") << u"10.5"_s << u"12"_s << u"0.25"_s << u"3"_s << u"4.25"_s;
    }
    void replacement()
    {
        QFETCH(QString, previous);
        QFETCH(QString, oldLast);
        QFETCH(QString, newFirst);
        QFETCH(QString, reading);
        QFETCH(QString, usage);
        // All four arguments have the same type, so the compiler does not notice a swapped pair;
        // the order is previous, old last, new first, reading.
        QCOMPARE(
            plainOr(meter::replacedUsage(ex(previous), ex(oldLast), ex(newFirst), ex(reading))),
            usage);
    }

    // Which readings stand: a correction replaces the one that stood last, a cancellation takes
    // back the step before it, and a correction taken back lets the reading it replaced stand.
    void standing_data()
    {
        QTest::addColumn<QList<int>>("steps"); // R reading, C correction, X cancel, O other
        // One character for each step, in order: 1 where the step stands, 0 where it does not.
        QTest::addColumn<QString>("live");
        const int R = int(Step::Reading), C = int(Step::Correction), X = int(Step::Cancel),
                  O = int(Step::Other);
        QTest::newRow("readings") << QList<int>{R, R, R} << u"111"_s;
        QTest::newRow("a correction") << QList<int>{R, R, C} << u"101"_s;
        // The second correction replaces the first one, not another reading, so the first reading
        // still stands.
        QTest::newRow("two corrections") << QList<int>{R, R, C, C} << u"1001"_s;
        QTest::newRow("a cancellation") << QList<int>{R, R, X} << u"100"_s;
        QTest::newRow("a correction taken back") << QList<int>{R, R, C, X} << u"1100"_s;
        // The cancellation leaves the first reading standing last, so that is the one the
        // correction replaces.
        QTest::newRow("corrected after a cancellation") << QList<int>{R, R, X, C} << u"0001"_s;
        // Other entries never stand themselves and do not come between a correction and its
        // reading: the step at index 4 replaces the one at index 2.
        QTest::newRow("other entries between") << QList<int>{R, O, R, O, C, O} << u"100010"_s;
        QTest::newRow("a cancellation of nothing") << QList<int>{X, R} << u"01"_s;
    }
    void standing()
    {
        QFETCH(QList<int>, steps);
        QFETCH(QString, live);
        std::vector<Step> s;
        for (int k : steps)
            s.push_back(Step(k));
        QString got;
        for (bool b : meter::live(s))
            got += b ? u'1' : u'0';
        QCOMPARE(got, live);
    }

    // The periods of the real readings: the opening figures when they carry a usage, estimates
    // counted with the real reading after them, a correction in place of the reading it replaced.
    void periods()
    {
        using K = journal::Kind;
        QList<journal::Entry> entries{
            entry(K::BakiAwal, {{u"Tarikh_bacaan_dahulu"_s, u"01/12/2025"_s},
                                {u"Tarikh_bacaan_semasa"_s, u"01/01/2026"_s},
                                {u"kegunaan"_s, u"31.00"_s}}),
            entry(K::Bayaran, {{u"Tunggakan"_s, u"0.00"_s}}),
            reading(K::BacaanBaru, u"01/02/2026"_s, u"62.00"_s),
            reading(K::BacaanBaru, u"01/03/2026"_s, u"900.00"_s),      // mistyped
            reading(K::PembetulanBacaan, u"01/03/2026"_s, u"28.00"_s), // taken again
            reading(K::BacaanAnggaran, u"01/04/2026"_s, u"30.00"_s),
            reading(K::BacaanBaru, u"01/05/2026"_s, u"33.00"_s),
            reading(K::BacaanBaru, u"01/06/2026"_s, u"5.00"_s),
            reading(K::BatalBacaan, u"01/05/2026"_s, u"-5.00"_s),
        };
        // The helper fills only the kind and the changes, so the usage field is set by hand.
        entries[0].kegunaan = u"31.00"_s; // the opening figures carry their usage too
        // The payment makes no period and the cancelled 5.00 leaves none. The mistyped 900 gives
        // way to 28, and the estimate's 30 joins the real 33 in one period of 63 from 01/03 to
        // 01/05.
        const QList<meter::Period> p = meter::periods(entries);
        QStringList got;
        for (const auto& period : p)
            got << u"%1-%2 %3"_s.arg(period.from.toString(u"dd/MM"_s),
                                     period.to.toString(u"dd/MM"_s),
                                     kelumbar::money::plain(period.usage));
        QCOMPARE(got, (QStringList{u"01/12-01/01 31"_s, u"01/01-01/02 62"_s, u"01/02-01/03 28"_s,
                                   u"01/03-01/05 63"_s}));
    }

    void estimate_data()
    {
        QTest::addColumn<QList<int>>("days");  // of each period
        QTest::addColumn<QList<int>>("usage"); // of each period
        QTest::addColumn<int>("since");        // days since the previous reading
        QTest::addColumn<QString>("estimated");
        QTest::newRow("a unit a day")
            << QList<int>{30, 31, 30} << QList<int>{30, 31, 30} << 28 << u"28"_s;
        // 89 units over 90 days, times 30 days, is 29.67, rounded to 30.
        QTest::newRow("rounded") << QList<int>{31, 28, 31} << QList<int>{30, 28, 31} << 30
                                 << u"30"_s;
        // The last three periods give 180 / 90 * 30 = 60; counting the first as well would give
        // 795.
        QTest::newRow("only the last three")
            << QList<int>{30, 30, 30, 30} << QList<int>{3000, 60, 60, 60} << 30 << u"60"_s;
        // 15 units over 30 days is 0.5 for one day, which rounds up to 1.
        QTest::newRow("half up") << QList<int>{10, 10, 10} << QList<int>{5, 5, 5} << 1 << u"1"_s;
        QTest::newRow("two periods only")
            << QList<int>{30, 30} << QList<int>{30, 30} << 30 << u"-"_s;
        // No use is still a valid estimate of 0, distinct from the dash for no estimate.
        QTest::newRow("nothing used")
            << QList<int>{30, 30, 30} << QList<int>{0, 0, 0} << 30 << u"0"_s;
    }
    void estimate()
    {
        QFETCH(QList<int>, days);
        QFETCH(QList<int>, usage);
        QFETCH(int, since);
        QFETCH(QString, estimated);
        QList<meter::Period> p;
        QDate d(2026, 1, 1);
        for (qsizetype i = 0; i < days.size(); ++i) {
            p << meter::Period{d, d.addDays(days[i]), Exact{usage[i], 0}};
            // Periods join end to end, so after the loop d is the date of the last reading, from
            // which the days since are counted.
            d = d.addDays(days[i]);
        }
        const meter::Estimate e = meter::estimate(p, d, d.addDays(since));
        QCOMPARE(plainOr(e.usage), estimated);
        // The reason is empty exactly when there is an estimate.
        QCOMPARE(e.why.isEmpty(), e.usage.has_value());
        if (!e.usage)
            QVERIFY2(e.why.contains(u"3 bacaan sebenar"_s), qPrintable(e.why));
    }

    void estimateNeedsALaterDate()
    {
        QList<meter::Period> p;
        QDate d(2026, 1, 1);
        for (int i = 0; i < 3; ++i, d = d.addDays(30))
            p << meter::Period{d, d.addDays(30), Exact{30, 0}};
        // Three periods are enough for an estimate, so only the date, equal to that of the last
        // reading, can cause the refusal.
        const auto e = meter::estimate(p, d, d);
        QVERIFY(!e.usage);
        QVERIFY2(e.why.contains(u"mesti selepas"_s), qPrintable(e.why));
    }

    // Read in this cycle: on or after the date less half the day limit of the checks.
    void cycle_data()
    {
        QTest::addColumn<QString>("reading");
        QTest::addColumn<bool>("read");
        QTest::newRow("today") << u"22/12/2026"_s << true;
        // Half of 45 days counts as 22 whole days, so 30/11 is the earliest date that passes for
        // 22/12.
        QTest::newRow("22 days before") << u"30/11/2026"_s << true;
        QTest::newRow("23 days before") << u"29/11/2026"_s << false;
        QTest::newRow("last month") << u"22/11/2026"_s << false;
        QTest::newRow("later") << u"23/12/2026"_s << true;
        QTest::newRow("one digit day") << u"1/12/2026"_s << true;
        QTest::newRow("no date") << u""_s << false;
        // Day, month and year are all there, but February has no 31st, so it counts as not read.
        QTest::newRow("not a date") << u"31/02/2026"_s << false;
    }
    void cycle()
    {
        QFETCH(QString, reading);
        QFETCH(bool, read);
        QCOMPARE(meter::readInCycle(reading, QDate(2026, 12, 22), 45), read);
    }
};

// Supplies main(). The moc include after it is needed because the Q_OBJECT class is defined in
// this source file and not in a header.
QTEST_MAIN(TestMeter)
#include "test_meter.moc"
