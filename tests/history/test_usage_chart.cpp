// The usage chart above a statement: which entries, which figures and in which order (the
// data, read from the journal), and the bars as they are drawn.
#include "history.h"
#include "history/chart.h"

using namespace Qt::StringLiterals;
using namespace kelumbar;
using JKind = store::journal::Kind;

namespace {

// An account through the journal: a new account, then `readings` readings with the usage
// 10, 11, 12 ..., each followed by a payment and an edit of the usage (neither is a reading).
QList<store::journal::Entry> journalOf(const TestDb& db, int readings)
{
    store::Cursor c(db.path(), store::bilAir());
    c.open();
    c.AddNew();
    c.setField(u"Nama"_s, u"Ali"_s);
    c.setField(u"kegunaan"_s, u"7.00"_s);
    c.Update();
    for (int i = 0; i < readings; ++i) {
        c.setField(u"Bacaan_semasa"_s, QString::number(100 + i));
        c.setField(u"kegunaan"_s, u"%1.00"_s.arg(10 + i));
        c.Update({JKind::BacaanBaru, {}, {}});
        c.setField(u"BTRM"_s, QString::number(i + 1));
        c.Update({JKind::Bayaran, {}, {}});
        c.setField(u"kegunaan"_s, u"%1.50"_s.arg(10 + i));
        c.Update({JKind::Kemaskini, {}, {}});
    }
    store::Connection conn(db.path());
    conn.open(nullptr);
    return store::journal::entriesOf(conn.database(), c.currentKey());
}

QStringList texts(const QList<history::Bar>& bars)
{
    QStringList out;
    for (const auto& b : bars)
        out << b.text;
    return out;
}

} // namespace

