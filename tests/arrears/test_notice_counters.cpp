// Two counters printing notices at the same moment, each with a connection of its own: the
// numbers stay one series without a gap, no number is issued twice, and no account is sent a
// second notice because another counter's was recorded while this one was reading.
#include "arrears.h"
#include "arrears/notices.h"
#include "store/operations/notis.h"

#include <QSqlQuery>
#include <atomic>
#include <barrier>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;
using namespace kelumbar;
using store::notis::Jenis;

class TestNoticeCounters : public QObject
{
    Q_OBJECT

    // What one counter does: reads the ages as the window does before "Cetak Notis", plans the
    // notices and records them; when another counter's notices came first it reads again.
    // Returns the numbers it recorded; `failed` with the reason on anything but that refusal.
    static QStringList printNotices(const QString& path, const QDate& today,
                                    const std::optional<QString>& gerai, std::barrier<>& start,
                                    QString* failed)
    {
        store::Connection conn(path);
        QString error;
        const bool open = conn.open(&error);
        start.arrive_and_wait();
        if (!open) {
            *failed = error;
            return {};
        }
        QStringList numbers;
        for (int attempt = 0; attempt < 50; ++attempt) {
            arrears::Umur u;
            if (!arrears::readUmur(conn.database(), arrears::Query{today, gerai, {}}, today, &u,
                                   &error)) {
                *failed = error;
                return numbers;
            }
            arrears::Plan plan;
            if (!arrears::planNotices(conn.database(), u, arrears::storedSettings(conn.database()),
                                      today, &plan, &error)) {
                *failed = error;
                return numbers;
            }
            if (plan.fresh.isEmpty())
                return numbers;
            if (store::notis::recordAll(conn, plan.fresh, &error)) {
                for (const auto& n : std::as_const(plan.fresh))
                    numbers << n.number();
                continue; // what is due now
            }
            if (!error.contains(u"telah digunakan"_s)) {
                *failed = error;
                return numbers;
            }
        }
        *failed = u"no end of refusals"_s;
        return numbers;
    }

private Q_SLOTS:
    void twoCountersAtOnce_data()
    {
        QTest::addColumn<std::optional<QString>>("first");
        QTest::addColumn<std::optional<QString>>("second");
        // Each counter its own block: both series of numbers meet in one.
        QTest::newRow("blocks apart")
            << std::optional<QString>(u"A"_s) << std::optional<QString>(u"B"_s);
        // Both on every account: each account is sent one reminder, by one counter.
        QTest::newRow("the same accounts") << std::optional<QString>() << std::optional<QString>();
        QTest::newRow("one block and all")
            << std::optional<QString>(u"A"_s) << std::optional<QString>();
    }

    void twoCountersAtOnce()
    {
        QFETCH(std::optional<QString>, first);
        QFETCH(std::optional<QString>, second);
        Office o(QDate(2026, 1, 5));
        QVERIFY(o.db.ok());
        constexpr int kEach = 6;
        QList<qint64> keys;
        for (const QString& gerai : {u"A"_s, u"B"_s})
            for (int i = 1; i <= kEach; ++i) {
                keys << o.open(gerai, u"Peniaga %1%2"_s.arg(gerai).arg(i), QString::number(i),
                               u"50.00"_s);
                QVERIFY(keys.last());
            }
        // Two months on, every opening balance is old enough for a reminder.
        o.on(QDate(2026, 3, 9));
        const QDate today = o.today();

        std::barrier<> start(2);
        QString failedOne, failedTwo;
        QStringList one, two;
        std::thread a([&] { one = printNotices(o.db.path(), today, first, start, &failedOne); });
        std::thread b([&] { two = printNotices(o.db.path(), today, second, start, &failedTwo); });
        a.join();
        b.join();
        QVERIFY2(failedOne.isEmpty(), qPrintable(failedOne));
        QVERIFY2(failedTwo.isEmpty(), qPrintable(failedTwo));

        // One gapless series, none twice, every account once.
        QStringList expected;
        for (int n = 1; n <= keys.size(); ++n)
            expected << store::notis::number(Jenis::Peringatan, 2026, n);
        QStringList all = one + two;
        all.sort();
        QCOMPARE(all, expected);
        QList<store::notis::Notice> recorded;
        QString error;
        QVERIFY2(store::notis::read(o.conn.database(), &recorded, &error), qPrintable(error));
        QCOMPARE(recorded.size(), keys.size());
        QSet<qint64> noticed;
        for (const auto& n : std::as_const(recorded))
            noticed.insert(n.account);
        QCOMPARE(noticed, QSet<qint64>(keys.cbegin(), keys.cend()));
        // Each counter recorded its own numbers in one rising run of its series.
        for (const QStringList* mine : {&one, &two}) {
            QStringList sorted = *mine;
            sorted.sort();
            QCOMPARE(*mine, sorted);
        }
        // The journal holds every notice once, chained whole.
        const auto chain = store::journal::verify(o.conn.database(), &error);
        QVERIFY2(chain.whole, qPrintable(chain.why + error));
    }
};

QTEST_GUILESS_MAIN(TestNoticeCounters)
#include "test_notice_counters.moc"
