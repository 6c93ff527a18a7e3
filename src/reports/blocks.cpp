#include "blocks.h"

#include "store/reads/kept.h"
#include "store/reads/order.h"
#include "store/schema/schema.h"

namespace kelumbar::reports {

BlockList::BlockList(std::optional<QString> first) : m_running(std::move(first)) {}

void BlockList::add(const QString& gerai)
{
    if (!m_running) {
        m_running = gerai;
        return;
    }
    if (*m_running != gerai) {
        m_entries << *m_running;
        m_running = gerai;
    }
}

QStringList BlockList::entries() const
{
    QStringList out = m_entries;
    if (m_running)
        out << *m_running;
    return out;
}

std::optional<QStringList> readBlockList(const QSqlDatabase& db, const QString& table,
                                         const std::optional<QString>& first)
{
    // After "Lihat" over a large table this runs twice as part of reloading the window: only
    // the rows where the block changes need a QString.
    BlockList list(first);
    // The runs the store keeps: as many as there are runs, not accounts.
    const bool selection = table.compare(store::bilAirAktif().name, Qt::CaseInsensitive) == 0;
    const bool accounts = table.compare(store::bilAir().name, Qt::CaseInsensitive) == 0;
    if ((selection || accounts) && store::kept::available(db)) {
        const auto runs = selection ? store::kept::selectionRuns(db) : store::kept::runs(db);
        if (!runs)
            return std::nullopt;
        for (const QString& g : *runs)
            list.add(g);
        return list.entries();
    }
    if (!store::walkGeraiRuns(db, table, [&](qint64, const QString& gerai) {
            list.add(gerai);
            return true;
        }))
        return std::nullopt;
    return list.entries();
}

} // namespace kelumbar::reports
