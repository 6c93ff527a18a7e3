/*
 * Checks the number boxes and the list of blocks as plain values, with no window or database. One
 * helper fills a set of boxes from short texts and another prints the filled ones back, so that a
 * whole set is compared as one string.
 */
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
        // A changed box 14 is copied into 13, so "13=x", "14=5" leaves 5 in 13 until the second
        // loop puts x back.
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

} // namespace

class TestKiraan : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void bentukFormatsNineBoxes()
    {
        Boxes b =
            make({u"4=40"_s, u"8=120"_s, u"9=154"_s, u"10=34"_s, u"11=34"_s, u"12=0.57"_s,
                  u"14=19.375"_s, u"15=1234.5"_s, u"16=abc"_s, u"17="_s, u"18=0"_s, u"19=-2.5"_s});
        // The x must go: formatting turns 14 from 19.375 into 19.38, and that change is copied
        // over it.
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
        // Only neighbours that repeat are joined: the second A goes, the A after B stays. An empty
        // first block joins the empty entry that opens the list.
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
};

QTEST_MAIN(TestKiraan)
#include "test_kiraan.moc"
