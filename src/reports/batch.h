#pragma once

#include "bank/bill_block.h"
#include "printing/bill.h"
#include "printing/surface.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <functional>
#include <optional>

// The bills of the whole selection in one document: one bill page per row.
namespace kelumbar::reports {

// The print settings of one bill, read from the Harga row.
struct BillSettings
{
    int orientation = 1;
    int kiri = 0;
    int atas = 0;
};

// The settings as stored in the Harga row at this moment: jenis_kedudukan 2 is landscape,
// any other value portrait; an offset that is no whole number counts as 0. No value (and
// the reason) when the row cannot be read.
std::optional<BillSettings> storedSettings(const QSqlDatabase& db, QString* error);

// Field values of a row as stored, found by name with letter case ignored; an empty text
// for a field that holds no value or that the row does not have.
printing::FieldLookup rowLookup(const QSqlQuery& row);

// One bill per row of the active query, each with the bill layout at the settings read
// anew for it, and the bank's block for the account the row copies (its key in asal), each
// ending with a page break. Gives the number of bills printed; the document stays open for the
// caller to end.
qint64 printBills(printing::Surface& surface, QSqlQuery& rows,
                  const std::function<BillSettings()>& settings, const bank::BillBlock& block = {});

} // namespace kelumbar::reports
