// Whether a text fits its column, as the real surface tells it (for most texts without shaping
// them): always what the shaped width says, at the limit and around it.
#include "printing/fit.h"
#include "printing/qt_surface.h"

#include <QFontMetricsF>
#include <QPrinter>
#include <QRandomGenerator>
#include <QtTest>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;
using namespace kelumbar::printing;

namespace {

struct Font
{
    float size;
    bool bold;
};
// The fonts of the bill and of the report's lines, headings and title.
const Font kFonts[] = {{10, false}, {8, false}, {8, true}, {12, true}};

void setFont(Surface& s, const Font& f)
{
    s.FontName(u"Verdana"_s);
    s.FontSize(f.size);
    s.FontBold(f.bold);
}

// The real surface with only its shaped width: whether a text fits as the interface has it.
class WidthOnly : public Surface
{
public:
    explicit WidthOnly(QPrinter& printer) : m_to(printer) {}
    void Orientation(int code) override { m_to.Orientation(code); }
    void Paper(PaperSize size) override { m_to.Paper(size); }
    void ScaleLeft(float value) override { m_to.ScaleLeft(value); }
    void ScaleTop(float value) override { m_to.ScaleTop(value); }
    void FontName(const QString& name) override { m_to.FontName(name); }
    void FontSize(float points) override { m_to.FontSize(points); }
    void FontBold(bool bold) override { m_to.FontBold(bold); }
    void CurrentX(float x) override { m_to.CurrentX(x); }
    void CurrentY(float y) override { m_to.CurrentY(y); }
    void Print(const QString& a, const QString& b, const QString& c) override
    {
        m_to.Print(a, b, c);
    }
    float ScaleHeight() override { return m_to.ScaleHeight(); }
    float ScaleWidth() override { return m_to.ScaleWidth(); }
    float TextWidth(const QString& text) override { return m_to.TextWidth(text); }
    void Line(float x, float y, float dx, float dy) override { m_to.Line(x, y, dx, dy); }
    void Fill(float x, float y, float width, float height) override
    {
        m_to.Fill(x, y, width, height);
    }
    void NewPage() override { m_to.NewPage(); }
    PrintResult EndDoc() override { return m_to.EndDoc(); }

private:
    QtSurface m_to;
};

float justBelow(float width)
{
    return std::nextafter(width, -std::numeric_limits<float>::infinity());
}

} // namespace

class TestTextFits : public QObject
{
    Q_OBJECT

    QPrinter m_printer{QPrinter::HighResolution};

private Q_SLOTS:
    void initTestCase() { QtSurface::setUp(m_printer, QtSurface::Output::PdfFolder); }
    void fitsAsTheWidthSays_data();
    void fitsAsTheWidthSays();
    void fitsAsTheWidthSaysForRandomTexts();
    void cutsAsTheWidthSays_data();
    void cutsAsTheWidthSays();
    void eachTextIsShapedOncePerFontAndDocument();
    void amountsMeasureAsShaped();
};

