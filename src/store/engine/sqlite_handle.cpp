#include "store/engine/sqlite_handle.h"

#include <QSqlDriver>
#include <QVariant>
#include <cstring>
#include <sqlite3.h>

namespace kelumbar::store {

sqlite3* sqliteHandle(const QSqlDatabase& db)
{
    if (!db.isOpen() || !db.driver())
        return nullptr;
    const QVariant v = db.driver()->handle();
    if (!v.isValid() || std::strcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(v.constData());
}

int lastSqliteError(const QSqlDatabase& db)
{
    sqlite3* handle = sqliteHandle(db);
    return handle ? sqlite3_extended_errcode(handle) : 0;
}

} // namespace kelumbar::store
