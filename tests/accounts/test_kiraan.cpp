#include "accounts/kiraan.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using namespace kelumbar::accounts;

Q_DECLARE_METATYPE(kelumbar::accounts::Boxes)

namespace {

// Boxes from "n=text" pairs; the others empty.
Boxes make(const QStringList& pairs)
{
    Boxes b;
    for (const QString& p : pairs) {
        const auto i = p.indexOf(u'=');
        b.set(p.left(i).toInt(), p.mid(i + 1));
    }
    for (const QString& p : pairs) // the charge box as given, even where the bill was set after it
        if (p.startsWith(u"13="_s))
            b.set(13, p.mid(3));
    return b;
}

QString dump(const Boxes& b)
{
    QStringList out;
    for (int n = 1; n <= 19; ++n)
        if (!b[n].isEmpty())
            out << u"%1=%2"_s.arg(n).arg(b[n]);
    return out.join(u' ');
}

// An account as a reading finds it: readings, price, arrears, other charges, total.
Boxes account(const QString& previous, const QString& current, const QString& price,
              const QString& arrears = u"0.00"_s, const QString& other = u"0.00"_s)
{
    return make({u"8="_s + previous, u"9="_s + current, u"12="_s + price, u"14=0.00"_s,
                 u"15="_s + arrears, u"16="_s + other, u"17=0.00"_s, u"18=0.00"_s, u"19=0.00"_s});
}

} // namespace

