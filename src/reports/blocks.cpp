#include "blocks.h"

#include "store/sqlite_handle.h"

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
    if (!store::walkGeraiRuns(db, table, [&](qint64, const QString& gerai) {
            list.add(gerai);
            return true;
        }))
        return std::nullopt;
    return list.entries();
}

} // namespace kelumbar::reports
