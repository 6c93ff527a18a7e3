#pragma once

#include "export/table.h"
#include "store/journal/journal.h"
#include "store/schema/connection.h"

#include <QSqlDatabase>
#include <optional>

// The deleted accounts as the journal keeps them, and the check of the whole journal. No widgets.
namespace kelumbar::history {

struct Deleted
{
    store::journal::Entry deletion; // the last deletion of its key
    // The "Akaun baru" entry that restored it, when it has been restored.
    std::optional<store::journal::Entry> restored;
};
// Oldest deletion first; false (with `error`) when the journal cannot be read.
bool deletedAccounts(const QSqlDatabase& db, QList<Deleted>* out, QString* error = nullptr);

// Nama, No, Gerai, the time of deletion and that of the restoration, as the window lists them.
exporting::Table deletedTable(const QList<Deleted>& accounts);

// What "Semak" tells: whether the journal is whole, and the sentence that says so or that names
// the first entry that does not match.
struct CheckNotice
{
    bool whole = false;
    QString text;
};
// The chain of the whole journal, every account against what its journal says it holds, the
// journal's end in every backup of the database at `databasePath` (none when empty), and the
// runs and totals the store keeps for the blocks (mended when something outside the program
// left them behind, which is said).
CheckNotice semak(store::Connection& conn, const QString& databasePath = {});
// A journal end typed from a printout ("12345 0123456789abcdef", or as the printout has it):
// whether the journal still holds it.
CheckNotice semakCetakan(const QSqlDatabase& db, const QString& typed);

} // namespace kelumbar::history