class TestUsageChart : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void lastTwelveReadings_data()
    {
        QTest::addColumn<int>("readings");
        QTest::addColumn<QStringList>("usage");
        QTest::newRow("none but the new account") << 0 << QStringList{u"7.00"_s};
        QTest::newRow("fewer than twelve")
            << 3 << QStringList{u"7.00"_s, u"10.00"_s, u"11.00"_s, u"12.00"_s};
        QStringList eleven{u"7.00"_s};
        for (int i = 0; i < 11; ++i)
            eleven << u"%1.00"_s.arg(10 + i);
        QTest::newRow("exactly twelve") << 11 << eleven;
        QStringList last12;
        for (int i = 8; i < 20; ++i)
            last12 << u"%1.00"_s.arg(10 + i);
        QTest::newRow("more than twelve") << 20 << last12;
    }
    void lastTwelveReadings()
    {
        QFETCH(int, readings);
        QFETCH(QStringList, usage);
        JournalClock clock(QDateTime(QDate(2025, 1, 5), QTime(9, 0)), 10 * 24 * 3600);
        TestDb db;
        const auto entries = journalOf(db, readings);
        QCOMPARE(entries.size(), 1 + 3 * readings);
        const QList<history::Bar> bars = history::usageBars(entries);
        QCOMPARE(texts(bars), usage);
        // Each with its date (an entry every ten days), and the figure as a number.
        const int lastReading = readings ? 3 * readings - 2 : 0;
        QCOMPARE(bars.last().label,
                 QDate(2025, 1, 5).addDays(10 * lastReading).toString(u"dd/MM/yy"_s));
        if (readings == 3)
            QCOMPARE(bars.first().label, u"05/01/25"_s);
        for (qsizetype i = 1; i < bars.size(); ++i)
            QVERIFY(bars[i].value > bars[i - 1].value);
        QCOMPARE(bars.last().value, usage.last().toDouble());
    }

    // "Baki awal" carries the reading the journal first saw; a usage that is no number stands
    // with no height.
    void firstSeenAndNoNumber()
    {
        using store::journal::Entry;
        auto entry = [](const char16_t* jenis, const char16_t* masa, const char16_t* kegunaan) {
            Entry e;
            e.jenis = QString::fromUtf16(jenis);
            e.masa = QString::fromUtf16(masa);
            e.kegunaan = QString::fromUtf16(kegunaan);
            return e;
        };
        const QList<Entry> entries{entry(u"Baki awal", u"2026-10-01T08:00:00+08:00", u"1,250.00"),
                                   entry(u"Ubah harga", u"2026-10-02T08:00:00+08:00", u"99.00"),
                                   entry(u"Bacaan baru", u"2026-11-01T08:00:00+08:00", u"x"),
                                   entry(u"Bacaan baru", u"2026-12-01T08:00:00+08:00", u"-4.00")};
        const auto bars = history::usageBars(entries);
        QCOMPARE(bars, (QList<history::Bar>{{u"01/10/26"_s, u"1,250.00"_s, 1250},
                                            {u"01/11/26"_s, u"x"_s, 0},
                                            {u"01/12/26"_s, u"-4.00"_s, -4}}));
        const auto rects = history::barRects(bars, QRectF(0, 0, 300, 100), 3);
        QCOMPARE(rects[0], QRectF(20, 0, 60, 100)); // the largest fills the height
        QCOMPARE(rects[1].height(), 0.0);
        QCOMPARE(rects[2].height(), 0.0);
        QCOMPARE(rects[2].left(), 220.0);
    }

    void barsInProportion()
    {
        const QList<history::Bar> bars{
            {u"a"_s, u"10"_s, 10}, {u"b"_s, u"40"_s, 40}, {u"c"_s, u"20"_s, 20}};
        const auto rects = history::barRects(bars, QRectF(10, 20, 120, 80), 3);
        QCOMPARE(rects.size(), 3);
        QCOMPARE(rects[0], QRectF(18, 80, 24, 20));
        QCOMPARE(rects[1], QRectF(58, 20, 24, 80));
        QCOMPARE(rects[2], QRectF(98, 60, 24, 40));
        QVERIFY(history::barRects({}, QRectF(0, 0, 10, 10)).isEmpty());
        // Fewer bars than slots stand in the middle, as wide as twelve would be.
        const auto few = history::barRects(bars, QRectF(0, 0, 1200, 80));
        QCOMPARE(few[0], QRectF(470, 60, 60, 20));
        QCOMPARE(few[2], QRectF(670, 40, 60, 40));
    }

    // The window's chart shows the account's last readings whatever the range, and draws them.
    void chartOfTheWindow()
    {
        JournalClock clock(QDateTime(QDate(2025, 1, 5), QTime(9, 0)), 10 * 24 * 3600);
        Window win;
        const auto entries = journalOf(win.db, 14);
        QVERIFY(win.open(entries.first().account));
        auto* chart = win.w->findChild<history::UsageChart*>(u"Picture1"_s);
        QVERIFY(chart);
        QCOMPARE(chart->bars(), history::usageBars(entries));
        win.dari()->setDate(QDate(2025, 1, 5));
        win.hingga()->setDate(QDate(2025, 1, 5));
        QCOMPARE(chart->bars(), history::usageBars(entries));

        const QImage image = chart->grab().toImage();
        const auto rects = history::barRects(chart->bars(), chart->barArea());
        const auto colourAt = [&](QPointF p) { return QColor(image.pixel(p.toPoint())); };
        // The tallest bar (the last) is drawn up to the top of the area; above the first there
        // is paper.
        const QRectF tallest = rects.last(), first = rects.first();
        QCOMPARE(colourAt(tallest.center()), history::kBarColour);
        QCOMPARE(colourAt(QPointF(tallest.center().x(), tallest.top() + 2)), history::kBarColour);
        QVERIFY(first.top() > tallest.top() + 10);
        QCOMPARE(colourAt(QPointF(first.center().x(), tallest.top() + 2)), QColor(Qt::white));
        QCOMPARE(colourAt(QPointF(first.center().x(), first.bottom() - 2)), history::kBarColour);
        QVERIFY(chart->accessibleDescription().startsWith(chart->bars().first().label + u": "_s));
    }
};

QTEST_MAIN(TestUsageChart)
#include "test_usage_chart.moc"
