#pragma once

#include "export/table.h"
#include "printing/surface.h"
#include "receipt.h"

#include <QDate>
#include <QList>
#include <QMap>
#include <QSqlDatabase>
#include <QStringList>
#include <optional>

// The daily collection: the receipts of a day or of a range of days, what they add up to, the
// receipts cancelled apart, and the first and last number so that a gap shows. No widgets.
namespace kelumbar::receipts {

struct DayTotal
{
    QDate day;
    int count = 0;
    qint64 sen = 0;
};

struct Collection
{
    QDate from, to;
    QList<Receipt> counted;   // in number order
    QList<Receipt> cancelled; // in number order; not counted
    QList<DayTotal> days;     // each day that has a counted receipt, in order
    DayTotal whole;           // the whole range (its day is `from`)
    // Of the whole: the payments taken at the counter, and those the bank received and the
    // program posted from the bank's file, so that the cashier's count and the bank's statement
    // each reconcile.
    DayTotal kaunter, bank;
    QString first,
        last; // the numbers of the first and last receipt of the range, cancelled ones too
    QStringList missing; // numbers, year by year, that no receipt of the range has: between them,
                         // and between them and the days before and after
    QList<store::resit::Lost> lost; // numbers of the range taken out by a restore; no gap
    // Numbers between the range's own that receipts of other days hold: a payment through the
    // bank is dated by the bank's time, its number given when its file was posted. No gap.
    QStringList otherDays;
    // The end of the journal as the collection was read: its last entry and the first 16 hex
    // digits of its chain value, so that a printed day anchors the history on paper.
    qint64 journalEnd = 0;
    QString chain;
    // On a server: the counters that took the range's receipts, by name, each with its part of
    // the whole. Empty on the file.
    QList<std::pair<QString, DayTotal>> counters;
    // The counter shown alone (ofCounter); empty: every counter.
    QString counter;
};

// A year's numbers that the days before and after a range hold, for the gaps at its ends.
using Bounds = QMap<int, store::resit::Neighbours>;
// The numbers of each year, among the range's, that receipts of other days hold.
using OtherDays = QMap<int, QList<qint64>>;

// The collection of the local dates from `from` to `to`, both included. False (with error)
// when the receipts cannot be read.
bool readCollection(const QSqlDatabase& db, const QDate& from, const QDate& to, Collection* out,
                    QString* error = nullptr);
// A collection of the receipts given (in number order), as readCollection makes it; without
// bounds only the numbers between the range's own first and last are looked at.
Collection collect(const QDate& from, const QDate& to, const QList<Receipt>& receipts,
                   const QList<store::resit::Lost>& lost = {},
                   const std::optional<Bounds>& bounds = {}, const OtherDays& otherDays = {});

// The same collection for one counter: only its receipts, counted and cancelled, and their
// totals; the numbers (first, last, missing, lost) stay those of every counter, which share one
// series. `counter` empty: `all` as it is.
Collection ofCounter(const Collection& all, const QString& counter);

// "22/12/2026", or "20/12/2026 hingga 22/12/2026".
QString rangeText(const Collection& c);
// "Gerai / No" of a receipt's account.
QString accountText(const Receipt& r);

// "Kaunter" or "Bank": how a receipt's payment came.
QString wayOf(const Receipt& r);

// The counted receipts as the window lists them: Masa, No. Resit, Akaun, Nama, Amaun, Cara.
exporting::Table receiptsTable(const Collection& c);
// The cancelled ones: Masa, No. Resit, Akaun, Nama, Amaun, Dibatalkan, Sebab.
exporting::Table cancelledTable(const Collection& c);
// The lines of the totals: a line per day (when the range has more than one), the whole range,
// the first and last number, and the numbers missing between them, if any.
QStringList summaryLines(const Collection& c);
// Of those, the lines after the totals.
QStringList numberLines(const Collection& c);
// The lost numbers as those lines name them: "2026/000101 hingga 2026/000112 (dalam sandaran ...)".
QString lostText(const QList<store::resit::Lost>& lost);
// "Akhir sejarah : entri 12345, rantai 0123456789abcdef", the line the printout ends its totals
// with.
QString journalEndText(const Collection& c);
// "Kaunter : 10 resit, RM 1,000.00    Bank : 2 resit, RM 234.00": the whole range's two parts.
QString waysLine(const Collection& c);
// Everything in one table for a spreadsheet: every receipt in number order with its status,
// reason and way (Cara), then the totals.
exporting::Table csvTable(const Collection& c);

// The collection on plain A4 portrait: the council, "LAPORAN KUTIPAN HARIAN" and the range, the
// receipts, the totals and the first and last number, then the cancelled receipts with their
// reasons; "Muka surat N daripada M" at the foot of every page. The document stays open for the
// caller to end.
void printCollection(printing::Surface& surface, const Collection& c);

} // namespace kelumbar::receipts
