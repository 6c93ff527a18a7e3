#include "dump_presence.h"

#include "dump_link.h"
#include "store/engine/server.h"

#include <QSqlQuery>
#include <QVariant>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace kelumbar::backup::dump {

namespace {

// The connections a query found (pid, application_name, usename), each named by its counter
// ("kelumbar <kaunter>"), else by its user and process, leaving out this program's own.
QStringList namesOf(QSqlQuery& q, const QList<qint64>& own)
{
    QStringList out;
    while (q.next()) {
        if (own.contains(q.value(0).toLongLong()))
            continue;
        QString name = q.value(1).toString();
        if (name.startsWith(u"kelumbar "_s))
            name = name.mid(9);
        if (name.isEmpty())
            name = u"%1 (proses %2)"_s.arg(q.value(2).toString()).arg(q.value(0).toLongLong());
        if (!out.contains(name))
            out << name;
    }
    std::sort(out.begin(), out.end());
    return out;
}

QString joined(const QStringList& names)
{
    if (names.size() < 2)
        return names.value(0);
    return names.mid(0, names.size() - 1).join(u", "_s) + u" dan "_s + names.last();
}

} // namespace

QStringList connectedTo(const QSqlDatabase& maintenance, const QString& database,
                        const QList<qint64>& own)
{
    QSqlQuery q(maintenance);
    q.prepare(u"SELECT pid, application_name, usename FROM pg_stat_activity WHERE datname = ? AND "
              "pid <> pg_backend_pid()"_s);
    q.addBindValue(database);
    if (!q.exec())
        return {};
    return namesOf(q, own);
}

std::optional<QStringList> othersConnected(const QString& location, QString* error)
{
    const auto server = store::serverAt(location);
    if (!server) {
        if (error)
            *error = u"Lokasi \"%1\" bukan pelayan PostgreSQL."_s.arg(location);
        return std::nullopt;
    }
    Link link(*server);
    if (!link.open(error))
        return std::nullopt;
    // The counters hold the shared advisory lock of one bigint key: its low 32 bits are objid.
    QSqlQuery q(link.database());
    if (!q.exec(u"SELECT DISTINCT l.pid, a.application_name, a.usename FROM pg_locks l JOIN "
                "pg_stat_activity a ON a.pid = l.pid WHERE l.locktype = 'advisory' AND l.granted "
                "AND l.objsubid = 1 AND l.database = (SELECT oid FROM pg_database WHERE datname = "
                "current_database()) AND l.objid::text::bigint = (hashtext('kelumbar')::bigint & "
                "4294967295)"_s)) {
        if (error)
            *error = u"Pelayan tidak dapat memberitahu kaunter yang bersambung: %1"_s.arg(
                serverText(q.lastError()));
        return std::nullopt;
    }
    const QList<qint64> own = store::CounterPresence::backends(location);
    return namesOf(q, own);
}

QString othersText(const QStringList& counters)
{
    return u"Pangkalan data pelayan tidak dapat dipulihkan kerana %1 %2 masih menggunakannya. "
           "Pemulihan memerlukan pangkalan data itu tanpa kaunter lain: minta %3 menutup program "
           "Kelumbar dahulu. Tiada apa-apa yang diubah."_s.arg(
               counters.size() == 1 ? u"kaunter"_s : u"kaunter-kaunter"_s, joined(counters),
               counters.size() == 1 ? u"kaunter itu"_s : u"kaunter-kaunter itu"_s);
}

} // namespace kelumbar::backup::dump
