#pragma once

#include "store/connection.h"
#include "store/cursor.h"
#include "store/journal.h"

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

inline const QString kTable = QStringLiteral("resit");
inline const QString kCancelled = QStringLiteral("resit_batal");

// The settings a receipt prints, in the key-value settings; both empty until set.
inline const QString kPegawai = QStringLiteral("pegawai_penerima"); // "Nama Pegawai Penerima"
inline const QString kKodHasil = QStringLiteral("kod_hasil");       // "Kod Hasil"

// The council's name, as every printout of the program gives it.
inline const QString kMajlis = QStringLiteral("Majlis Daerah Tembulor");

struct Cancellation
{
    qint64 entry = 0; // the "Batal bayaran" entry
    QString masa;     // its time, as the journal wrote it
    QString sebab;    // the reason typed
};

struct Receipt
{
    int tahun = 0;
    qint64 bilangan = 0;
    qint64 entry = 0;   // the payment's journal entry
    qint64 account = 0; // turutan of the account
    QString masa;       // the payment's time, as the journal wrote it
    QString no, gerai, nama;
    QString amaun, sebelum, baki; // paid, total payable before, balance after: money format
    QString kodHasil, pegawai;    // as set when it was issued
    std::optional<Cancellation> batal;

    // "2026/000123".
    QString number() const;
    QDateTime time() const;
};

// A receipt number: the year and a six-digit count.
QString number(int year, qint64 count);
// "dd/MM/yyyy HH:mm" of a time as the journal writes it; the text itself when it is no time.
QString shownTime(const QString& masa);

// Issues the receipt of the payment whose journal entry is `entry`, in the caller's
// transaction: the next number of the year of the payment's time, the payer and the figures as
// the entry tells them, the collecting officer and the revenue code as set now. No value (and
// err) when it cannot be written.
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
QString cancellationNote(const std::optional<Receipt>& receipt, const QString& reason);

// Cancels a payment that is the last entry of its account: the account as it was before the
// payment, the cancellation entry naming the receipt and the reason, and the receipt recorded
// as cancelled, in one transaction. Its number stays used. The entry's key, or 0 (and a Malay
// message) when refused or failed.
qint64 cancel(store::Connection& conn, const store::journal::Entry& payment, const QString& reason,
              QString* error);

} // namespace kelumbar::receipts
