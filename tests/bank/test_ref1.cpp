// The payer's reference: eight digits of the account's key and a Luhn digit that catches every
// single mistyped digit and every swap of neighbouring digits but 09 and 90.
#include "bank/ref1.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using namespace kelumbar;

// Checks the reference of an account in both directions, from key to text and back, and how far
// its Luhn digit catches typing mistakes. Known answers fix the digit itself. Two loops then spoil
// valid references in a systematic way and count their cases, so a loop that skipped some would
// fail as well. The last table feeds readRef1 with texts as a payer may type them and expects
// either a key or a reason, not both.
class TestRef1 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void ofAnAccount_data()
    {
        QTest::addColumn<qint64>("key");
        QTest::addColumn<QString>("ref");
        // The key is padded to 00001234. From the right, doubling every second digit gives 8 + 3 +
        // 4 + 1 = 16, and 4 brings that to 20.
        QTest::newRow("1234") << qint64(1234) << u"000012344"_s;
        QTest::newRow("1") << qint64(1) << u"000000018"_s;
        QTest::newRow("0") << qint64(0) << u"000000000"_s;
        QTest::newRow("eight nines") << qint64(99999999) << u"999999998"_s;
        // Eight digits is the least width and not a limit: a longer key is kept whole and the
        // reference grows to ten characters.
        QTest::newRow("nine digits") << qint64(123456789) << u"1234567897"_s;
    }
    void ofAnAccount()
    {
        QFETCH(qint64, key);
        QFETCH(QString, ref);
        QCOMPARE(bank::ref1(key), ref);
        QVERIFY(bank::luhnHolds(ref));
        QCOMPARE(bank::readRef1(ref).key, std::optional<qint64>(key));
    }

    // The digit of a number that card numbers made known: 7992739871 gives 3.
    void luhnKnownAnswers()
    {
        QCOMPARE(bank::luhnDigit(u"7992739871"), 3);
        QVERIFY(bank::luhnHolds(u"79927398713"));
        QVERIFY(!bank::luhnHolds(u"79927398710"));
        // -1 means that no digit can be worked out, for an empty text as for one with a letter in
        // it.
        QCOMPARE(bank::luhnDigit(u""), -1);
        QCOMPARE(bank::luhnDigit(u"12a4"), -1);
        // A check digit alone has no number before it to check, so it is refused although its sum
        // is 0.
        QVERIFY(!bank::luhnHolds(u"0"));
    }

    // Every digit of several references changed to each other digit: the check refuses each.
    void everySingleDigitErrorCaught()
    {
        int tried = 0;
        for (qint64 key :
             {qint64(1), qint64(1234), qint64(4711), qint64(90909090), qint64(12345678)}) {
            const QString ref = bank::ref1(key);
            // The loop runs over the whole reference, so a mistake in the check digit itself is
            // tried too.
            for (qsizetype i = 0; i < ref.size(); ++i)
                for (char16_t d = u'0'; d <= u'9'; ++d) {
                    if (ref[i] == QChar(d))
                        continue;
                    QString wrong = ref;
                    wrong[i] = QChar(d);
                    QVERIFY2(!bank::luhnHolds(wrong), qPrintable(wrong));
                    ++tried;
                }
        }
        // Five references of nine places, with nine other digits at each place, make 405.
        QCOMPARE(tried, 5 * 9 * 9);
    }

    // Every pair of different neighbouring digits swapped, at every place of a reference, the
    // check digit's too: caught unless the pair is 0 and 9, which Luhn cannot see.
    void everyNeighbourSwapCaughtBut09()
    {
        int tried = 0;
        // Place 7 is the last start of a pair; there the second digit is the check digit.
        for (qsizetype i = 0; i < 8; ++i)
            for (char16_t a = u'0'; a <= u'9'; ++a)
                for (char16_t b = u'0'; b <= u'9'; ++b) {
                    if (a == b)
                        continue;
                    // A valid reference holding a and b at places i and i + 1.
                    QString ref;
                    // At place 7 the digit b cannot be set, since it must come out as the check
                    // digit. Another digit is varied until it does; the ten values give ten
                    // different check digits, so one of them fits.
                    for (char16_t first = u'0'; first <= u'9' && ref.isEmpty(); ++first) {
                        QString digits = u"31415926"_s;
                        // The varied digit stands clear of the pair: at the front, or at place 7
                        // when the pair itself is at the front.
                        digits[i == 0 ? 7 : 0] = QChar(first);
                        digits[i] = QChar(a);
                        if (i + 1 < 8)
                            digits[i + 1] = QChar(b);
                        const QString r = digits + QChar(u'0' + bank::luhnDigit(digits));
                        if (r[i] == QChar(a) && r[i + 1] == QChar(b))
                            ref = r;
                    }
                    QVERIFY2(!ref.isEmpty(),
                             qPrintable(u"%1 %2 at %3"_s.arg(QChar(a)).arg(QChar(b)).arg(i)));
                    QString swapped = ref;
                    std::swap(swapped[i], swapped[i + 1]);
                    // A doubled 9 is 18, whose digits add to 9, and a doubled 0 is 0. Both count
                    // the same at either place, so swapping them leaves the sum as it was.
                    const bool nineZero = (a == u'0' && b == u'9') || (a == u'9' && b == u'0');
                    QVERIFY2(bank::luhnHolds(swapped) == nineZero,
                             qPrintable(ref + u" -> "_s + swapped));
                    ++tried;
                }
        // Eight places with 10 * 9 ordered pairs of different digits make 720.
        QCOMPARE(tried, 8 * 90);
    }

    // In the refused rows the key 0 only fills the column; the test compares a key when one was
    // read.
    void readingRefusals_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("key");
        QTest::addColumn<QString>("why");
        QTest::newRow("as printed") << u"000012344"_s << qint64(1234) << QString();
        QTest::newRow("blanks") << u"  000012344 "_s << qint64(1234) << QString();
        // Leading zeros add nothing to the Luhn sum, so a reference that lost them in a
        // spreadsheet still gives its account.
        QTest::newRow("zeros dropped") << u"12344"_s << qint64(1234) << QString();
        QTest::newRow("wrong digit")
            << u"000012345"_s << qint64(0) << u"Digit semak Ref-1 000012345 salah."_s;
        QTest::newRow("swapped") << u"000021344"_s << qint64(0)
                                 << u"Digit semak Ref-1 000021344 salah."_s;
        QTest::newRow("letters") << u"A00012344"_s << qint64(0)
                                 << u"Ref-1 \"A00012344\" bukan nombor rujukan akaun."_s;
        QTest::newRow("empty") << u""_s << qint64(0) << u"Tiada Ref-1."_s;
        // Nineteen digits are refused for their length, with the message for a text that is no
        // reference and not the one for a wrong check digit.
        QTest::newRow("too long") << u"1234567890123456789"_s << qint64(0)
                                  << u"Ref-1 \"1234567890123456789\" bukan nombor rujukan akaun."_s;
    }
    void readingRefusals()
    {
        QFETCH(QString, text);
        QFETCH(qint64, key);
        QFETCH(QString, why);
        const auto r = bank::readRef1(text);
        QCOMPARE(r.why, why);
        QCOMPARE(r.key.has_value(), why.isEmpty());
        if (r.key)
            QCOMPARE(*r.key, key);
    }
};

QTEST_APPLESS_MAIN(TestRef1)
#include "test_ref1.moc"
