#pragma once

#include <QString>
#include <functional>

// Moving a whole database between the two engines: a SQLite file onto a server's database that
// has none of the program's tables ("Salin Dari Fail"), and a server's database into a new
// SQLite file ("Salin Ke Fail"). Every table is copied with its rows, keys and texts exactly; the
// journal keeps its chain. The copy is checked, row counts of every table and the journal's chain
// and end, before it is kept.
namespace kelumbar::store {

// Rows copied so far and rows in all.
using TransferProgress = std::function<void(qint64 done, qint64 total)>;

// Copies the file onto the server, in one transaction: the schema made at the latest version
// (the file's own steps run first on a copy of it; the file itself is only read), every row, the
// selection into this counter's own. False with a Malay message, and nothing on the server.
bool copyFileToServer(const QString& file, const QString& location, QString* error,
                      const TransferProgress& progress = {});

// Copies the server's database (one snapshot of it) into a new SQLite file at `target`, mode
// 0600, made beside it and renamed into place once checked. False with a Malay message, and no
// file at target.
bool copyServerToFile(const QString& location, const QString& target, QString* error,
                      const TransferProgress& progress = {});

} // namespace kelumbar::store
