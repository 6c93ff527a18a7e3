#include "dump_swap.h"

#include "dump_link.h"
#include "dump_presence.h"
#include "store/engine/server.h"
#include "store/schema/connection.h"

#include <QSqlQuery>
#include <QVariant>

using namespace Qt::StringLiterals;

namespace kelumbar::backup::dump {

bool swap(const Prepared& prepared, QString* error)
{
    const auto server = store::serverAt(prepared.location);
    const auto fail = [&](const QString& why) {
        if (server)
            dropDatabase(*server, prepared.fresh);
        if (error)
            *error = why + u" Pangkalan data pelayan tidak diubah."_s;
        return false;
    };
    if (!server)
        return fail(u"Lokasi \"%1\" bukan pelayan PostgreSQL."_s.arg(prepared.location));
    QString why;
    const auto others = othersConnected(prepared.location, &why);
    if (!others)
        return fail(why);
    if (!others->isEmpty())
        return fail(othersText(*others));

    // This program lets go of its own share of the lock; then the lock is taken alone, which no
    // counter holding its share lets happen. Between the lock let go and the rename a counter may
    // connect: the server then refuses the rename, for a database anyone is connected to.
    store::CounterPresence::letGo(prepared.location);
    const auto again = [&] {
        QString ignored;
        store::CounterPresence::holdAgain(prepared.location, &ignored);
    };
    {
        Link alone(*server);
        if (!alone.open(&why)) {
            again();
            return fail(why);
        }
        const bool locked = [&] {
            QSqlQuery q(alone.database());
            return q.exec(u"SELECT pg_try_advisory_lock(hashtext('kelumbar'))"_s) && q.next() &&
                   q.value(0).toBool();
        }();
        if (!locked) {
            alone.close();
            const auto still = othersConnected(prepared.location, &why);
            again();
            return fail(still && !still->isEmpty()
                            ? othersText(*still)
                            : u"Pangkalan data pelayan sedang digunakan oleh kaunter lain."_s);
        }
    }
    Link maintenance(store::withDatabase(*server, u"postgres"_s));
    if (!openMaintenance(maintenance, &why)) {
        again();
        return fail(why);
    }
    const QSqlDatabase m = maintenance.database();
    QSqlError err;
    if (!exec(m,
              u"ALTER DATABASE %1 RENAME TO %2"_s.arg(quotedName(server->name),
                                                      quotedName(prepared.aside)),
              &err)) {
        const QStringList still = connectedTo(m, server->name, {});
        maintenance.close();
        again();
        return fail(err.nativeErrorCode() == u"55006" && !still.isEmpty()
                        ? othersText(still)
                        : refusal(err, *server, u"menukar nama pangkalan data"_s));
    }
    if (!exec(m,
              u"ALTER DATABASE %1 RENAME TO %2"_s.arg(quotedName(prepared.fresh),
                                                      quotedName(server->name)),
              &err)) {
        const QString why2 = refusal(err, *server, u"menukar nama pangkalan data"_s);
        exec(m,
             u"ALTER DATABASE %1 RENAME TO %2"_s.arg(quotedName(prepared.aside),
                                                     quotedName(server->name)),
             nullptr);
        maintenance.close();
        again();
        return fail(why2);
    }
    maintenance.close();
    if (!store::CounterPresence::holdAgain(prepared.location, &why) && error)
        *error = why;
    return true;
}

} // namespace kelumbar::backup::dump
