#pragma once

#include <QSqlDatabase>

struct sqlite3;

namespace kelumbar::store {

// The SQLite handle under an open connection of the Qt driver; nullptr when there is none.
sqlite3* sqliteHandle(const QSqlDatabase& db);

} // namespace kelumbar::store
