// The money format as the copy into the selection applies it in SQL, and the block lists
// read straight from the tables.
#include "printing/recording_surface.h"
#include "reports/blocks.h"
#include "reports/money_sql.h"
#include "reports/report.h"
#include "reports/totals.h"
#include "store/figures/numbers.h"
#include "store/schema/connection.h"
#include "support/testdb.h"

#include <QRandomGenerator>
#include <QSqlQuery>
#include <QtTest>
#include <cstring>

using namespace Qt::StringLiterals;
using namespace kelumbar;

class TestReportPieces : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void moneyAsTheNumberRules_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("whole") << u"7"_s << u"7.00"_s;
        QTest::newRow("thousands") << u"1234.5"_s << u"1,234.50"_s;
        QTest::newRow("millions") << u"1234567.891"_s << u"1,234,567.89"_s;
        // 0.125 is exact in binary, so this is a true half. It goes up to 0.13, where rounding
        // halves to the even digit would give 0.12.
        QTest::newRow("half rounds up") << u"0.125"_s << u"0.13"_s;
        // The carry runs through every nine, which adds a seventh digit before the point and with
        // it a second comma.
        QTest::newRow("carry into a new digit") << u"999999.995"_s << u"1,000,000.00"_s;
        QTest::newRow("below half") << u"2.6749"_s << u"2.67"_s;
        QTest::newRow("leading zeros") << u"000012.5"_s << u"12.50"_s;
        QTest::newRow("negative") << u"-1234.5"_s << u"-1,234.50"_s;
        // The sign is judged after rounding: -0.004 becomes zero and loses its minus, while -0.005
        // in the next row is a half, goes away from zero and keeps it.
        QTest::newRow("negative zero") << u"-0.004"_s << u"0.00"_s;
        QTest::newRow("negative rounds to a cent") << u"-0.005"_s << u"-0.01"_s;
        QTest::newRow("point at the end") << u"5."_s << u"5.00"_s;
        QTest::newRow("point first") << u".5"_s << u"0.50"_s;
        QTest::newRow("formatted") << u"12,345.60"_s << u"12,345.60"_s;
        QTest::newRow("blanks") << u" 3 "_s << u"3.00"_s;
        // Still below 2^53, about 9.007 quadrillion, so a double holds this whole number exactly
        // and no digit may change.
        QTest::newRow("sixteen digits") << u"1234567890123456"_s << u"1,234,567,890,123,456.00"_s;
        // A text that does not read as an amount must come back exactly as it was, not as zero or
        // empty.
        QTest::newRow("no amount") << u"RM5"_s << u"RM5"_s;
        QTest::newRow("bad grouping") << u"1,23"_s << u"1,23"_s;
        QTest::newRow("minus alone") << u"-"_s << u"-"_s;
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("not ASCII") << u"٣"_s << u"٣"_s;
        QTest::newRow("grouped without cents") << u"1,234"_s << u"1,234.00"_s;
        // Commas count only where they part groups of three. "1,234" has one digit and then three,
        // but here four digits stand before the comma, so the text is left alone.
        QTest::newRow("group too long") << u"1234,567"_s << u"1234,567"_s;
        QTest::newRow("minus point") << u"-.5"_s << u"-0.50"_s;
        QTest::newRow("point alone") << u"."_s << u"."_s;
        QTest::newRow("long fraction")
            << u"1.0000000000000000000000000000000000000000000000000000000000000000005"_s
            << u"1.00"_s;
    }
    void moneyAsTheNumberRules()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(numbers::moneyOrSame(text), expected); // the rule itself
        QCOMPARE(QString::fromUtf8(reports::moneyOrSameUtf8(text.toUtf8())), expected);
        // Both readers return an optional, so for a text such as "RM5" the comparison also holds
        // them to refusing together.
        QCOMPARE(reports::readDoubleUtf8(text.toUtf8()), numbers::readDouble(text));
    }

    // The quick path of the copy gives what the number rules give, over many texts.
    void moneyAgreesWithTheNumberRules()
    {
        // The fixed seed gives the same texts on each run, so a failure can be repeated.
        QRandomGenerator rng(20260322);
        // Of the 22 characters four are nines and three are commas, which makes long carries and
        // odd groupings far more frequent than an even choice would.
        const QString alphabet = u"0123456789999500-.,,, "_s;
        for (int i = 0; i < 200000; ++i) {
            QString t;
            // Of every four texts, one is already formatted by the number rules, two are plain
            // decimals and one is a random string.
            if (i % 4 == 1) {
                t = numbers::money(double(rng.bounded(100000000)) / 100.0 - 500000.0);
            } else if (i % 2 == 0) {
                // The fraction is padded with zeros to a width of 1 to 5 and never cut: 7 at width
                // 3 gives ".007", while 12345 at width 2 stays whole.
                t = QString::number(rng.bounded(2000000) - 1000000) + u'.' +
                    QString::number(rng.bounded(100000))
                        .rightJustified(int(rng.bounded(1, 6)), u'0');
            } else {
                const int n = int(rng.bounded(0, 14));
                for (int k = 0; k < n; ++k)
                    t += alphabet[int(rng.bounded(alphabet.size()))];
            }
            const QByteArray got = reports::moneyOrSameUtf8(t.toUtf8());
            const QByteArray want = numbers::moneyOrSame(t).toUtf8();
            if (got != want)
                QFAIL(qPrintable(u"\"%1\": %2 instead of %3"_s.arg(t, QString::fromUtf8(got),
                                                                   QString::fromUtf8(want))));
            // The totals read amounts by the same rule.
            const auto read = reports::readDoubleUtf8(t.toUtf8());
            const auto rule = numbers::readDouble(t);
            // The bytes are compared because == takes -0.0 and 0.0 for equal. The values are read
            // only when both exist: the first test has already caught the case where just one
            // does.
            if (read.has_value() != rule.has_value() ||
                (read && std::memcmp(&*read, &*rule, sizeof(double)) != 0))
                QFAIL(qPrintable(u"\"%1\" read differently"_s.arg(t)));
        }
    }

    void moneyInSql()
    {
        if (TestDb::onServer())
            QSKIP("a function of SQLite's own: a server's copy formats the last payment after "
                  "it");
        TestDb db;
        store::Connection conn(db.path());
        QVERIFY(conn.open(nullptr));
        QVERIFY(reports::registerMoneyFunction(conn.database()));
        QSqlQuery q(conn.database());
        QVERIFY(q.exec(
            u"SELECT kelumbar_money('1234.5'), kelumbar_money('tiada'), kelumbar_money(NULL), "
            "kelumbar_money('')"_s));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), u"1,234.50"_s);
        QCOMPARE(q.value(1).toString(), u"tiada"_s);
        QVERIFY(q.value(2).isNull());
        QVERIFY(!q.value(3).isNull());
        QCOMPARE(q.value(3).toString(), QString());
    }

    void blockListsReadFromTheTable_data()
    {
        QTest::addColumn<QString>("values"); // SQL values of Gerai, in order of adding
        QTest::addColumn<QStringList>("all");
        QTest::addColumn<QStringList>("selection");
        // A block is a run of equal neighbours, not a distinct value: the last A comes after B and
        // so is listed a second time.
        QTest::newRow("runs") << u"('A'),('A'),('B'),('A')"_s
                              << QStringList{u"Semua"_s, u"A"_s, u"B"_s, u"A"_s}
                              << QStringList{u"A"_s, u"B"_s, u"A"_s};
        QTest::newRow("no value and empty are one block")
            << u"(NULL),(''),('B'),(NULL)"_s
            << QStringList{u"Semua"_s, QString(), u"B"_s, QString()}
            << QStringList{QString(), u"B"_s, QString()};
        QTest::newRow("not ASCII") << u"('Pekan Ł'),('Pekan Ł'),('Pekan L')"_s
                                   << QStringList{u"Semua"_s, u"Pekan Ł"_s, u"Pekan L"_s}
                                   << QStringList{u"Pekan Ł"_s, u"Pekan L"_s};
        QTest::newRow("no row") << QString() << QStringList{u"Semua"_s} << QStringList();
    }
    void blockListsReadFromTheTable()
    {
        QFETCH(QString, values);
        QFETCH(QStringList, all);
        QFETCH(QStringList, selection);
        TestDb db;
        // The row without values skips both inserts, since VALUES with nothing after it is not
        // valid SQL, and leaves the tables empty.
        if (!values.isEmpty()) {
            db.exec(u"INSERT INTO bil_air (\"Gerai\") VALUES "_s + values);
            db.exec(u"INSERT INTO bil_air_aktif (\"Gerai\") VALUES "_s + values);
        }
        store::Connection conn(db.path());
        QVERIFY(conn.open(nullptr));
        // The third argument is put in front of the blocks, even when the table has no row;
        // std::nullopt puts nothing there.
        QCOMPARE(reports::readBlockList(conn.database(), u"bil_air"_s, reports::kSemua), all);
        QCOMPARE(reports::readBlockList(conn.database(), u"bil_air_aktif"_s, std::nullopt),
                 selection);
        // A table that does not exist gives no list at all, which callers can tell from the empty
        // list of an empty table.
        QVERIFY(!reports::readBlockList(conn.database(), u"tiada"_s, std::nullopt));
    }

    // Two amounts too large for the program in one block: the sum shows and prints as "-", and
    // nothing stops.
    void sumTooLargeForADoubleIsADash()
    {
        TestDb db;
        // This is 1e308, which a double can still hold, its largest value being about 1.8e308.
        // Only the sum of the two, 2e308, goes past the range.
        const QString huge = u"1"_s + QString(308, u'0');
        for (int i = 0; i < 2; ++i)
            db.addAccount({{u"Gerai"_s, u"A"_s},
                           {u"Nama"_s, u"Besar"_s},
                           {u"Bil_semasa"_s, huge},
                           {u"Tunggakan"_s, u"1.00"_s}},
                          u"bil_air_aktif"_s);
        store::Connection conn(db.path());
        QVERIFY(conn.open(nullptr));
        QString error;
        const auto totals = reports::blockTotals(conn.database(), u"A"_s, &error);
        QVERIFY2(totals, qPrintable(error));
        const QStringList captions = reports::totalCaptions(*totals);
        QCOMPARE(captions.value(0), u"Semasa : RM -"_s);
        // The overflow stays in its own column: the arrears of the same two accounts still add up,
        // 1.00 + 1.00.
        QCOMPARE(captions.value(1), u"Tunggak : RM 2.00"_s);

        printing::RecordingSurface paper;
        QSqlQuery rows(conn.database());
        QVERIFY(rows.exec(u"SELECT * FROM bil_air_aktif ORDER BY turutan"_s));
        reports::beginReport(paper, 1);
        reports::printReport(paper, u"Tajuk"_s, rows);
        paper.EndDoc();
        const auto texts = paper.allTexts();
        QVERIFY(!texts.isEmpty());
        // The totals are the last things printed, so they are found by counting back from the end,
        // whatever number of texts the heading and the rows take.
        QCOMPARE(texts.last().joined(), u"0.00"_s);         // BTRM total, the last item
        QCOMPARE(texts[texts.size() - 5].joined(), u"-"_s); // the current charges' total
        QCOMPARE(texts[texts.size() - 4].joined(), u"2.00"_s);
    }
};

QTEST_MAIN(TestReportPieces)
#include "test_report_pieces.moc"
