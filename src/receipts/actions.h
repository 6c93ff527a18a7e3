#pragma once

#include "receipt.h"
#include "store/journal/journal.h"
#include "store/schema/connection.h"
#include "ui/context.h"

#include <functional>
#include <optional>

class QWidget;

// The questions and printouts of receipts that the account screen and the statement window
// wire to their buttons.
namespace kelumbar::receipts {

// Prints a receipt at once through the program's printers ("resit"); a copy carries "SALINAN".
// True when it was printed or saved.
bool printReceipt(const ui::Context& context, QWidget* parent, const Receipt& receipt, bool copy);

// After a payment has been stored: "Cetak resit <number>?" and, on "Ya", its receipt printed.
// Nothing when the payment entry has no receipt.
void offerReceipt(const ui::Context& context, QWidget* parent, const QSqlDatabase& db,
                  qint64 paymentEntry);
void offerReceipt(const ui::Context& context, QWidget* parent, const Receipt& receipt);

// "Cetak Semula Resit": the receipt of a payment entry printed again as a copy.
void reprintReceipt(const ui::Context& context, QWidget* parent, const QSqlDatabase& db,
                    const store::journal::Entry& entry);

// The version of the account as a window shows it: unset when no window shows it; no value
// while that window's figures are not those stored (an entry open on it).
using ShownVersion = std::function<std::optional<qint64>()>;

// "Batal Bayaran": says why a payment cannot be cancelled, or asks for the reason (until one
// is typed or "Batal") and asks again, then cancels it. True when it was cancelled. With
// `shown`, refused while the window that shows the account does not show it as stored.
bool cancelPayment(const ui::Context& context, QWidget* parent, store::Connection& conn,
                   const store::journal::Entry& entry, const ShownVersion& shown = {});

} // namespace kelumbar::receipts
