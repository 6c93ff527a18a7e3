#pragma once

#include "datagen.h"
#include "stats.h"

#include <QString>
#include <QStringList>
#include <optional>

// The groups of benchmarks beyond the windows' steps, each in a file of its own; every group
// reports through report() into the one table.
namespace bench {

void report(const QString& operation, int size, Stat stat,
            std::optional<Stat> baseline = std::nullopt,
            const QString& unit = QStringLiteral("ms"));

// The journal at `size` accounts with a journal of a million entries: a store with its entry,
// the statement of an account of 120 entries, "Semak".
void benchJournal(const Generated& g, int size);

// Receipts at `size` accounts with 100,000 receipts: a payment stored with its receipt, the
// daily collection of a day of 500 receipts.
void benchReceipts(const Generated& g, int size);

// Working by block at `size` accounts: a new account joining its block, "Cari", "Susun Semula".
void benchBlocks(const Generated& g, int size);
// A backup of the database at `size` accounts with a journal of a million entries beside cp and
// fsync of the same file: the part the clerk waits for and its integrity_check afterwards, then
// with every check waited for; the same with the copy taken page by page.
void benchBackup(const Generated& g, int size);

// The checks before a batch of bills over a selection of `size` accounts with a journal of a
// million entries, beside one bare scan of the selection and the journal; "Semak" up to the
// list shown.
void benchChecks(const Generated& g, int size);

// Payments through the bank at `size` accounts: a bank's file of 5,000 payments read, previewed and
// posted, beside 5,000 payments stored by the store directly; the preview alone.
void benchBank(const Generated& g, int size);

// Arrears at `size` accounts in blocks of 2,000 with a journal of a million entries of their own
// (a file beside g's): every account aged beside one bare read of the entries; "Umur Tunggakan"
// opened on one block and on all; the notices a block is due.
void benchArrears(const Generated& g, int size);

// The readings of a block of 2,000 accounts among `size`: the grid opened on it and one reading
// stored from it, each beside a bare read of the block; a file of its 2,000 readings imported
// beside as many readings stored by the store directly.
void benchReadings(const Generated& g, int size);

// The account screen's steps through the store on a private PostgreSQL server beside the SQLite
// file of `size` accounts (the file copied onto the server first); 8 counter processes storing
// readings and payments on 50 shared accounts, and what they left checked; pgbench's
// simple-update on the same server beside them. Skipped, saying why, where no server can start.
void benchPg(const Generated& g, int size);
// What the start does to an existing file of `size` accounts after the login window shows:
// quick_check beside one bare read of the file (and integrity_check beside it), the kept runs
// and totals compared with the rows, both side by side as the start runs them, and the whole.
void benchStartChecks(const Generated& g, int size);

// A counter process of benchPg: its arguments after --pg-counter.
int pgCounter(const QStringList& args);

} // namespace bench
