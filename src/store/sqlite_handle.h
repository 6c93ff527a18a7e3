#pragma once

#include <QSqlDatabase>
#include <QString>
#include <functional>

struct sqlite3;

namespace kelumbar::store {

// The SQLite handle under an open connection of the Qt driver; nullptr when there is none.
sqlite3* sqliteHandle(const QSqlDatabase& db);

// Walks the Gerai of a table in the order of adding, straight from SQLite. The rows of a block
// mostly follow one another, so each row is compared with the one before on its bytes and only
// the first row of each run of one block is handed on, with its hidden key; `each` says
// whether to go on. False, with a Malay message in error, when the table cannot be read.
bool walkGeraiRuns(const QSqlDatabase& db, const QString& table,
                   const std::function<bool(qint64 key, const QString& gerai)>& each,
                   QString* error = nullptr);

} // namespace kelumbar::store