void TestTextFits::fitsAsTheWidthSays_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("unshaped"); // told to fit, far from its limit, without shaping it
    QTest::newRow("a name") << u"Ali bin Abu"_s << true;
    QTest::newRow("an accented letter") << u"Jos\u00e9 D'Cruz"_s << true;
    QTest::newRow("a combining accent") << u"Jose\u0301 D'Cruz"_s << false;
    QTest::newRow("letters of Latin Extended")
        << u"Zo\u00eb \u00c5sa \u00d8rsted \u0141uk\u0103\u015f"_s << true;
    QTest::newRow("Vietnamese, beyond them") << u"Nguy\u1ec5n V\u0103n Th\u00e0nh"_s << false;
    QTest::newRow("wide letters") << u"WWWWWWMMMMMM\u00c6\u00c6"_s << true;
    QTest::newRow("narrow letters") << u"iiiiiilllll.,;'"_s << true;
    QTest::newRow("ligatures of two and three letters")
        << u"Afifah Binti Raffi, office, waffle"_s << true;
    QTest::newRow("kerned pairs") << u"AVAVA TATA Yo. LT WA"_s << true;
    QTest::newRow("blanks, doubled, leading and trailing") << u"  Siti   Nur  "_s << true;
    QTest::newRow("an amount") << u"12,345,678.90"_s << true;
    QTest::newRow("an ellipsis") << u"Siti Nur'Ai\u2026"_s << true;
    QTest::newRow("a tab") << u"No.\t12"_s << false;
    QTest::newRow("a soft hyphen") << u"Abdul\u00adrahman"_s << false;
    QTest::newRow("Arabic, right to left")
        << u"\u0645\u062d\u0645\u062f \u0628\u0646 \u0639\u0644\u064a"_s << false;
    QTest::newRow("Chinese") << u"\u674e\u660e\u534e"_s << false;
    QTest::newRow("a letter beyond the first plane") << u"Ali \U0001D400"_s << false;
    QTest::newRow("nothing") << QString() << true;
}

// Widths from well past the text's width down to well below it, the nearest first after its
// width: the first answers come without the width where they can, every answer is the width's.
void TestTextFits::fitsAsTheWidthSays()
{
    QFETCH(QString, text);
    QFETCH(bool, unshaped);
    for (const Font& font : kFonts) {
        const QByteArray at = "at " + QByteArray::number(font.size) + (font.bold ? " bold" : "");
        QtSurface measured(m_printer);
        setFont(measured, font);
        const float width = measured.TextWidth(text);

        QtSurface surface(m_printer);
        setFont(surface, font);
        QList<float> widths;
        for (int d = 3000; d > 0; --d)
            widths << width + float(d);
        widths << width << justBelow(width);
        for (int d = 1; d <= 100; ++d)
            widths << width - float(d);
        for (const float w : widths) {
            QVERIFY2(surface.TextFits(text, w) == (width <= w),
                     at + " within " + QByteArray::number(w) + " of " + QByteArray::number(width));
            if (w == widths.constFirst())
                QVERIFY2(surface.shapedTexts() == (unshaped ? 0 : 1), at);
        }
    }
}

// Letters that make ligatures and kerned pairs, accents and blanks in any order: nothing is told
// to fit within a hair less than its width, everything fits its width.
void TestTextFits::fitsAsTheWidthSaysForRandomTexts()
{
    const QString letters =
        u"ffffiiilltTAVWYLkoe   .,'/-0123456789\u00e9\u00c9\u00fc\u00f1\u2026"_s;
    QRandomGenerator random(23);
    for (const Font& font : kFonts) {
        QtSurface measured(m_printer), below(m_printer), atWidth(m_printer);
        for (Surface* s : {static_cast<Surface*>(&measured), static_cast<Surface*>(&below),
                           static_cast<Surface*>(&atWidth)})
            setFont(*s, font);
        for (int n = 0; n < 1500; ++n) {
            QString text;
            for (int i = 1 + random.bounded(40); i > 0; --i)
                text += letters.at(random.bounded(letters.size()));
            const float width = measured.TextWidth(text);
            QVERIFY2(!below.TextFits(text, justBelow(width)), qPrintable(text));
            QVERIFY2(atWidth.TextFits(text, width), qPrintable(text));
        }
    }
}

void TestTextFits::cutsAsTheWidthSays_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("a name") << QStringList{u"Siti Nur'Aini Binti Hassan"_s};
    QTest::newRow("ligatures") << QStringList{u"Raffi Afifah office"_s};
    QTest::newRow("accents, one combining") << QStringList{u"Jos\u00e9 Jose\u0301 \u00c5sa"_s};
    QTest::newRow("the stall line") << QStringList{u"No."_s, u"112, "_s, u"Pasar Besar Blok B"_s};
    QTest::newRow("an amount") << QStringList{u"1,234,567.00"_s};
}

