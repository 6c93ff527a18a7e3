#include "senarai.h"

#include "store/blocks.h"
#include "store/kept.h"
#include "store/order.h"
#include "store/schema.h"

namespace kelumbar::accounts {
bool geraiRuns(store::Connection& connection, QStringList* gerai, QString* error)
{
    if (store::kept::available(connection.database())) {
        const auto runs = store::kept::runs(connection.database(), error);
        if (runs)
            *gerai = *runs;
        return runs.has_value();
    }
    // Gathered aside, so a walk that fails halfway leaves the caller's list as it was.
    QStringList runs;
    if (!store::walkGeraiRuns(
            connection.database(), store::bilAir().name,
            [&](qint64, const QString& g) {
                runs << g;
                return true;
            },
            error))
        return false;
    *gerai = std::move(runs);
    return true;
}

bool firstOfBlock(store::Connection& connection, const QString& block, std::optional<qint64>* key,
                  QString* error)
{
    // Cleared first, so a search without a match cannot hand back an earlier key.
    key->reset();
    if (store::kept::available(connection.database()))
        return store::kept::firstOfBlock(connection.database(), block, key, error);
    // The first row of a run is the first of its block there: the rest of the run is the same text.
    return store::walkGeraiRuns(
        connection.database(), store::bilAir().name,
        [&](qint64 k, const QString& g) {
            if (store::blocks::key(g) != block)
                return true;
            *key = k;
            // Ends the walk at the first match; a later run of the same block must not replace the
            // key.
            return false;
        },
        error);
}

} // namespace kelumbar::accounts
