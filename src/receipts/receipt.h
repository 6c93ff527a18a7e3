#pragma once

#include "store/journal/journal.h"
#include "store/operations/cursor.h"
#include "store/operations/resit.h"
#include "store/schema/connection.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <optional>

// The official receipts of payments, table resit: every payment stored takes the next number
// of its calendar year in the transaction of the payment and its journal entry, so that the
// series has no gap and no number twice whatever fails after. A receipt is never changed; a
// cancelled one stays, with its cancellation in table resit_batal. No widgets.
namespace kelumbar::receipts {

using store::resit::kCancelled;
using store::resit::kKodHasil;
using store::resit::kLost;
using store::resit::kPegawai;
using store::resit::kTable;

// The council's name, as every printout of the program gives it.
inline const QString kMajlis = QStringLiteral("Majlis Daerah Tembulor");

using store::resit::Cancellation;
using store::resit::number;
using store::resit::Receipt;

// "dd/MM/yyyy HH:mm" of a time as the journal writes it; the text itself when it is no time.
QString shownTime(const QString& masa);

// Issues the receipt of the payment whose journal entry is `entry`, in the caller's
// transaction (store::resit::issue).
std::optional<Receipt> issue(QSqlDatabase& db, qint64 entry, QSqlError& err);

// The store of a completed payment: its "Bayaran" entry and its receipt, in one transaction.
store::Event paymentEvent();

// The receipt of a payment entry; none for an entry that has none (or, with error, when it
// cannot be read).
std::optional<Receipt> ofEntry(const QSqlDatabase& db, qint64 entry, QString* error = nullptr);

// The receipts issued on the local dates from `from` to `to` (an invalid date leaves that end
// open), in number order, cancelled ones too. False (with error) when they cannot be read.
bool issuedOn(const QSqlDatabase& db, const QDate& from, const QDate& to, QList<Receipt>* out,
              QString* error = nullptr);

// What the cancellation entry says: the receipt it cancels and the reason.
using store::resit::cancellationNote;

// Cancels a payment that is the last entry of its account: the account as it was before the
// payment, the cancellation entry naming the receipt and the reason, and the receipt recorded
// as cancelled, in one transaction. Its number stays used. The entry's key, or 0 (and a Malay
// message) when refused or failed (store::Accounts::cancelPayment).
qint64 cancel(store::Connection& conn, const store::journal::Entry& payment, const QString& reason,
              QString* error, std::optional<qint64> shownVersion = {});

} // namespace kelumbar::receipts
