#pragma once

#include "store/schema/connection.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// The writes of the active selection, table bil_air_aktif, the report window's copy of accounts
// from bil_air: each change one transaction, with the selection's kept summary, so that a
// failure leaves the selection as it was. On a server the selection is the counter's own.
namespace kelumbar::store::selection {

// How the copy writes the last payment (BTRM): in the money format "#,##0.00", a text that is
// no amount as it is. A file's copy puts it so through an SQL function of the connection; a
// server's copy puts it so after, row by row.
struct LastPayment
{
    QString function;                              // the SQL function's name
    std::function<bool(const QSqlDatabase&)> add;  // registers it on the connection
    std::function<QString(const QString&)> format; // the same format of one text
};

// Empties the selection the way the system always has: an empty row is appended and then every
// row is deleted, the added one included.
bool empty(Connection& conn, QString* error);

// The spellings of the block in bil_air, matched as the go-to matches it (blanks at the ends
// ignored, in upper case). No value (and the reason) when they cannot be read.
std::optional<QStringList> spellingsOf(const QSqlDatabase& db, const QString& block,
                                       QString* error);

// Copies the accounts of the spellings given (every account when none is given), in the order
// of bil_air, into the selection, in one transaction; without `add` the selection is emptied
// first. Every field but JD as the account holds it, the last payment as `lastPayment` writes
// it, and the hidden columns of the row's account (its key, its version) where the file has
// them.
bool copy(Connection& conn, const QStringList& spellings, bool add, const LastPayment& lastPayment,
          QString* error);

enum class Again
{
    Copied,
    Empty, // the selection holds no account: nothing copied
    Failed,
};

// The blocks the selection holds (in the order they first come, each once whatever its
// spellings) copied again from bil_air as it is now, every spelling of each, in one transaction.
Again copyAgain(Connection& conn, const LastPayment& lastPayment, QString* error);

} // namespace kelumbar::store::selection
