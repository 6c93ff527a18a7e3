#pragma once

#include "store/journal/journal.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <optional>

// The official receipts of payments, table resit, as the store issues them: every payment
// stored takes the next number of its calendar year in the transaction of the payment and its
// journal entry, so that the series has no gap and no number twice whatever fails after. The
// numbers a restore took out of the file (receipts issued after the backup restored) are kept
// in resit_hilang: the series goes on after the highest number ever issued.
namespace kelumbar::store::resit {

inline const QString kTable = QStringLiteral("resit");
inline const QString kCancelled = QStringLiteral("resit_batal");
inline const QString kLost = QStringLiteral("resit_hilang");

// The settings a receipt prints, in the key-value settings; both empty until set.
inline const QString kPegawai = QStringLiteral("pegawai_penerima"); // "Nama Pegawai Penerima"
inline const QString kKodHasil = QStringLiteral("kod_hasil");       // "Kod Hasil"

struct Cancellation
{
    qint64 entry = 0; // the "Batal bayaran" entry
    QString masa;     // its time, as the journal wrote it
    QString sebab;    // the reason typed
};

// A payment the bank received: its transaction id and the bank's file it was posted from.
struct ThroughBank
{
    QString id;
    QString fail;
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
    std::optional<ThroughBank> bank; // a payment through the bank
    QString kaunter; // the counter that took it, as its journal entry names it; empty on the file

    // "2026/000123".
    QString number() const;
    QDateTime time() const;
};

// A receipt number: the year and a six-digit count.
QString number(int year, qint64 count);

// A number issued in this file's past that a restore took out of it: the receipt was issued
// after the backup restored was made, and is kept only in the safety backup named.
struct Lost
{
    int tahun = 0;
    qint64 bilangan = 0;
    QString masa;       // when the receipt was issued
    QString sandaran;   // the backup that still holds it
    QString dipulihkan; // when it was lost, in the restore
    QString number() const { return resit::number(tahun, bilangan); }
};

// The numbers a restore took out of the file recorded as lost, in the caller's transaction
// (table resit_hilang: never changed). False (with err) when one cannot be written.
bool recordLost(QSqlDatabase& db, const QList<Lost>& lost, QSqlError& err);

// The receipt recorded as cancelled by the "Batal bayaran" entry given, for the reason typed, in
// the caller's transaction (table resit_batal: never changed); the receipt given carries its
// cancellation after. False (with err) when it cannot be written.
bool recordCancelled(QSqlDatabase& db, Receipt& receipt, const journal::Entry& cancellation,
                     const QString& reason, QSqlError& err);

// What the entry of a payment taken back says: the receipt it cancels (none: a payment from
// before the receipts) and the reason.
QString cancellationNote(const std::optional<Receipt>& receipt, const QString& reason);

// The numbers lost in restores of receipts issued on the local dates from `from` to `to`, in
// number order. False (with error) when they cannot be read.
bool lostOn(const QSqlDatabase& db, const QDate& from, const QDate& to, QList<Lost>* out,
            QString* error = nullptr);

// The numbers of a year issued (or lost) before the start of day `from`, the highest, and after
// the end of day `to`, the lowest: what a day's numbers follow and are followed by. 0 / no value
// when there is none.
struct Neighbours
{
    qint64 before = 0;
    std::optional<qint64> after;
};
Neighbours neighbours(const QSqlDatabase& db, int year, const QDate& from, const QDate& to,
                      QString* error = nullptr);

// Issues the receipt of the payment whose journal entry is `entry`, in the caller's
// transaction: the next number of the year of the payment's time, the payer and the figures as
// the entry tells them, the collecting officer and the revenue code as set now (the officer
// given instead, when one is). No value (and err) when it cannot be written.
std::optional<Receipt> issue(QSqlDatabase& db, qint64 entry, QSqlError& err,
                             const QString& pegawai = {});

// The same, for the payment's entry as the journal's writer has just stored it, with its
// statements prepared once for every receipt a connection issues.
class Issuer
{
public:
    explicit Issuer(const QSqlDatabase& db);
    std::optional<Receipt> issue(const journal::Entry& payment, QSqlError& err,
                                 const QString& pegawai = {});
    // Reads the settings a receipt carries (its revenue code, its officer) now, before the
    // journal's head is taken: the next issue() uses them, so that what follows the head is the
    // counter's number and the receipt alone.
    bool readSettings(QSqlError& err);

private:
    bool prepare(QSqlError& err);

    QSqlDatabase m_db;
    QSqlQuery m_setting, m_highest, m_firstOfYear, m_insert;
    bool m_prepared = false;
    bool m_counter = false; // the server's receipt counter of each year
    // Read by readSettings() for the next issue().
    bool m_haveSettings = false;
    QString m_kodHasil, m_pegawai;
};

// A receipt from a row whose first columns are resit's: tahun, bilangan, sejarah, masa,
// turutan, No, Gerai, Nama, amaun, sebelum, baki, kod_hasil, pegawai.
Receipt fromRow(const QSqlQuery& q);

// The receipt of a payment's entry as stored (its figures, officer and code); no value when
// the entry has none or it cannot be read (and error).
std::optional<Receipt> ofEntry(const QSqlDatabase& db, qint64 entry, QString* error = nullptr);

// The highest number of a year ever issued in this file, the lost ones included.
qint64 highest(const QSqlDatabase& db, int year, QSqlError* err = nullptr);

} // namespace kelumbar::store::resit
