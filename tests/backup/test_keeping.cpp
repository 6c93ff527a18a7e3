// The keeping rule on tables of dates: the ten newest, the newest of each of the last 14 days
// and the newest of each of the last 12 months, at their boundaries.
#include "backup/keeping.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

QDateTime at(const QString& text) { return QDateTime::fromString(text, u"yyyy-MM-dd HH:mm"_s); }

// Ten backups of the given day, at 08:00 to 17:00.
QStringList tenOn(const QString& day)
{
    QStringList out;
    for (int h = 8; h < 18; ++h)
        out << u"%1 %2:00"_s.arg(day).arg(h, 2, 10, QChar(u'0'));
    return out;
}

} // namespace

class TestKeeping : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keep_data()
    {
        QTest::addColumn<QString>("today");
        QTest::addColumn<QStringList>("times");
        QTest::addColumn<QStringList>("removed");

        const QStringList today = tenOn(u"2026-12-22"_s);
        QTest::newRow("fewer than ten, however old") << u"2026-12-22"_s
                                                     << QStringList{u"2019-03-01 10:00"_s, u"2020-07-04 09:00"_s,
                                                                    u"2026-12-22 09:00"_s}
                                                     << QStringList{};
        QTest::newRow("the eleventh of one day") << u"2026-12-22"_s << (today + QStringList{u"2026-12-22 07:59"_s})
                                                 << QStringList{u"2026-12-22 07:59"_s};
        QTest::newRow("yesterday's newest beside ten of today")
            << u"2026-12-22"_s << (today + QStringList{u"2026-12-21 18:00"_s, u"2026-12-21 09:00"_s})
            << QStringList{u"2026-12-21 09:00"_s};
        // 2026-12-09 is the 14th day counting today; 2026-12-08 is past it, and December's
        // newest is today's.
        QTest::newRow("the 14th day back, not the 15th")
            << u"2026-12-22"_s << (today + QStringList{u"2026-12-09 23:59"_s, u"2026-12-08 23:59"_s})
            << QStringList{u"2026-12-08 23:59"_s};
        QTest::newRow("day rule at midnight") << u"2026-12-22"_s
                                              << (today + QStringList{u"2026-12-09 00:00"_s, u"2026-12-08 23:59"_s})
                                              << QStringList{u"2026-12-08 23:59"_s};
        // January is the 12th month counting December; last December is past it.
        QTest::newRow("the 12th month back, not the 13th")
            << u"2026-12-22"_s
            << (today + QStringList{u"2026-01-01 00:00"_s, u"2025-12-31 23:59"_s, u"2026-03-20 10:00"_s,
                                    u"2026-03-01 10:00"_s})
            << QStringList{u"2025-12-31 23:59"_s, u"2026-03-01 10:00"_s};
        QTest::newRow("over the turn of the year")
            << u"2027-01-05"_s
            << (tenOn(u"2027-01-05"_s) + QStringList{u"2026-12-23 10:00"_s, u"2026-12-22 10:00"_s,
                                                     u"2026-02-28 10:00"_s, u"2026-01-31 10:00"_s})
            << QStringList{u"2026-12-22 10:00"_s, u"2026-01-31 10:00"_s};
        // The days and months of the ten newest count as kept: an older one of the same day is
        // not its day's newest.
        QTest::newRow("the ten newest are their days' newest")
            << u"2026-12-22"_s
            << QStringList{u"2026-12-20 17:00"_s, u"2026-12-20 16:00"_s, u"2026-12-20 15:00"_s, u"2026-12-20 14:00"_s,
                           u"2026-12-20 13:00"_s, u"2026-12-20 12:00"_s, u"2026-12-20 11:00"_s, u"2026-12-20 10:00"_s,
                           u"2026-12-20 09:00"_s, u"2026-12-20 08:00"_s, u"2026-12-20 07:00"_s, u"2026-12-19 07:00"_s}
            << QStringList{u"2026-12-20 07:00"_s};
        QTest::newRow("order given does not matter")
            << u"2026-12-22"_s
            << QStringList{u"2026-12-22 07:00"_s, u"2026-12-22 17:00"_s, u"2026-12-22 16:00"_s, u"2026-12-22 15:00"_s,
                           u"2026-12-22 14:00"_s, u"2026-12-22 13:00"_s, u"2026-12-22 12:00"_s, u"2026-12-22 11:00"_s,
                           u"2026-12-22 10:00"_s, u"2026-12-22 09:00"_s, u"2026-12-22 08:00"_s}
            << QStringList{u"2026-12-22 07:00"_s};
        // A clock set back: a backup dated after today is among the newest, and no day or month
        // of the past is taken by it.
        QTest::newRow("a backup dated after today")
            << u"2026-12-22"_s << (QStringList{u"2027-02-01 10:00"_s} + tenOn(u"2026-12-22"_s))
            << QStringList{u"2026-12-22 08:00"_s};
        QTest::newRow("one of each month") << u"2026-12-22"_s
                                           << (today + QStringList{u"2026-11-15 10:00"_s, u"2026-06-15 10:00"_s,
                                                                   u"2026-06-01 10:00"_s})
                                           << QStringList{u"2026-06-01 10:00"_s};
    }
    void keep()
    {
        QFETCH(QString, today);
        QFETCH(QStringList, times);
        QFETCH(QStringList, removed);
        QList<QDateTime> given;
        for (const QString& t : std::as_const(times))
            given << at(t);
        const QList<bool> kept = kelumbar::backup::keep(given, QDate::fromString(today, Qt::ISODate));
        QCOMPARE(kept.size(), given.size());
        QStringList gone;
        for (qsizetype i = 0; i < given.size(); ++i)
            if (!kept[i])
                gone << times[i];
        QCOMPARE(gone, removed);
    }
};

QTEST_GUILESS_MAIN(TestKeeping)
#include "test_keeping.moc"
