#include "store/schema/versions.h"

#include "store/engine/dialect.h"
#include "store/schema/pg_schema.h"

#include <QSqlQuery>
#include <QVariant>

using namespace Qt::StringLiterals;

namespace kelumbar::store {

int versionOf(const QSqlDatabase& db, QSqlError* err)
{
    if (dialect::onServer(db))
        return pg::version(db, err);
    QSqlQuery q(db);
    if (!q.exec(u"PRAGMA user_version"_s) || !q.next()) {
        if (err)
            *err = q.lastError();
        return -1;
    }
    return q.value(0).toInt();
}

bool keepsCopySource(const QSqlDatabase& db)
{
    return versionOf(db) >= kCopySourceFromVersion;
}

bool hasStoreIds(const QSqlDatabase& db)
{
    return versionOf(db) >= storeIdVersion();
}

bool hasUsers(const QSqlDatabase& db)
{
    return versionOf(db) >= usersVersion();
}

qint64 dataVersion(const QSqlDatabase& db)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    const bool read =
        dialect::onServer(db)
            ? q.exec(u"SELECT COALESCE((SELECT id FROM sejarah_kepala WHERE satu = 1), "
                     "(SELECT MAX(id) FROM sejarah), 0)"_s)
            : q.exec(u"PRAGMA data_version"_s);
    return read && q.next() ? q.value(0).toLongLong() : -1;
}

} // namespace kelumbar::store
