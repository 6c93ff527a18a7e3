// Amounts in Malay words, as a receipt writes them: one table of cases.
#include "receipts/words.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using namespace kelumbar;
using namespace kelumbar::receipts;

// Checks the chain from amount text to receipt wording: a text is parsed to a whole number of sen,
// and that number is turned into Malay words or back into grouped digits. Qt Test runs each
// function ending in _data first, then calls its partner once per row. Texts that are no usable
// amount must give an empty optional.
class TestWords : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void words_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("words");
        // The amount is both the input and the row name, so a failure shows which amount broke.
        // With no sen the "dan ... Sen" part is missing, and below one ringgit only the sen are
        // written.
        const QList<std::pair<const char*, const char16_t*>> cases{
            {"1,234.50", u"Seribu Dua Ratus Tiga Puluh Empat dan Lima Puluh Sen"},
            {"1,001.00", u"Seribu Satu"},
            {"1,100.00", u"Seribu Seratus"},
            {"11,000.00", u"Sebelas Ribu"},
            {"101,000.00", u"Seratus Satu Ribu"},
            {"2,000,000.00", u"Dua Juta"},
            {"0.05", u"Lima Sen"},
            {"0.01", u"Satu Sen"},
            {"0.10", u"Sepuluh Sen"},
            {"10.00", u"Sepuluh"},
            {"19.00", u"Sembilan Belas"},
            {"20.50", u"Dua Puluh dan Lima Puluh Sen"},
            {"99.99", u"Sembilan Puluh Sembilan dan Sembilan Puluh Sembilan Sen"},
            {"100.00", u"Seratus"},
            {"110.00", u"Seratus Sepuluh"},
            {"999,999.99",
             u"Sembilan Ratus Sembilan Puluh Sembilan Ribu Sembilan Ratus Sembilan Puluh "
             u"Sembilan dan Sembilan Puluh Sembilan Sen"},
            {"1,000,000.00", u"Satu Juta"},
            {"12,345,678.90",
             u"Dua Belas Juta Tiga Ratus Empat Puluh Lima Ribu Enam Ratus Tujuh Puluh Lapan "
             u"dan Sembilan Puluh Sen"},
            // One directly before ribu is "se-", before juta and bilion it is "Satu".
            {"1,001,000.00", u"Satu Juta Seribu"},
            {"21,000.00", u"Dua Puluh Satu Ribu"},
            {"1,000,000,000.00", u"Satu Bilion"},
            {"3,000,011,001.00", u"Tiga Bilion Sebelas Ribu Satu"},
            {"111.11", u"Seratus Sebelas dan Sebelas Sen"},
            {"1.00", u"Satu"},
            {"12.00", u"Dua Belas"},
            {"70.07", u"Tujuh Puluh dan Tujuh Sen"},
            {"30", u"Tiga Puluh"},                      // as a box may hold it
            {"25.005", u"Dua Puluh Lima dan Satu Sen"}, // rounded as the money format rounds
            {"0.00", u"Kosong"},
        };
        for (const auto& [amount, words] : cases)
            QTest::newRow(amount) << QString::fromLatin1(amount) << QString::fromUtf16(words);
    }
    void words()
    {
        QFETCH(QString, amount);
        QFETCH(QString, words);
        const auto s = sen(amount);
        // QVERIFY leaves the function on failure, so an empty optional is not dereferenced below.
        QVERIFY(s);
        // Qualified because the fetched QString and this test function are both called words too.
        QCOMPARE(receipts::words(*s), words);
        QCOMPARE(inWords(*s), u"Ringgit Malaysia %1 Sahaja"_s.arg(words));
    }

    void theWholeText()
    {
        QCOMPARE(inWords(*sen(u"1,234.50")),
                 u"Ringgit Malaysia Seribu Dua Ratus Tiga Puluh Empat dan Lima Puluh Sen Sahaja"_s);
        // The argument counts sen, so 5 is five sen, not five ringgit.
        QCOMPARE(inWords(5), u"Ringgit Malaysia Lima Sen Sahaja"_s);
    }

    void senOfTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("sen");
        QTest::addColumn<QString>("money");
        // QFETCH needs the exact column type, so the plain int literals are cast to qint64.
        QTest::newRow("grouped") << u"1,234.50"_s << qint64(123450) << u"1,234.50"_s;
        QTest::newRow("no decimals") << u"30"_s << qint64(3000) << u"30.00"_s;
        QTest::newRow("one decimal") << u"0.5"_s << qint64(50) << u"0.50"_s;
        QTest::newRow("negative") << u"-20.05"_s << qint64(-2005) << u"-20.05"_s;
        // 0.125 is 12.5 sen, and the half goes up to 13, which prints as 0.13.
        QTest::newRow("half a sen up") << u"0.125"_s << qint64(13) << u"0.13"_s;
        QTest::newRow("millions") << u"12345678.9"_s << qint64(1234567890) << u"12,345,678.90"_s;
    }
    void senOfTexts()
    {
        QFETCH(QString, text);
        QFETCH(qint64, sen);
        QFETCH(QString, money);
        // The local sen hides the function, hence the qualified call.
        QCOMPARE(receipts::sen(text), std::optional<qint64>(sen));
        QCOMPARE(receipts::money(sen), money);
    }

    void noNumberNoSen()
    {
        QVERIFY(!sen(u"RM 30"));
        QVERIFY(!sen(u""));
        QVERIFY(!sen(u"1e5"));
        // Twenty nines exceed what a qint64 can hold, even before conversion to sen.
        QVERIFY(!sen(u"99999999999999999999"));
    }
};

// The .moc include that follows is needed because the Q_OBJECT class is defined in a .cpp.
QTEST_MAIN(TestWords)
#include "test_words.moc"
