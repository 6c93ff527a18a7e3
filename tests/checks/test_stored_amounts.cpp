// One reading of a stored amount: the store's reading of a text and of its bytes, the checks'
// reading of the bytes and of the texts they name, the kept totals, the receipts and the money
// format of the selection's copy all give the amount (or no amount, and why) the table gives.
#include "checks/rules.h"
#include "receipts/words.h"
#include "reports/money_sql.h"
#include "store/figures/money.h"
#include "store/reads/kept.h"
#include "support/amount_findings.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using namespace kelumbar;
using money::Why;

Q_DECLARE_METATYPE(kelumbar::money::Why)

namespace {

constexpr qint64 kNone = std::numeric_limits<qint64>::min();

} // namespace

class TestStoredAmounts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyReaderAgrees_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("sen"); // kNone: no amount
        QTest::addColumn<Why>("why");
        const auto amount = [](const char* name, const QString& text, qint64 sen) {
            QTest::newRow(name) << text << sen << Why::NotANumber;
        };
        const auto none = [](const char* name, const QString& text, Why why) {
            QTest::newRow(name) << text << kNone << why;
        };
        amount("money format", u"1,234.50"_s, 123450);
        amount("plain", u"19.38"_s, 1938);
        amount("whole", u"25"_s, 2500);
        amount("one decimal", u"1234.5"_s, 123450);
        amount("zero", u"0.00"_s, 0);
        amount("negative", u"-5.70"_s, -570);
        amount("negative, grouped", u"-1,234,567.89"_s, -123456789);
        amount("negative zero", u"-0.00"_s, 0);
        amount("half a sen rounds up", u"0.125"_s, 13);
        amount("half a sen away from zero", u"-0.125"_s, -13);
        amount("below half a sen", u"2.6749"_s, 267);
        amount("below half, negative", u"-0.004"_s, 0);
        amount("half of the smallest, negative", u"-0.005"_s, -1);
        amount("carry into a new digit", u"999,999.995"_s, 100000000);
        amount("blanks and tabs around", u" \t-7.5 "_s, -750);
        amount("point first", u".5"_s, 50);
        amount("minus point", u"-.5"_s, -50);
        amount("point last", u"5."_s, 500);
        amount("grouped without decimals", u"1,234"_s, 123400);
        amount("leading zeros do not count", u"0000000000000000012.345"_s, 1235);
        amount("a long fraction", u"1.00000000000000000000000000000000000000000000000000001"_s,
               100);
        amount("the largest amount", u"999,999,999,999,999.99"_s, money::kMaxSen);
        amount("the largest, plain", u"999999999999999.99"_s, money::kMaxSen);
        amount("the largest, negative", u"-999,999,999,999,999.99"_s, -money::kMaxSen);
        amount("just below half a sen past the largest", u"999,999,999,999,999.994999"_s,
               money::kMaxSen);
        none("half a sen past the largest", u"999,999,999,999,999.995"_s, Why::TooLarge);
        none("half a sen past the largest, negative", u"-999999999999999.995"_s, Why::TooLarge);
        none("sixteen digits", u"1,000,000,000,000,000.00"_s, Why::TooLarge);
        none("sixteen digits, plain", u"1000000000000000"_s, Why::TooLarge);
        none("four hundred digits", u"1"_s + QString(400, u'0'), Why::TooLarge);
        none("sixteen digits, then letters", u"1000000000000000x"_s, Why::NotANumber);
        none("sixteen digits, grouped badly", u"1,000,000,000,000,000,00"_s, Why::NotANumber);
        none("empty", QString(), Why::NotANumber);
        none("blanks", u"   "_s, Why::NotANumber);
        none("minus alone", u"-"_s, Why::NotANumber);
        none("point alone", u"."_s, Why::NotANumber);
        none("minus point alone", u"-."_s, Why::NotANumber);
        none("letters", u"tiada"_s, Why::NotANumber);
        none("a currency", u"RM5"_s, Why::NotANumber);
        none("a group of two", u"1,23"_s, Why::NotANumber);
        none("a group of four", u"1,2345"_s, Why::NotANumber);
        none("a first group of four", u"1234,567"_s, Why::NotANumber);
        none("a comma first", u",123"_s, Why::NotANumber);
        none("a comma after the point", u"1.2,3"_s, Why::NotANumber);
        none("two points", u"1.2.3"_s, Why::NotANumber);
        none("a blank inside", u"1 234"_s, Why::NotANumber);
        none("a blank after the minus", u"- 5"_s, Why::NotANumber);
        none("a plus", u"+5"_s, Why::NotANumber);
        none("two minuses", u"--5"_s, Why::NotANumber);
        none("an exponent", u"1e3"_s, Why::NotANumber);
        none("a line break around", u"5\n"_s, Why::NotANumber);
        none("not ASCII digits", u"١٢٣"_s, Why::NotANumber);
        none("a blank not ASCII", u"5\u00a0"_s, Why::NotANumber);
        none("a NUL", QString(u"5\0"_s), Why::NotANumber);
    }
    void everyReaderAgrees()
    {
        QFETCH(QString, text);
        QFETCH(qint64, sen);
        QFETCH(Why, why);
        const bool isAmount = sen != kNone;
        const QByteArray utf8 = text.toUtf8();

        // The store, on the text and on its bytes.
        for (const money::Read& r : {money::stored(text), money::stored(QByteArrayView(utf8))}) {
            QCOMPARE(bool(r), isAmount);
            if (isAmount)
                QCOMPARE(r->count(), sen);
            else
                QCOMPARE(r.why, why);
        }

        // The checks on the bytes of a selection.
        QCOMPARE(checks::bytes::sen(utf8), isAmount ? std::optional(sen) : std::nullopt);

        // The checks on the texts: the field holds an amount, and the sum sees it to the sen.
        const auto found = [&](const QString& total) {
            return checks::money({text, u"0.00"_s, u"0.00"_s, total, u"0.00"_s});
        };
        if (isAmount) {
            const QString exact = money::text(money::Sen::of(sen));
            QVERIFY(!saysNoAmount(found(exact), u"Tunggakan"));
            QVERIFY(!saysSumWrong(found(exact)));
            const qint64 other = sen == money::kMaxSen ? sen - 1 : sen + 1;
            QVERIFY(saysSumWrong(found(money::text(money::Sen::of(other)))));
        } else {
            QVERIFY(saysNoAmount(found(u"0.00"_s), u"Tunggakan"));
        }
        const auto asTotal = checks::money({u"0.00"_s, u"0.00"_s, u"0.00"_s, text, text});
        QCOMPARE(saysNoAmount(asTotal, u"Jumlah perlu bayar"), !isAmount);
        QCOMPARE(saysNoAmount(asTotal, u"Bayaran Terakhir RM"), !isAmount);

        // The totals each store keeps.
        store::kept::Totals t;
        t.add({text, text, text, text, text}, 1);
        for (int i = 0; i < store::kept::kSums; ++i) {
            QCOMPARE(t.sums[size_t(i)].count(), isAmount ? sen : 0);
            QCOMPARE(t.tooLarge[size_t(i)], why == Why::TooLarge);
        }

        // The receipts.
        QCOMPARE(receipts::sen(text), isAmount ? std::optional(sen) : std::nullopt);

        // The money format of the selection's copy keeps the amount (or its being none) as it is.
        const money::Read copied = money::stored(QByteArrayView(reports::moneyOrSameUtf8(utf8)));
        QCOMPARE(copied.sen, isAmount ? std::optional(money::Sen::of(sen)) : std::nullopt);
        if (!isAmount)
            QCOMPARE(copied.why, why);
        else
            QCOMPARE(reports::moneyOrSameUtf8(utf8), money::text(*copied).toUtf8());
    }
};

QTEST_GUILESS_MAIN(TestStoredAmounts)
#include "test_stored_amounts.moc"
