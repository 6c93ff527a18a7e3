#pragma once

#include "sandaran.h"
#include "store/operations/notis.h"
#include "store/operations/resit.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <functional>
#include <optional>

namespace kelumbar::backup {

struct Restored
{
    Backup safety;     // the backup of the file as it was before
    Contents contents; // what the file put in place held
    // The receipts issued after the file put in place was made: recorded in it as lost in this
    // restore, so that no number is given out again.
    QList<store::resit::Lost> lost;
    // The same of the notices of arrears.
    QList<store::notis::Lost> lostNotices;
};

// The receipts of the database at path that `file` does not know: numbers above the highest it
// ever issued in their year (its lost ones included), in number order. Their `sandaran` is
// empty where the safety backup is yet to be made. No value and the Malay reason when either
// file cannot be read.
std::optional<QList<store::resit::Lost>>
receiptsAfter(const QString& databasePath, const QString& file, QString* error = nullptr);

// The same of two open databases, on either engine: `now`'s receipts that `then` does not know.
std::optional<QList<store::resit::Lost>>
receiptsAfter(const QSqlDatabase& now, const QSqlDatabase& then, QString* error = nullptr);
std::optional<QList<store::notis::Lost>>
noticesAfter(const QSqlDatabase& now, const QSqlDatabase& then, QString* error = nullptr);

// The numbers by runs: "2026/000101 hingga 2026/000112, 2026/000115".
QString lostRuns(const QList<store::resit::Lost>& lost);
QString lostRuns(const QList<store::notis::Lost>& lost);

// "12 resit (2026/000101 hingga 2026/000112) dikeluarkan selepas sandaran ini. Bayaran itu tidak
// akan ada dalam fail yang dipulihkan."; empty for none.
QString lostWarning(const QList<store::resit::Lost>& lost);

// The notices of arrears of the database at path that `file` does not know: numbers above the
// highest it ever issued of their kind and year (its lost ones included), reminders first, in
// number order. Their `sandaran` is empty where the safety backup is yet to be made. No value
// and the Malay reason when either file cannot be read.
std::optional<QList<store::notis::Lost>>
noticesAfter(const QString& databasePath, const QString& file, QString* error = nullptr);

// "2 notis (NP/2026/000004 hingga NP/2026/000005) dikeluarkan selepas sandaran ini. Notis itu
// tidak akan ada dalam fail yang dipulihkan."; empty for none.
QString lostWarning(const QList<store::notis::Lost>& lost);

// Puts `file` (a backup, or a database picked from elsewhere, which is only read) in place of
// the database at path. A journal left beside the database by a write cut off is rolled back
// into it first. Then a backup of the current file is made, which never removes `file`; when it
// fails its checks nothing is restored. Then the file is copied beside the database as one
// snapshot, synced and checked like a backup; the steps of the file's versions it needs are run
// on the copy (with a backup of it before the first), and the receipts and the notices of
// arrears the file does not know are recorded in it as lost, naming the safety backup, with a
// "Pemulihan" entry naming both files, in one transaction; only then is the copy renamed over
// the database, whole, and the folder synced. The program must hold no connection to the
// database meanwhile. No value and a Malay message on failure; `replaced` tells whether the file
// was put in place all the same (the folder could not be synced after the rename).
// For tests: the steps of a restore that change a file, each told just before it begins with
// the file it changes.
enum class Step
{
    Versions, // the steps of the file's versions
    Record,   // the numbers lost and the "Pemulihan" entry
    Rename,   // the file put in place of the database
};
using BeforeStep = std::function<void(Step, const QString& file)>;

// A current file found damaged: never written, not backed up (no backup of it can pass its
// checks) but kept whole under a second name beside it ("bil air-rosak-<time>.db", its WAL
// and journal moved with it), and the numbers it issued after the file restored as far
// as it let them be read.
struct Damaged
{
    QList<store::resit::Lost> receipts;
    QList<store::notis::Lost> notices;
    bool readable = true; // false: its receipts and notices could not be read
};

std::optional<Restored> restore(const QString& databasePath, const QString& file,
                                QString* error = nullptr, const Progress& progress = {},
                                bool* replaced = nullptr, const BeforeStep& beforeStep = {});

// The same restore over a damaged file: `Restored::safety` names where the damaged file is kept.
std::optional<Restored> restoreOverDamaged(const QString& databasePath, const QString& file,
                                           const Damaged& damaged, QString* error = nullptr,
                                           const Progress& progress = {}, bool* replaced = nullptr,
                                           const BeforeStep& beforeStep = {});

} // namespace kelumbar::backup
