#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>

namespace kelumbar::backup {

// The keeping rule: of backups made at these times, which stay. The ten newest; besides them
// the newest of each of the last 14 days (today and the 13 days before it) and the newest of
// each of the last 12 months (this month and the 11 before it). Of two backups of the same
// time the one listed first counts as the newer. One answer per time, in the order given.
QList<bool> keep(const QList<QDateTime>& times, const QDate& today);

} // namespace kelumbar::backup
