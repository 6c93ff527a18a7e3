#include "past.h"

#include "rules.h"
#include "store/connection.h"
#include "store/journal.h"
#include "store/numbers.h"

#include <QSqlQuery>
#include <QVariant>

using namespace Qt::StringLiterals;

namespace kelumbar::checks {

std::optional<double> countedUsage(QStringView jenis, QStringView kegunaan)
{
    const auto usage = numbers::readDouble(kegunaan);
    if (!usage)
        return std::nullopt;
    if (jenis == store::journal::name(store::journal::Kind::BacaanBaru))
        return usage;
    const bool opening = jenis == store::journal::name(store::journal::Kind::BakiAwal) ||
                         jenis == store::journal::name(store::journal::Kind::AkaunBaru);
    if (opening && *usage != 0)
        return usage;
    return std::nullopt;
}

QList<double> lastUsages(const std::vector<PastReading>& readings, std::optional<double> current)
{
    size_t end = readings.size();
    if (current)
        for (size_t i = readings.size(); i-- > 0;)
            if (readings[i].bacaan == current) {
                end = i;
                break;
            }
    QList<double> out;
    for (size_t i = end; i-- > 0 && out.size() < kPastReadings;)
        if (readings[i].usage)
            out.prepend(*readings[i].usage);
    return out;
}

std::optional<QList<double>> pastUsages(const QSqlDatabase& db, qint64 account, QString* error)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    bool ok = q.prepare(u"SELECT jenis, kegunaan FROM sejarah WHERE turutan = ? AND %1 ORDER BY id DESC"_s.arg(
        store::journal::readingKinds()));
    if (ok) {
        q.addBindValue(account);
        ok = q.exec();
    }
    if (!ok) {
        if (error)
            *error = store::storeFailure(q.lastError());
        return std::nullopt;
    }
    QList<double> out;
    while (out.size() < kPastReadings && q.next())
        if (const auto usage = countedUsage(q.value(0).toString(), q.value(1).toString()))
            out.prepend(*usage);
    q.finish();
    return out;
}

} // namespace kelumbar::checks
