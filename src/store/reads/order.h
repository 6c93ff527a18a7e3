#pragma once

#include "store/schema/schema.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

// The kept order of the accounts: column susunan of bil_air, which every cursor, list, go-to
// and copy into the selection follows. A file brought up to date keeps the order of adding
// (susunan from the hidden key); a new account joins its block, and an account whose block
// changes moves to the end of its new block. Values leave gaps, so that an account placed
// between two others changes no other row until a gap is used up.
namespace kelumbar::store::order {

// Whether the table keeps an order of its own in this file (bil_air from version 3 on).
bool kept(const QSqlDatabase& db, const Table& table);
// What the rows of the table are ordered by in this file: "susunan, turutan" or "turutan".
QString orderBy(const QSqlDatabase& db, const Table& table);

// The place for an account of the block `gerai`, compared in upper case as the go-to compares
// it: right after the last account of its block, or after the last account when the block is
// new. The account `self` (one that moves) is left out. May renumber the table to make room.
// In the caller's transaction; no value (and err) on failure.
struct Placed
{
    qint64 susunan = 0;
    qint64 after = 0;        // the key of the account it follows; 0 when it comes first
    bool renumbered = false; // every account was given its gap again to make room
};
std::optional<Placed> placeInBlock(QSqlDatabase& db, const QString& gerai, qint64 self,
                                   QSqlError& err);

// Gives the accounts the order of `keys` (every account once), gaps between, in the caller's
// transaction.
bool renumber(QSqlDatabase& db, const std::vector<qint64>& keys, QSqlError& err);

} // namespace kelumbar::store::order

namespace kelumbar::store {
class Connection;
}

namespace kelumbar::store::order {

// One account as the ordering rules see it.
struct Place
{
    qint64 key;
    QString no, gerai;
};

// The order "Susun Semula" gives: the blocks in the order in which each first appears (a block
// is its exact Gerai), and within a block by stall number, a number compared as a number, else
// as text, numbers first; accounts that tie keep their order.
std::vector<qint64> byBlock(const std::vector<Place>& inOrder);

// What "Susun Semula" would change: the accounts that would move and the blocks they are in.
struct Plan
{
    std::vector<qint64> keys; // every account, in its new order
    int moved = 0;
    int blocks = 0;
    // The state of the file the plan was made on: when neither another connection nor this one
    // has written since, the plan still holds.
    qint64 dataVersion = -1, changes = -1;
};
std::optional<Plan> plan(const QSqlDatabase& db, QString* error);
// What moves when anything is written to the file: by another connection (the data's version),
// and by this one (its changes; -1 on a server, where every change moves the journal's end).
std::pair<qint64, qint64> stateOf(const QSqlDatabase& db);

} // namespace kelumbar::store::order

namespace kelumbar::store {

// Walks the Gerai of a table in its kept order. The rows of a block mostly follow one another,
// so each row is compared with the one before on its bytes and only the first row of each run
// of one block is handed on, with its hidden key; `each` says whether to go on. False, with a
// Malay message in error, when the table cannot be read.
bool walkGeraiRuns(const QSqlDatabase& db, const QString& table,
                   const std::function<bool(qint64 key, const QString& gerai)>& each,
                   QString* error = nullptr);

} // namespace kelumbar::store