class TestKiraan : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The charge calculation followed by the money format, as the screen runs them.
    void okThenBentuk_data()
    {
        QTest::addColumn<Boxes>("in");
        QTest::addColumn<QString>("kadar");
        QTest::addColumn<QStringList>("plain"); // 10, 13, 17 as ok writes them
        QTest::addColumn<QStringList>("shown"); // 10, 11, 13, 14, 17 after bentuk
        QTest::newRow("120 to 154 at 0.57")
            << account(u"120"_s, u"154"_s, u"0.57"_s, u"25.00"_s) << u"3"_s
            << QStringList{u"34"_s, u"19.38"_s, u"44.38"_s}
            << QStringList{u"34.00"_s, u"34.00"_s, u"19.38"_s, u"19.38"_s, u"44.38"_s};
        QTest::newRow("exactly 3 stays")
            << account(u"0"_s, u"6"_s, u"0.5"_s) << u"5"_s << QStringList{u"6"_s, u"3"_s, u"3"_s}
            << QStringList{u"6.00"_s, u"6.00"_s, u"3.00"_s, u"3.00"_s, u"3.00"_s};
        QTest::newRow("2.99 takes the minimum")
            << account(u"10"_s, u"11"_s, u"2.99"_s) << u"5"_s << QStringList{u"1"_s, u"5"_s, u"5"_s}
            << QStringList{u"1.00"_s, u"1.00"_s, u"5.00"_s, u"5.00"_s, u"5.00"_s};
        QTest::newRow("minimum 5, charge 4 stays")
            << account(u"0"_s, u"8"_s, u"0.5"_s) << u"5"_s << QStringList{u"8"_s, u"4"_s, u"4"_s}
            << QStringList{u"8.00"_s, u"8.00"_s, u"4.00"_s, u"4.00"_s, u"4.00"_s};
        QTest::newRow("minimum 2, charge 2.50 gives 2")
            << account(u"0"_s, u"5"_s, u"0.5"_s) << u"2"_s << QStringList{u"5"_s, u"2"_s, u"2"_s}
            << QStringList{u"5.00"_s, u"5.00"_s, u"2.00"_s, u"2.00"_s, u"2.00"_s};
        QTest::newRow("stored minimum written as its number")
            << account(u"0"_s, u"1"_s, u"1"_s) << u"3.50"_s
            << QStringList{u"1"_s, u"3.5"_s, u"3.5"_s}
            << QStringList{u"1.00"_s, u"1.00"_s, u"3.50"_s, u"3.50"_s, u"3.50"_s};
        QTest::newRow("reading below the previous")
            << account(u"154"_s, u"120"_s, u"0.57"_s) << u"3"_s
            << QStringList{u"-34"_s, u"3"_s, u"3"_s}
            << QStringList{u"-34.00"_s, u"-34.00"_s, u"3.00"_s, u"3.00"_s, u"3.00"_s};
        QTest::newRow("double charge has no long fraction")
            << account(u"0"_s, u"3"_s, u"1.1"_s) << u"3"_s
            << QStringList{u"3"_s, u"3.3"_s, u"3.3"_s}
            << QStringList{u"3.00"_s, u"3.00"_s, u"3.30"_s, u"3.30"_s, u"3.30"_s};
        // Totals in double precision: six digits before the point keep their cents.
        QTest::newRow("six-digit total keeps its cents")
            << account(u"120"_s, u"154"_s, u"0.57"_s, u"123,456.78"_s, u"0.01"_s) << u"3"_s
            << QStringList{u"34"_s, u"19.38"_s, u"123476.17"_s}
            << QStringList{u"34.00"_s, u"34.00"_s, u"19.38"_s, u"19.38"_s, u"123,476.17"_s};
        QTest::newRow("thousands separators read back")
            << account(u"1,000"_s, u"1,034"_s, u"0.57"_s, u"1,000.00"_s) << u"3"_s
            << QStringList{u"34"_s, u"19.38"_s, u"1019.38"_s}
            << QStringList{u"34.00"_s, u"34.00"_s, u"19.38"_s, u"19.38"_s, u"1,019.38"_s};
    }
    void okThenBentuk()
    {
        QFETCH(Boxes, in);
        QFETCH(QString, kadar);
        QFETCH(QStringList, plain);
        QFETCH(QStringList, shown);
        Boxes b = in;
        QVERIFY(!ok(b, kadar));
        QCOMPARE((QStringList{b[10], b[13], b[17]}), plain);
        QCOMPARE(b[11], b[10]);
        QCOMPARE(b[14], b[13]);
        bentuk(b);
        QCOMPARE((QStringList{b[10], b[11], b[13], b[14], b[17]}), shown);
        QCOMPARE(b[15], numbers_money(in[15]));
    }

    // A text that a step reads as a number but that is none: the step names it and changes nothing.
    void refusals_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<Boxes>("in");
        QTest::addColumn<QString>("kadar");
        QTest::addColumn<int>("box");
        QTest::addColumn<bool>("tooLarge");
        const Boxes good = account(u"120"_s, u"154"_s, u"0.57"_s, u"25.00"_s);
        auto with = [](Boxes b, int n, const QString& t) {
            b.set(n, t);
            return b;
        };
        QTest::newRow("empty reading") << u"bacaan"_s << with(good, 9, {}) << u"3"_s << 9 << false;
        QTest::newRow("abc previous")
            << u"bacaan"_s << with(good, 8, u"abc"_s) << u"3"_s << 8 << false;
        QTest::newRow("1.2.3 price")
            << u"bacaan"_s << with(good, 12, u"1.2.3"_s) << u"3"_s << 12 << false;
        QTest::newRow("--5 old total")
            << u"bacaan"_s << with(good, 17, u"--5"_s) << u"3"_s << 17 << false;
        QTest::newRow("stored minimum no number")
            << u"bacaan"_s << account(u"0"_s, u"1"_s, u"1"_s) << u""_s << kKadarTetap << false;
        QTest::newRow("huge charge")
            << u"bacaan"_s
            << account(u"0"_s, u"1"_s + QString(200, u'0'), u"1"_s + QString(200, u'0')) << u"3"_s
            << 13 << true;
        QTest::newRow("fixed bill abc")
            << u"bilTetap"_s << with(good, 14, u"abc"_s) << u"3"_s << 14 << false;
        QTest::newRow("fixed bill, old total no number")
            << u"bilTetap"_s << with(good, 17, u"x"_s) << u"3"_s << 17 << false;
        QTest::newRow("fixed bill, other charges")
            << u"bilTetap"_s << with(good, 16, u"1,2"_s) << u"3"_s << 16 << false;
        QTest::newRow("payment abc")
            << u"baki"_s << with(good, 18, u"abc"_s) << u"3"_s << 18 << false;
        QTest::newRow("payment, total no number")
            << u"baki"_s << with(with(good, 18, u"5"_s), 17, u"-"_s) << u"3"_s << 17 << false;
        QTest::newRow("typed reading too large for a double")
            << u"bacaan"_s << with(good, 9, QString(400, u'9')) << u"3"_s << 9 << true;
        QTest::newRow("typed payment too large for a double")
            << u"baki"_s << with(good, 18, u"-"_s + QString(320, u'1')) << u"3"_s << 18 << true;
        QTest::newRow("price, usage no number")
            << u"harga"_s << with(good, 11, u"?"_s) << u"3"_s << 11 << false;
    }
    void refusals()
    {
        QFETCH(QString, step);
        QFETCH(Boxes, in);
        QFETCH(QString, kadar);
        QFETCH(int, box);
        QFETCH(bool, tooLarge);
        Boxes b = in;
        Outcome r;
        if (step == u"bacaan")
            r = tutupBacaan(b, kadar);
        else if (step == u"bilTetap")
            r = kelumbar::accounts::bilTetap(b);
        else if (step == u"baki")
            r = baki(b);
        else
            r = kelumbar::accounts::ubahHarga(b, kadar);
        QVERIFY(r);
        QCOMPARE(r->box, box);
        QCOMPARE(r->why, tooLarge ? Refusal::Why::TooLarge : Refusal::Why::NotANumber);
        QCOMPARE(dump(b), dump(in));
    }

    void minimumReadOnlyWhenNeeded()
    {
        // A charge of 3 or more never looks at the stored minimum.
        Boxes b = account(u"0"_s, u"10"_s, u"0.5"_s);
        QVERIFY(!ok(b, u"bukan nombor"_s));
        QCOMPARE(b[14], u"5"_s);
    }

    void newReadingClosesThePeriod()
    {
        Boxes b = account(u"120"_s, u"154"_s, u"0.57"_s, u"10.00"_s, u"5.00"_s);
        b.set(17, u"25.00"_s);
        QVERIFY(!tutupBacaan(b, u"3"_s));
        QCOMPARE(b[15], u"25.00"_s);
        QCOMPARE(b[16], u"0"_s);
        QCOMPARE(b[14], u"19.38"_s);
        QCOMPARE(b[17], u"44.38"_s);
    }

    void simpan_data()
    {
        QTest::addColumn<bool>("c1");
        QTest::addColumn<bool>("c2");
        QTest::addColumn<bool>("c3");
        QTest::addColumn<QString>("expected"); // boxes 10, 11, 13, 14, 17
        QTest::newRow("no tick") << false << false << false << u"9.00 9.00 7.00 7.00 99.00"_s;
        QTest::newRow("total only") << false << false << true << u"9.00 9.00 7.00 7.00 32"_s;
        QTest::newRow("usage only") << true << false << false << u"34 9.00 7.00 7.00 99.00"_s;
        QTest::newRow("usage and charge") << true << true << false << u"34 34 19.38 7.00 99.00"_s;
        QTest::newRow("charge only") << false << true << false << u"9.00 9.00 5.13 7.00 99.00"_s;
        QTest::newRow("charge and total")
            << false << true << true << u"9.00 9.00 5.13 5.13 30.13"_s;
        QTest::newRow("all three") << true << true << true << u"34 34 19.38 19.38 44.38"_s;
    }
    void simpan()
    {
        QFETCH(bool, c1);
        QFETCH(bool, c2);
        QFETCH(bool, c3);
        QFETCH(QString, expected);
        Boxes b = make({u"8=120"_s, u"9=154"_s, u"10=9.00"_s, u"11=9.00"_s, u"12=0.57"_s,
                        u"14=7.00"_s, u"13=7.00"_s, u"15=25.00"_s, u"16=0.00"_s, u"17=99.00"_s});
        QVERIFY(!kelumbar::accounts::simpan(b, c1, c2, c3, u"3"_s));
        QCOMPARE((QStringList{b[10], b[11], b[13], b[14], b[17]}).join(u' '), expected);
    }

    void simpanMinimum_data()
    {
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("charge");
        QTest::newRow("2.99 takes the minimum") << u"2.99"_s << u"4.5"_s;
        QTest::newRow("exactly 3 stays") << u"3"_s << u"3"_s;
    }
    void simpanMinimum()
    {
        QFETCH(QString, price);
        QFETCH(QString, charge);
        Boxes b = make({u"11=1"_s, u"12="_s + price, u"14=0"_s, u"15=0"_s, u"16=0"_s, u"17=0"_s});
        QVERIFY(!kelumbar::accounts::simpan(b, false, true, true, u"4.50"_s));
        QCOMPARE(b[13], charge);
        QCOMPARE(b[14], charge);
    }

    void bilTetap_data()
    {
        QTest::addColumn<QString>("bill");
        QTest::addColumn<QString>("total");
        QTest::newRow("25.00 + 10.00 + 5.00") << u"10.00"_s << u"40.00"_s;
        QTest::newRow("no minimum for a fixed bill") << u"1.50"_s << u"31.50"_s;
        QTest::newRow("zero is billed") << u"0"_s << u"30.00"_s;
    }
    void bilTetap()
    {
        QFETCH(QString, bill);
        QFETCH(QString, total);
        Boxes b = make({u"14="_s + bill, u"15=3.00"_s, u"16=5.00"_s, u"17=25.00"_s});
        QVERIFY(!kelumbar::accounts::bilTetap(b));
        bentuk(b);
        QCOMPARE(b[15], u"25.00"_s);
        QCOMPARE(b[14], numbers_money(bill));
        QCOMPARE(b[13], b[14]);
        QCOMPARE(b[16], u"5.00"_s);
        QCOMPARE(b[17], total);
    }

    void bayaran_data()
    {
        QTest::addColumn<QString>("payable");
        QTest::addColumn<QString>("paid");
        QTest::addColumn<QString>("balance");
        QTest::newRow("100 - 40") << u"100.00"_s << u"40"_s << u"60.00"_s;
        QTest::newRow("30 - 50") << u"30.00"_s << u"50"_s << u"-20.00"_s;
        QTest::newRow("paid in full") << u"45.50"_s << u"45.50"_s << u"0.00"_s;
        QTest::newRow("large amounts keep their cents")
            << u"1,234,567.89"_s << u"0.01"_s << u"1,234,567.88"_s;
    }
    void bayaran()
    {
        QFETCH(QString, payable);
        QFETCH(QString, paid);
        QFETCH(QString, balance);
        Boxes b = make({u"14=10.00"_s, u"15=80.00"_s, u"16=10.00"_s, u"17="_s + payable,
                        u"18="_s + paid, u"19=0.00"_s});
        QVERIFY(!baki(b));
        bentuk(b);
        QCOMPARE(b[19], balance);
        QVERIFY(!tutupBayaran(b));
        bentuk(b);
        QCOMPARE(b[15], balance);
        QCOMPARE(b[17], balance);
        for (int n : {13, 14, 16, 18, 19})
            QCOMPARE(b[n], u"0.00"_s);
    }

    void ubahHarga_data()
    {
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("bill");
        QTest::addColumn<QString>("total");
        QTest::newRow("0.57 to 0.60") << u"0.60"_s << u"20.40"_s << u"37.40"_s;
        QTest::newRow("charge 2.00 under a minimum of 3")
            << u"0.0588235294117647"_s << u"3.00"_s << u"20.00"_s;
    }
    void ubahHarga()
    {
        QFETCH(QString, price);
        QFETCH(QString, bill);
        QFETCH(QString, total);
        Boxes b = make({u"11=34.00"_s, u"12="_s + price, u"14=19.38"_s, u"15=12.00"_s, u"16=5.00"_s,
                        u"17=36.38"_s});
        QVERIFY(!kelumbar::accounts::ubahHarga(b, u"3"_s));
        bentuk(b);
        QCOMPARE(b[14], bill);
        QCOMPARE(b[13], bill);
        QCOMPARE(b[15], u"12.00"_s);
        QCOMPARE(b[17], total);
    }

    void bentukFormatsNineBoxes()
    {
        Boxes b =
            make({u"4=40"_s, u"8=120"_s, u"9=154"_s, u"10=34"_s, u"11=34"_s, u"12=0.57"_s,
                  u"14=19.375"_s, u"15=1234.5"_s, u"16=abc"_s, u"17="_s, u"18=0"_s, u"19=-2.5"_s});
        b.set(13, u"x"_s);
        bentuk(b);
        QCOMPARE(dump(b),
                 u"4=40 8=120 9=154 10=34.00 11=34.00 12=0.57 13=19.38 14=19.38 15=1,234.50 "
                 "16=abc 18=0.00 19=-2.50"_s);
    }

    void mirror()
    {
        Boxes b;
        b.set(14, u"5"_s);
        QCOMPARE(b[13], u"5"_s);
        b.set(13, u"x"_s);
        b.set(14, u"5"_s); // no change of the bill: the charge box keeps its text
        QCOMPARE(b[13], u"x"_s);
    }

    void blockList_data()
    {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("list");
        QTest::newRow("no account") << QStringList{} << QStringList{u""_s};
        QTest::newRow("A A B A") << QStringList{u"A"_s, u"A"_s, u"B"_s, u"A"_s}
                                 << QStringList{u""_s, u"A"_s, u"B"_s, u"A"_s};
        QTest::newRow("letter case counts")
            << QStringList{u"pasar"_s, u"Pasar"_s} << QStringList{u""_s, u"pasar"_s, u"Pasar"_s};
        QTest::newRow("empty block first")
            << QStringList{u""_s, u"A"_s} << QStringList{u""_s, u"A"_s};
    }
    void blockList()
    {
        QFETCH(QStringList, rows);
        QFETCH(QStringList, list);
        QCOMPARE(kelumbar::accounts::blockList(rows), list);
    }

private:
    static QString numbers_money(const QString& t)
    {
        Boxes b;
        b.set(15, t);
        bentuk(b);
        return b[15];
    }
};

QTEST_MAIN(TestKiraan)
#include "test_kiraan.moc"
