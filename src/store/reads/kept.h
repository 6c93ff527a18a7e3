#pragma once

#include "store/figures/figures.h"
#include "store/figures/money.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

// What the store keeps beside the accounts so that no step a clerk waits on walks them all: the
// runs of consecutive accounts of one block in the kept order (the block lists), the totals of
// every block in sen (the report window's totals), and the same two for the selection, written
// by "Lihat". Every store of the program keeps them in the transaction that changes an account;
// a file written by anything else may drift, and check() finds and mends that.
namespace kelumbar::store::kept {

// The five money fields a block's totals sum, in the order of the report window's labels.
inline constexpr int kSums = 5;
struct Totals
{
    qint64 count = 0;
    std::array<money::Sen, kSums> sums{};
    // A sum with an amount too large for the program in it, or that grew past the largest amount.
    std::array<bool, kSums> tooLarge{};

    bool operator==(const Totals&) const = default;
    // A row's amounts added (sign 1) or taken away (sign -1); a field that is no amount counts 0.
    void add(const QStringList& sumsTexts, int sign);
};
// The texts of those fields of an account, in that order.
QStringList sumTexts(const Account& a);
QStringList sumFields();

// --- The accounts (bil_air) -------------------------------------------------------------

// Every block name once, in the order of their texts, by a skip-scan of the index on Gerai.
std::optional<QStringList> blockNames(const QSqlDatabase& db, QString* error = nullptr);
// The names whose upper case (QString::toUpper) equals `upper`, blanks at the ends of neither
// counted: how the go-to and a block named by the clerk are matched.
std::optional<QStringList> namesMatching(const QSqlDatabase& db, const QString& upper,
                                         QString* error = nullptr);
// The first account in the kept order of the block named (as above); no value inside when none.
bool firstOfBlock(const QSqlDatabase& db, const QString& upper, std::optional<qint64>* key,
                  QString* error = nullptr);
// The Gerai of each run of consecutive accounts of one block, in the kept order.
std::optional<QStringList> runs(const QSqlDatabase& db, QString* error = nullptr);
// The kept totals of a block (its exact name).
std::optional<Totals> totalsOf(const QSqlDatabase& db, const QString& gerai,
                               QString* error = nullptr);

// An account added (its row already there), about to leave, or changed: the runs and totals
// kept, in the caller's transaction. `before` is the row as it was (with its place), `after` as
// it is now. False (and err) on failure.
struct Placed
{
    qint64 key = 0;
    qint64 susunan = 0;
    QString gerai;
    QStringList sums; // sumTexts of the row
};
std::optional<Placed> placedOf(const QSqlDatabase& db, qint64 key, QSqlError& err);
bool added(QSqlDatabase& db, const Placed& now, QSqlError& err);
bool removed(QSqlDatabase& db, const Placed& was, QSqlError& err);
// Before and after one store of the same account (its place or block may have changed). When
// every account was renumbered meanwhile (`was` then names an old place), the runs are made again.
bool changed(QSqlDatabase& db, const Placed& was, const Placed& now, QSqlError& err,
             bool renumbered = false);

// The same, for the stores of one connection, its statements prepared once. What a store that
// leaves the account in its place changes is its counter's own row of the block's totals (on a
// server): two counters storing in one block do not wait on each other for it.
class Keeper
{
public:
    explicit Keeper(const QSqlDatabase& db);
    bool changed(const Placed& was, const Placed& now, QSqlError& err, bool renumbered = false);

private:
    QSqlDatabase m_db;
    QSqlQuery m_add;
    bool m_prepared = false;
    bool m_perCounter = false;
    QString m_counter;
};

// Whether the accounts' totals of a block are kept as a row of each counter that stored in it
// (gerai_jumlah.kaunter, the file's row named by none), summed when read: from the version of the
// counters' own rows on.
bool rowPerCounter(const QSqlDatabase& db);

// Both made again from the rows (after a version step, or to mend a drift); the runs alone after
// the accounts were put in a new order.
bool rebuild(QSqlDatabase& db, QSqlError& err);
bool rebuildRuns(QSqlDatabase& db, QSqlError& err);
// Whether the file keeps them (from its version 7 on).
bool available(const QSqlDatabase& db);
inline constexpr int kFromVersion = 7;

// --- The selection (bil_air_aktif) ------------------------------------------------------

// The selection's runs (in the order its rows were copied) and totals per block, as "Lihat"
// wrote them.
std::optional<QStringList> selectionRuns(const QSqlDatabase& db, QString* error = nullptr);
std::optional<Totals> selectionTotals(const QSqlDatabase& db, const QString& gerai,
                                      QString* error = nullptr);
// "Lihat" copied the block (every block for an empty name) onto the end of the selection; the
// selection emptied. In the caller's transaction.
bool selectionCopied(QSqlDatabase& db, const std::optional<QString>& block, QSqlError& err);
bool selectionEmptied(QSqlDatabase& db, QSqlError& err);
bool rebuildSelection(QSqlDatabase& db, QSqlError& err);

// --- The check ----------------------------------------------------------------------------

// Whether what is kept is what the rows say; mends it when not. Empty when it was right, else a
// Malay sentence saying what was mended.
QString check(QSqlDatabase& db, QSqlError& err);

// Whether what is kept differs from what the rows say, read without writing anything (one walk
// of the accounts and one of the selection): what the start asks of a file that anything but
// the program may have changed. No value (and err) when it cannot be read.
std::optional<bool> drifted(const QSqlDatabase& db, QSqlError& err);

// The SQL of the tables and the index, for the version step that adds them.
QStringList createStatements();

} // namespace kelumbar::store::kept