// The same cut at every width from nothing to past the whole line, in the fonts of the bill and
// the report, as the shaped width alone gives it.
void TestTextFits::cutsAsTheWidthSays()
{
    QFETCH(QStringList, texts);
    for (const Font& font : kFonts) {
        WidthOnly exact(m_printer);
        setFont(exact, font);
        const float whole = exact.TextWidth(texts.join(QString()));
        for (float width = -10; width <= whole + 40; width += 13) {
            QtSurface surface(m_printer);
            setFont(surface, font);
            QCOMPARE(fitTexts(surface, texts, width), fitTexts(exact, texts, width));
        }
    }
}

// A document measures a text once in each font, whichever fonts come between; the next document
// measures it again.
void TestTextFits::eachTextIsShapedOncePerFontAndDocument()
{
    const QTemporaryDir dir;
    QtSurface surface(u"bil"_s, dir.path(), dir.filePath(u"bil.pdf"_s));
    QtSurface fresh(m_printer);
    setFont(fresh, kFonts[0]);
    const float tenPoints = fresh.TextWidth(u"RM 12.50"_s);

    setFont(surface, kFonts[0]);
    QCOMPARE(surface.TextWidth(u"RM 12.50"_s), tenPoints);
    QCOMPARE(surface.TextWidth(u"RM 12.50"_s), tenPoints);
    QCOMPARE(surface.shapedTexts(), 1);
    setFont(surface, kFonts[1]);
    QVERIFY(surface.TextWidth(u"RM 12.50"_s) < tenPoints);
    QCOMPARE(surface.shapedTexts(), 2);
    setFont(surface, kFonts[0]);
    QCOMPARE(surface.TextWidth(u"RM 12.50"_s), tenPoints);
    QCOMPARE(surface.shapedTexts(), 2);

    // The texts of a line that others follow are placed by the widths already measured.
    surface.TextWidth(u"No."_s);
    surface.TextWidth(u"12, "_s);
    const qint64 shaped = surface.shapedTexts();
    surface.Print(u"No."_s, u"12, "_s, u"Pasar"_s);
    QCOMPARE(surface.shapedTexts(), shaped);

    QCOMPARE(surface.EndDoc().outcome, PrintResult::Outcome::SavedAsPdf);
    setFont(surface, kFonts[0]);
    QCOMPARE(surface.TextWidth(u"RM 12.50"_s), tenPoints);
    QCOMPARE(surface.shapedTexts(), shaped + 1);
}

// Figures (amounts, a stall's number before its block) are measured as their characters and
// pairs, not shaped: always the shaped width.
void TestTextFits::amountsMeasureAsShaped()
{
    const QTemporaryDir dir;
    QtSurface surface(u"laporan"_s, dir.path(), dir.filePath(u"laporan.pdf"_s));
    QRandomGenerator random(20261225);
    QStringList amounts{u"0.00"_s, u"-0.05"_s, u"1,000,000,000.00"_s,
                        u"7.77"_s, u"-"_s,     u"11,111.11"_s,
                        u"1,1"_s,  u"..."_s};
    for (int i = 0; i < 500; ++i)
        amounts << QLocale(QLocale::English)
                       .toString(double(random.bounded(2000000000) - 100000000) / 100, 'f', 2);
    for (const Font& f : kFonts) {
        setFont(surface, f);
        QFont font(u"Verdana"_s);
        font.setStyleHint(QFont::SansSerif);
        font.setPointSizeF(f.size);
        font.setBold(f.bold);
        const QFontMetricsF shaped(font, &m_printer);
        for (const QString& a : std::as_const(amounts))
            QCOMPARE(surface.TextWidth(a),
                     float(shaped.horizontalAdvance(a) * 1440.0 / m_printer.resolution()));
    }
    QCOMPARE(surface.shapedTexts(), 0);
}

QTEST_MAIN(TestTextFits)
#include "test_text_fits.moc"
