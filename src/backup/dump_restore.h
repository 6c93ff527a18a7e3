#pragma once

#include "sandaran.h"
#include "store/operations/notis.h"
#include "store/operations/resit.h"

#include <QList>
#include <QString>
#include <optional>

// The first half of a dump's restore: the dump put into a new database beside the server's,
// checked, and the numbers it does not know recorded there as lost; the swap (dump_swap.h) then
// puts it in place.
namespace kelumbar::backup::dump {

// A dump restored into a new database of the server, checked, ready to be swapped in.
struct Prepared
{
    QString location;  // of the database that is restored
    QString fresh;     // the new database's name
    QString aside;     // the name the old database takes
    Contents contents; // what the dump holds
    QList<store::resit::Lost> lost;
    QList<store::notis::Lost> lostNotices;
};

// Restores the dump into a new database next to the one at `location`, checks that it holds what
// the dump holds, and records there the receipts and notices of arrears issued after the dump
// as lost, with a "Pemulihan" entry. Refused while another counter is connected. No value and the
// Malay reason; the new database is dropped then.
std::optional<Prepared> prepare(const QString& location, const QString& file, QString* error,
                                const Progress& progress = {});

// Drops a prepared database that is not to be swapped in.
void discard(const Prepared& prepared);

} // namespace kelumbar::backup::dump
