// The bank's CSV file read on a table of files: encodings with and without a byte-order mark,
// the three delimiters, quoted fields, the line ends, a quote left open.
#include "bank/csv.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using namespace kelumbar::bank;

// Feeds short byte strings to the CSV reader and compares what comes back: the rows, the delimiter
// and encoding it settled on, and the error text. files_data fills a table and Qt Test runs files
// once for each entry, so the column names and types there must match the QFETCH calls. The other
// tests call the reader directly, and none depends on another having run.
Q_DECLARE_METATYPE(QList<QStringList>)

class TestCsv : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void files_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QList<QStringList>>("rows");
        QTest::addColumn<QString>("delimiter");
        QTest::addColumn<int>("encoding");
        const int utf8 = int(csv::Encoding::Utf8), w1252 = int(csv::Encoding::Windows1252),
                  utf16 = int(csv::Encoding::Utf16);
        QTest::newRow("comma") << QByteArray("ID,Tarikh,Amaun\r\nT1,01/12/2026,10.00\r\n")
                               << QList<QStringList>{{u"ID"_s, u"Tarikh"_s, u"Amaun"_s},
                                                     {u"T1"_s, u"01/12/2026"_s, u"10.00"_s}}
                               << u","_s << utf8;
        QTest::newRow("UTF-8 with its mark")
            << QByteArray("\xEF\xBB\xBFNama;Amaun\nJos\xC3\xA9;1,234.50\n")
            << QList<QStringList>{{u"Nama"_s, u"Amaun"_s}, {u"José"_s, u"1,234.50"_s}} << u";"_s
            << utf8;
        // The literal is split before the 5 because a hex escape takes every hex digit after it.
        // An E9 followed by a space cannot be UTF-8, which rules that encoding out. Lone carriage
        // returns end the lines.
        QTest::newRow("Windows-1252")
            << QByteArray("Nama\tAmaun\rJos\xE9 \x96 Caf\xE9\t\x80"
                          "5\r")
            << QList<QStringList>{{u"Nama"_s, u"Amaun"_s}, {u"José – Café"_s, u"€5"_s}} << u"\t"_s
            << w1252;
        // Spaces around an unquoted field stay, those before an opening quote go, and one after
        // the closing quote is kept, giving "y ". The last row counts without a line end.
        QTest::newRow("quoted")
            << QByteArray("a,b,c\n\"1,5\",\"say \"\"hi\"\"\",\"two\nlines\"\n x , \"y\" ,z")
            << QList<QStringList>{{u"a"_s, u"b"_s, u"c"_s},
                                  {u"1,5"_s, u"say \"hi\""_s, u"two\nlines"_s},
                                  {u" x "_s, u"y "_s, u"z"_s}}
            << u","_s << utf8;
        QTest::newRow("semicolons, commas in amounts")
            << QByteArray("ID;Amaun;Ref\nT1;1,234.50;000012344\nT2;\"2,000.00\";000000018\n")
            << QList<QStringList>{{u"ID"_s, u"Amaun"_s, u"Ref"_s},
                                  {u"T1"_s, u"1,234.50"_s, u"000012344"_s},
                                  {u"T2"_s, u"2,000.00"_s, u"000000018"_s}}
            << u";"_s << utf8;
        // An empty line is a row of one empty field, while the final line end adds no row.
        QTest::newRow("empty fields and an empty line")
            << QByteArray("a,,c\n\n,,\n")
            << QList<QStringList>{{u"a"_s, u""_s, u"c"_s}, {u""_s}, {u""_s, u""_s, u""_s}} << u","_s
            << utf8;
        // The length is given because the bytes hold zeros, and a plain C string would stop after
        // the "a".
        QTest::newRow("UTF-16") << QByteArray("\xFF\xFE"
                                              "a\0,\0b\0\n\0",
                                              10)
                                << QList<QStringList>{{u"a"_s, u"b"_s}} << u","_s << utf16;
    }
    void files()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QList<QStringList>, rows);
        QFETCH(QString, delimiter);
        QFETCH(int, encoding);
        const csv::Parsed p = csv::read(bytes);
        QCOMPARE(p.error, QString());
        QCOMPARE(p.rows, rows);
        QCOMPARE(QString(p.delimiter), delimiter);
        QCOMPARE(int(p.encoding), encoding);
    }

    // Each row knows the line it begins on, a quoted line break counted.
    void linesOfRows()
    {
        const csv::Parsed p = csv::read("h\r\n\"a\r\nb\"\r\nc\r\nd");
        QCOMPARE(p.rows.size(), 4);
        QCOMPARE(p.lines, (QList<int>{1, 2, 4, 5}));
    }

    void aQuoteLeftOpen()
    {
        const csv::Parsed p = csv::read("a,b\n1,\"2\n3,4\n");
        QCOMPARE(p.error, u"Petikan (\") yang dibuka pada baris 2 tidak ditutup."_s);
    }

    // Bytes that are no UTF-8 are Windows-1252, every one of them a character.
    void everyByteIsACharacter()
    {
        QByteArray all;
        // Leaves 249 of the 255 values. 0x80 comes right after 0x7F, a continuation byte with no
        // lead, so the text cannot pass as UTF-8.
        for (int b = 1; b < 256; ++b)
            if (b != '\n' && b != '\r' && b != ',' && b != ';' && b != '\t' && b != '"')
                all += char(b);
        csv::Encoding e;
        const QString t = csv::decode(all, &e);
        QCOMPARE(e, csv::Encoding::Windows1252);
        QCOMPARE(t.size(), all.size());
        QCOMPARE(t[t.indexOf(u'€')], QChar(u'€'));
        QVERIFY(t.contains(u'ÿ'));
    }
};

QTEST_APPLESS_MAIN(TestCsv)
#include "test_bank_csv.moc"
