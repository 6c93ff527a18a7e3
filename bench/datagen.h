#pragma once

#include <QString>
#include <QStringList>

// Databases of believable accounts for the benchmarks: 50 stall blocks, the first block split
// in two runs (its second half comes after all others), texts as the screens write them.
namespace bench {

struct Generated
{
    QString path;
    QStringList blocks;  // in the order of their first run
    QString largestBlock;
    QString lastBlock;   // the block of the last run
};

// With `shuffled`, the same accounts are added in a random order and then put in the order of
// their blocks by "Susun Semula": the kept order is then far from the order of the keys, as in a
// file whose accounts were added over the years wherever a stall opened.
Generated generate(const QString& folder, int accounts, bool shuffled = false);

// The database of g (of `accounts` accounts) with a journal of a million entries beside it:
// opening balances, then readings, bills and payments in turn, one account holding 120 of them
// (its key in `busy`). Made at the first call, then the same file; the caller copies it before
// changing it.
QString withJournal(const Generated& g, int accounts, qint64* busy = nullptr);

} // namespace bench
