#pragma once

#include "store/schema/versions.h"

#include <QMap>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>
#include <functional>

// The versions of the database file. PRAGMA user_version holds the version of a file; one
// ordered list of steps brings a file of any older version (or an imported one, which is of
// version 0) up to the latest, each step in one transaction. A step is never changed once it
// has shipped: a new need is a new step at the end.
namespace kelumbar::store {

// The version the program writes; a file of a higher version is from a newer program.
int latestVersion();
// The tables a file of this version has beyond the four of version 0.
QStringList tablesOfVersion(int version);

// Runs the steps after `from` up to `to` (the latest when -1) on an open connection, inside
// the caller's transaction.
bool applySteps(QSqlDatabase& db, int from, QSqlError& err, int to = -1);

// The triggers the program's own steps give a file of this version, by name, with their SQL.
QMap<QString, QString> triggersOfVersion(int version);
// Whether the triggers of an open file are exactly the program's own for its version (none
// missing, none added, none changed): empty when they are, else the Malay reason.
QString checkTriggers(const QSqlDatabase& db);

// Brings the file at path up to the latest version, each step in a transaction of its own.
// `beforeFirst` runs once before the first step that changes the file; when it gives false
// nothing is changed. `progress` hears the thousandths of the steps done after each one. False
// with a Malay message on failure: the steps done stay done, the failed one leaves nothing.
bool upgrade(const QString& path, QString* error,
             const std::function<bool(int from)>& beforeFirst = {},
             const std::function<void(int permille)>& progress = {});

// The version of the file at path; -1 with a Malay message when it cannot be read.
int versionAt(const QString& path, QString* error = nullptr);

} // namespace kelumbar::store
