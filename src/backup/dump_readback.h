#pragma once

#include "sandaran.h"

#include <QSqlDatabase>
#include <QString>
#include <optional>

// What a database of the server holds, and what a dump of it holds, read back through
// pg_restore, in the same terms, so that the two can be compared.
namespace kelumbar::backup::dump {

// What the server's database holds as the connection sees it, in the caller's transaction when
// it has one: every table of every schema but the server's own ("schema.table" outside public),
// the last journal entry and its chain value, the schema's version.
std::optional<Contents> read(const QSqlDatabase& db, QString* error);

// What a dump holds, read back through pg_restore: the rows of each table, the journal's last
// entry and its chain value, the schema's version. No value and the Malay reason when it cannot
// be read whole.
std::optional<Contents> readBack(const QString& file, QString* error);

// The same for the list of the backups: read back once per dump as it lies (its size and time
// of change), then remembered for the program's run; a dump made by write() is known already.
std::optional<Contents> known(const QString& file, QString* error);

// Remembers what a dump just written holds, as it lies now, for known().
void remember(const QString& file, const Contents& held);

} // namespace kelumbar::backup::dump
