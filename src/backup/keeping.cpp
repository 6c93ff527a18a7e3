/*
 * Ranks the times newest first without moving them, then walks the ranks once, so that the first
 * backup met of a day or month earns its place.
 */
#include "keeping.h"

#include <QSet>

#include <algorithm>
#include <numeric>

namespace kelumbar::backup {

namespace {

constexpr int kNewest = 10;
constexpr int kDays = 14;
constexpr int kMonths = 12;

int monthsBefore(const QDate& today, const QDate& day)
{
    // Days of the month play no part: 31 December seen from 1 January gives 12 + 1 - 12 = 1. A
    // later month gives a negative number.
    return (today.year() - day.year()) * 12 + today.month() - day.month();
}

} // namespace

QList<bool> keep(const QList<QDateTime>& times, const QDate& today)
{
    QList<qsizetype> order(times.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) { return times[a] > times[b]; });

    QList<bool> kept(times.size(), false);
    QSet<qint64> days;
    QSet<int> months;
    for (qsizetype rank = 0; rank < order.size(); ++rank) {
        const qsizetype i = order[rank];
        const QDate day = times[i].date();
        const qint64 daysAgo = day.daysTo(today);
        const int monthsAgo = monthsBefore(today, day);
        // The first one met of a day or month is its newest.
        const bool newestOfDay = daysAgo >= 0 && daysAgo < kDays && !days.contains(daysAgo);
        const bool newestOfMonth = monthsAgo >= 0 && monthsAgo < kMonths && !months.contains(monthsAgo);
        // Marked even when the backup stays by rank alone, so that an older one of the same day
        // gains no second place.
        if (daysAgo >= 0)
            days.insert(daysAgo);
        if (monthsAgo >= 0)
            months.insert(monthsAgo);
        kept[i] = rank < kNewest || newestOfDay || newestOfMonth;
    }
    return kept;
}

} // namespace kelumbar::backup
