#include "blocks.h"

#include "store/sqlite_handle.h"
#include "store/schema.h"

#include <sqlite3.h>

#include <cstring>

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
    // Read straight from SQLite: after "Lihat" over a large table this runs twice as part
    // of reloading the window, and only the changes between rows need a QString.
    sqlite3* h = store::sqliteHandle(db);
    if (!h)
        return std::nullopt;
    const QByteArray sql = QStringLiteral("SELECT \"Gerai\" FROM \"%1\" ORDER BY \"%2\"")
                               .arg(table, store::kKey)
                               .toUtf8();
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(h, sql.constData(), int(sql.size()), &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        return std::nullopt;
    }
    BlockList list(first);
    QByteArray previous;
    bool any = false;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        const int n = sqlite3_column_bytes(st, 0);
        if (any && previous.size() == n && (n == 0 || std::memcmp(previous.constData(), p, size_t(n)) == 0))
            continue; // same block as the row before: adds nothing
        previous = QByteArray(p ? p : "", n);
        any = true;
        list.add(QString::fromUtf8(previous));
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE)
        return std::nullopt;
    return list.entries();
}

} // namespace kelumbar::reports
