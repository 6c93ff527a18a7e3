#pragma once

#include "export/table.h"
#include "store/journal.h"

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
CheckNotice semak(const QSqlDatabase& db);

} // namespace kelumbar::history
