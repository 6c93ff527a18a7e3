#pragma once

#include <QSqlDatabase>

struct sqlite3;

namespace kelumbar::store {

// The SQLite handle under an open connection of the Qt driver; nullptr when there is none.
sqlite3* sqliteHandle(const QSqlDatabase& db);

// SQLite's extended result code of the connection's last failure (a failed commit, which Qt's
// driver reports without one); 0 when there is no handle.
int lastSqliteError(const QSqlDatabase& db);

} // namespace kelumbar::store
