// Texts cut to the end of their column, measured on the recording surface: 120 twips a
// character at 10 points.
#include "printing/fit.h"
#include "printing/recording_surface.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace kelumbar::printing;

// Checks how fitTexts shortens a row of texts that share one width, ending the cut text with "…".
// The recording surface gives a fixed width per character, so expected results can be counted by
// hand. The table pins down single cases, and a sweep over many widths then checks the general
// rule without a list of answers.
class TestFit : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cutWithAnEllipsis_data();
    void cutWithAnEllipsis();
    void theCutIsTheLongestThatFits();
};

void TestFit::cutWithAnEllipsis_data()
{
    // Texts in one row are measured as if printed one after another, and the result has as many
    // entries as the input: those after the cut become empty.
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<float>("width");
    QTest::addColumn<QStringList>("fitted");
    QTest::newRow("fits exactly") << QStringList{u"abcde"_s} << 600.f << QStringList{u"abcde"_s};
    // Six characters need 720 twips. Four and the ellipsis take exactly 600.
    QTest::newRow("one character over")
        << QStringList{u"abcdef"_s} << 600.f << QStringList{u"abcd\u2026"_s};
    QTest::newRow("an empty text") << QStringList{QString()} << 0.f << QStringList{QString()};
    QTest::newRow("blanks before the cut go")
        << QStringList{u"Ali bin Abu"_s} << 600.f << QStringList{u"Ali\u2026"_s};
    // The accent is a code unit of its own, so "Jose…" would fit in 600 twips but part it from its
    // letter. The whole "é" goes instead.
    QTest::newRow("an accent stays with its letter")
        << QStringList{u"Jose\u0301 D'Cruz"_s} << 600.f << QStringList{u"Jos\u2026"_s};
    QTest::newRow("three texts, cut in the third")
        << QStringList{u"No."_s, u"12, "_s, u"Pasar Besar"_s} << 1200.f
        << QStringList{u"No."_s, u"12, "_s, u"Pa\u2026"_s};
    QTest::newRow("cut in the second: the third prints nothing")
        << QStringList{u"No."_s, u"12, "_s, u"Pasar"_s} << 600.f
        << QStringList{u"No."_s, u"1\u2026"_s, u""_s};
    QTest::newRow("cut at the end of the first")
        << QStringList{u"No."_s, u"12, "_s, u"Pasar"_s} << 480.f
        << QStringList{u"No.\u2026"_s, u""_s, u""_s};
    // "No.12, " already fills 840 twips, which leaves no room for the ellipsis. Dropping the blank
    // makes room: 3 + 3 + 1 characters.
    QTest::newRow("the blank that ends the second goes")
        << QStringList{u"No."_s, u"12, "_s, u"Pasar"_s} << 840.f
        << QStringList{u"No."_s, u"12,\u2026"_s, u""_s};
    QTest::newRow("room for the ellipsis alone")
        << QStringList{u"abc"_s} << 200.f << QStringList{u"\u2026"_s};
    QTest::newRow("no room at all") << QStringList{u"abc"_s} << 100.f << QStringList{u""_s};
    QTest::newRow("a column that ends before it begins")
        << QStringList{u"abc"_s} << -50.f << QStringList{u""_s};
}

void TestFit::cutWithAnEllipsis()
{
    QFETCH(QStringList, texts);
    QFETCH(float, width);
    QFETCH(QStringList, fitted);
    RecordingSurface surface;
    surface.FontSize(10);
    QCOMPARE(fitTexts(surface, texts, width), fitted);
}

// Every width from nothing to the whole name: what is printed fits, is the start of the name
// (with "…" when cut), and one character more of the name would not have fitted.
void TestFit::theCutIsTheLongestThatFits()
{
    RecordingSurface surface;
    surface.FontSize(8); // 96 twips a character
    const QString name = u"Siti Nur'Aini Binti Hassan"_s;
    // Steps of a quarter character also try widths that fall between two whole characters.
    for (float width = 0; width <= 96 * float(name.size()); width += 24) {
        const QString got = fitTexts(surface, {name}, width).constFirst();
        const QByteArray at = "width " + QByteArray::number(width);
        QVERIFY2(surface.TextWidth(got) <= width, at);
        if (got == name)
            continue;
        QVERIFY2(got.isEmpty() || got.endsWith(u'\u2026'), at);
        const QString kept = got.chopped(got.isEmpty() ? 0 : 1);
        QVERIFY2(name.startsWith(kept) && !kept.endsWith(u' '), at);
        // A cut never ends in a blank, so where a blank comes next the nearest longer candidate
        // has two characters more: after "Siti" it is "Siti N".
        const qsizetype more = kept.size() + (name.at(kept.size()) == u' ' ? 2 : 1);
        if (!got.isEmpty())
            QVERIFY2(surface.TextWidth(name.left(more) + u"\u2026"_s) > width, at);
        else
            QVERIFY2(surface.TextWidth(u"\u2026"_s) > width, at);
    }
}

// No fonts or windows are used here, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestFit)
#include "test_fit.moc"
