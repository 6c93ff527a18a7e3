#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <optional>

// The settings beyond the Harga row, in the key-value table tetapan: the collecting officer's
// name, the revenue code, the preview before printing, the limits of the reading checks. A key
// not stored has the default its reader names. Every change is journalled as "Tetapan".
namespace kelumbar::store {

class Connection;

namespace settings {

inline const QString kTable = QStringLiteral("tetapan");

// The value stored under key, or the default when none is stored or the table cannot be read.
QString value(const QSqlDatabase& db, const QString& key, const QString& byDefault = {});

// Stores a value with its "Tetapan" entry, in the caller's transaction; nothing when it is the
// value already stored (or, for a key never stored, its default).
bool setValue(QSqlDatabase& db, const QString& key, const QString& value, const QString& byDefault,
              QSqlError& err);

// The same, in a transaction of its own. False with a Malay message on failure.
bool store(Connection& conn, const QString& key, const QString& value, const QString& byDefault,
           QString* error);

} // namespace settings
} // namespace kelumbar::store
