// The reading of a file of readings: byte-order mark, commas or semicolons, quotes, line ends,
// columns in any order, and the files refused with the reason.
#include "readings/csv.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using namespace kelumbar::readings;

namespace {

// Each line as "line|No|Gerai|Bacaan|Tarikh".
QStringList said(const csv::File& f)
{
    QStringList out;
    // The line number goes in first, then the four texts in one arg() call, so a percent sign
    // inside a text is never taken for another placeholder.
    for (const csv::Line& l : f.lines)
        out << u"%1|%2|%3|%4|%5"_s.arg(l.line).arg(l.no, l.gerai, l.bacaan, l.tarikh);
    return out;
}

} // namespace

class TestReadingFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A row with a `why` must be refused with a reason that contains it. With `why` empty the file
    // must parse, even when it holds no lines at all.
    void files_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("lines"); // empty with `why`: refused
        QTest::addColumn<QString>("why");
        // Whether the header has a Gerai column, not whether the lines fill it. Refused rows give
        // false, which files() never compares.
        QTest::addColumn<bool>("gerai");
        QTest::newRow("plain, LF")
            << QByteArray("No,Gerai,Bacaan,Tarikh\n1,Pasar,154,01/12/2026\n2,Pasar,200,\n")
            << QStringList{u"2|1|Pasar|154|01/12/2026"_s, u"3|2|Pasar|200|"_s} << QString() << true;
        // Were the three mark bytes kept as text, the first column's name would no longer be No.
        QTest::newRow("byte-order mark, CRLF")
            << QByteArray("\xEF\xBB\xBFNo,Bacaan\r\n1,154\r\n2,200\r\n")
            << QStringList{u"2|1||154|"_s, u"3|2||200|"_s} << QString() << false;
        // Split at its comma, 1,540 would fall apart into 1 and 540; with semicolons between the
        // columns it stays one text.
        QTest::newRow("semicolons, decimal commas stay")
            << QByteArray("No;Bacaan;Tarikh\n1;1,540;01/12/2026\n")
            << QStringList{u"2|1||1,540|01/12/2026"_s} << QString() << false;
        QTest::newRow("quoted, a comma and a quote inside")
            << QByteArray("No,Gerai,Bacaan\n\"7\",\"Pasar, Besar\",\"154\"\n\"8\",\"Kedai "
                          "\"\"Baru\"\"\",\"9\"\n")
            << QStringList{u"2|7|Pasar, Besar|154|"_s, u"3|8|Kedai \"Baru\"|9|"_s} << QString()
            << true;
        QTest::newRow("a quoted line break")
            << QByteArray("No,Gerai,Bacaan\n1,\"Pasar\nBesar\",154\n2,Pasar,160\n")
            << QStringList{u"2|1|Pasar\nBesar|154|"_s, u"4|2|Pasar|160|"_s} << QString() << true;
        QTest::newRow("columns in another order and case, others left")
            << QByteArray("nama,BACAAN,tarikh,no\nAli,154,01/12/2026,12\n")
            << QStringList{u"2|12||154|01/12/2026"_s} << QString() << false;
        QTest::newRow("blanks around and blank lines")
            << QByteArray("No , Bacaan\n\n 1 ,  154 \n,\n\r\n2,160")
            << QStringList{u"3|1||154|"_s, u"6|2||160|"_s} << QString() << false;
        QTest::newRow("CR alone") << QByteArray("No,Bacaan\r1,154\r") << QStringList{u"2|1||154|"_s}
                                  << QString() << false;
        QTest::newRow("a short line") << QByteArray("No,Gerai,Bacaan,Tarikh\n1\n")
                                      << QStringList{u"2|1|||"_s} << QString() << true;
        QTest::newRow("no lines but the header")
            << QByteArray("No,Bacaan\n") << QStringList{} << QString() << false;
        QTest::newRow("empty") << QByteArray() << QStringList{} << u"kosong"_s << false;
        QTest::newRow("only blank lines")
            << QByteArray("\n\r\n ,\n") << QStringList{} << u"kosong"_s << false;
        QTest::newRow("no header: numbers first")
            << QByteArray("1,154\n2,160\n") << QStringList{} << u"Lajur No tiada"_s << false;
        QTest::newRow("Bacaan missing") << QByteArray("No,Gerai,Tarikh\n1,Pasar,01/12/2026\n")
                                        << QStringList{} << u"Lajur Bacaan tiada"_s << false;
        QTest::newRow("a column twice") << QByteArray("No,Bacaan,bacaan\n1,2,3\n") << QStringList{}
                                        << u"Lajur Bacaan berulang"_s << false;
        // The length is given because the bytes would otherwise end before the NUL: 10 of header,
        // 3 of "1,1" and the NUL make 14, which leaves the last byte of the literal out.
        QTest::newRow("not text: a NUL") << QByteArray("No,Bacaan\n1,1\0\x01", 14) << QStringList{}
                                         << u"bukan fail teks"_s << false;
        QTest::newRow("not text: no UTF-8") << QByteArray("No,Bacaan\n1,\xff\xfe\n")
                                            << QStringList{} << u"bukan fail teks UTF-8"_s << false;
        QTest::newRow("a quote never closed")
            << QByteArray("No,Bacaan\n1,\"154\n2,160\n") << QStringList{}
            << u"baris 2 tidak ditutup"_s << false;
    }
    void files()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, lines);
        QFETCH(QString, why);
        QFETCH(bool, gerai);
        QString reason;
        const auto f = csv::parse(bytes, &reason);
        if (!why.isEmpty()) {
            QVERIFY(!f);
            QVERIFY2(reason.contains(why), qPrintable(reason));
            return;
        }
        QVERIFY2(f, qPrintable(reason));
        QCOMPARE(said(*f), lines);
        QCOMPARE(f->gerai, gerai);
    }

    // What the program writes reads back the same, whatever the texts hold.
    void writtenReadsBack()
    {
        const QList<csv::Line> lines{{2, u"1"_s, u"Pasar, Besar"_s, u"154"_s, u"01/12/2026"_s},
                                     {3, u"2"_s, u"Kedai \"Baru\""_s, u"1,540.5"_s, u""_s},
                                     {4, u"3"_s, u"Dua\r\nbaris"_s, u"9"_s, u"x;y"_s}};
        const auto back = csv::parse(csv::write(lines));
        QVERIFY(back);
        // Compared first, as the loop indexes both lists by the count written. The line numbers
        // themselves are not compared.
        QCOMPARE(back->lines.size(), lines.size());
        for (qsizetype i = 0; i < lines.size(); ++i) {
            QCOMPARE(back->lines[i].no, lines[i].no);
            QCOMPARE(back->lines[i].gerai, lines[i].gerai);
            QCOMPARE(back->lines[i].bacaan, lines[i].bacaan);
            QCOMPARE(back->lines[i].tarikh, lines[i].tarikh);
        }
    }

    void tooLarge()
    {
        QString why;
        // One byte over the limit. These bytes hold no header either, so the reason is checked to
        // show that the size is what refused them.
        QVERIFY(!csv::parse(QByteArray(csv::kMaxBytes + 1, 'a'), &why));
        QVERIFY2(why.contains(u"terlalu besar"_s), qPrintable(why));
    }
};

QTEST_MAIN(TestReadingFile)
#include "test_reading_file.moc"
