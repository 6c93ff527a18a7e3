#pragma once

#include "store/schema/connection.h"

#include <QString>
#include <optional>

// The active selection, table bil_air_aktif: filled from bil_air and emptied, each change
// in one transaction, so that a failure leaves the selection as it was.
namespace kelumbar::reports {

// Empties the selection the way the system always has: an empty row is appended and then
// every row is deleted, the added one included.
bool emptySelection(store::Connection& conn, QString* error);

enum class Salin
{
    Copied,
    NoAccount,
    Failed
};

// "Lihat": copies the accounts of the block (every account for "Semua"), in the order of
// bil_air, into the selection; without `tambah` the selection is emptied first. The block is
// matched as the go-to matches it: blanks at the ends ignored, in upper case, so that "Pasar
// Besar" typed copies PASAR BESAR, and every spelling of it. Every field but JD is copied
// unchanged, except BTRM, which the selection holds in the money format "#,##0.00" (1234.5 is
// copied as 1,234.50; a text that is no amount as it is), on a file and on a server alike; each
// row keeps the key of the account it copies in the hidden column asal. A block text that is empty
// or names no account gives NoAccount and leaves the selection as it was, so that a second press of
// "Lihat" on the reloaded window, whose block box is empty, does not lose the selection.
Salin salin(store::Connection& conn, const QString& block, bool tambah, QString* error);

// Whether the selection holds accounts of the block named (matched as salin matches it);
// false for "Semua". None (and the reason) when the selection cannot be read.
std::optional<bool> holdsBlock(const QSqlDatabase& db, const QString& block, QString* error);

// "Lihat Semula": the blocks the selection holds (in the order they first come, each once
// whatever its spellings) copied again from bil_air as it is now, every spelling of each, in
// one transaction. NoAccount when the selection is empty.
Salin salinSemula(store::Connection& conn, QString* error);

} // namespace kelumbar::reports
