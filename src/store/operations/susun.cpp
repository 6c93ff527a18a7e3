#include "store/operations/susun.h"

#include "store/journal/journal.h"

using namespace Qt::StringLiterals;

namespace kelumbar::store::order {

bool apply(Connection& conn, const Plan& shown, QString* error, Plan* applied)
{
    Plan done;
    const bool ok = conn.write(
        [&](QSqlDatabase& db, QSqlError& err) {
            // Nothing written to the file since the plan was made on this connection: it holds;
            // else, and always on a server (a row written there by another program moves
            // nothing this connection can see), it is made again as this transaction sees it.
            if (const auto [version, changes] = stateOf(db); version >= 0 && changes >= 0 &&
                                                             version == shown.dataVersion &&
                                                             changes == shown.changes) {
                done = shown;
            } else {
                QString why;
                const auto now = plan(db, &why);
                if (!now) {
                    err = refusal(why);
                    return false;
                }
                done = *now;
            }
            if (!renumber(db, done.keys, err))
                return false;
            journal::Draft d;
            d.kind = journal::Kind::SusunSemula;
            d.catatan = u"%1 akaun dalam %2 gerai disusun semula mengikut gerai dan nombor gerai."_s
                            .arg(done.moved)
                            .arg(done.blocks);
            return journal::append(db, d, err) != 0;
        },
        error);
    if (ok && applied)
        *applied = done;
    return ok;
}

} // namespace kelumbar::store::order
