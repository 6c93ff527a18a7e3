#pragma once

#include "notices.h"
#include "printing/surface.h"
#include "umur.h"

#include <QList>

// The printouts of arrears: the ages on A4 landscape, the notices one A4 page each, and the list
// for the enforcement officers on A4; the lists with "Muka surat N daripada M" at the foot of every
// page. Each leaves the document open for the caller to end. No widgets.
namespace kelumbar::arrears {

// The council, "UMUR TUNGGAKAN BIL AIR", the date, block and minimum; a line per account (No,
// Gerai, Nama, Jumlah, the five ages, Notis Terakhir), the headings again on every page; then the
// totals of each block and of all.
void printAges(printing::Surface& surface, const Umur& umur);

// One page each, the new notices first, then the copies with "SALINAN": the council, the title
// ("NOTIS PERINGATAN TUNGGAKAN BIL AIR" or "NOTIS PEMOTONGAN BEKALAN AIR"), the number and date,
// the stall holder, stall and block, the arrears by age with their total in figures and in Malay
// words, the date by which to pay, where to pay, and the signatory.
void printNotices(printing::Surface& surface, const QList<store::notis::Notice>& fresh,
                  const QList<store::notis::Notice>& copies = {});
// The title of a notice's page.
QString noticeTitle(store::notis::Jenis jenis);

// "SENARAI PEMOTONGAN BEKALAN AIR": No, Gerai, Nama, the notice's number, its date and the date
// to pay it gave, what is still open; the count and total at the end.
void printList(printing::Surface& surface, const Umur& umur, const QList<Listed>& list);

} // namespace kelumbar::arrears
