#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

// Working by stall block and finding an account: reads and writes over many accounts at once,
// in their kept order. A block named by the clerk is compared as the go-to compares it, in
// upper case.
namespace kelumbar::store {

class Connection;

namespace blocks {

// A block as the clerk names it, compared as the go-to compares it: blanks at its ends ignored,
// in upper case. Two texts with the same key name one block to the clerk.
QString key(QStringView block);

// One way a block is spelt in bil_air, and how many accounts spell it so.
struct Spelling
{
    QString text;
    int accounts = 0;
};
// The spellings of the blocks of bil_air whose key is that of `block`, each with the accounts
// that spell it so, in the order of their first accounts by key (the order of adding); the
// account `except` (a key; 0 for none) left out. None (and the reason) when bil_air cannot be
// read.
std::optional<QList<Spelling>> spellings(const QSqlDatabase& db, const QString& block,
                                         qint64 except = 0, QString* error = nullptr);
// Of those, the spelling most accounts use (the first of them on a tie); none when no account
// names the block.
std::optional<QString> usualSpelling(const QList<Spelling>& spellings);

struct Found
{
    qint64 key = 0;
    QString no, gerai, nama, jumlah;
};

// The accounts whose name holds `text` in any letter case, or whose stall number is `text`
// (blanks at the ends of `text` ignored), in their kept order: at most `limit` of them, and in
// `total` how many match in all. Nothing for an empty text. A text of three letters or more is
// looked up in the trigram index the store keeps of the names and numbers; the count is exact
// up to kExactUpTo matches, beyond which `total` is kExactUpTo and `atLeast` says so. One or two
// letters walk the accounts in their kept order and stop at `limit` (then `atLeast` too).
inline constexpr int kExactUpTo = 10000;
QList<Found> find(const QSqlDatabase& db, const QString& text, int limit, int* total,
                  QString* error = nullptr, bool* atLeast = nullptr);

// The SQL of the trigram index and the triggers that keep it with every row of bil_air.
QStringList searchStatements();

// How many accounts the block has.
int count(const QSqlDatabase& db, const QString& block, QString* error = nullptr);

// A new unit price for every account of the block, each with its "Ubah harga" entry, in one
// transaction. With `recompute` the current charge and total are worked out again at the new
// price, as "Ubah Harga" does; without it the current bills stay as they are and the new price
// waits for each account's next reading (harga_baru), so that a bill always prints the price
// that made its charge. The number of accounts changed, -1 (and a Malay message) on failure.
int setPrice(Connection& conn, const QString& block, const QString& price, bool recompute,
             QString* error);

} // namespace blocks
} // namespace kelumbar::store
