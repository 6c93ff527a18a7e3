#pragma once

#include "csv.h"
#include "export/table.h"
#include "profile.h"
#include "store/figures/money.h"
#include "store/operations/accounts.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <functional>
#include <optional>

// The bank's file of payments, previewed row by row and posted: each payment that can be posted
// through the one write path of the accounts, dated by the bank's time, with its receipt and the
// bank's transaction id, so that no transaction is posted twice. No widgets.
namespace kelumbar::bank {

// The collecting officer of the payments posted from a bank's file, in the settings.
inline const QString kPegawaiBank = QStringLiteral("pegawai_bank");
inline const QString kPegawaiBankAsal = QStringLiteral("Bank");

enum class Status
{
    AkanDirekod,        // "akan direkod": posted by "Rekod"
    Ref1TidakSah,       // "Ref-1 tidak sah"
    AkaunTidakDijumpai, // "akaun tidak dijumpai"
    SudahDirekod,       // "sudah direkod": posted before, or twice in the file
    AmaunTidakSah,      // "amaun tidak sah": no amount, zero or less, more than two decimals
    AkaunDipadam,       // "akaun dipadam"
    TarikhTidakSah,     // "tarikh tidak sah": no date of the profile's format, or a day to come
    TiadaId,            // "tiada ID transaksi"
};
QString statusText(Status status);

struct Row
{
    int line = 0;                    // of the file, from 1
    QString id, tarikh, amaun, ref1; // the texts of the file
    QDateTime masa;                  // the bank's time
    money::Sen amount;
    qint64 key = 0;          // the account, when its Ref-1 holds
    QString gerai, no, nama; // of the account found
    money::Sen payable; // its total payable before this payment (earlier rows of the file counted)
    Status status = Status::AkanDirekod;
    QString why;     // Malay: what is wrong, or what was posted before
    QString warning; // the payment check's warning and "bayaran lebihan" for a payment that leaves
                     // a credit
};

struct Preview
{
    QString file; // the file's name, as the journal and the receipts name it
    Profile profile;
    csv::Parsed parsed;
    QList<Row> rows;
    QString error; // Malay: the file cannot be read as the profile says at all
    // The trailer's count and total against the rows, when the profile names a trailer.
    bool trailerChecked = false;
    QString trailerProblem; // Malay; empty when the trailer agrees

    int count(Status s) const;
    money::Sen total(Status s) const;
    // Whether "Rekod" may post: the file was read, the trailer agrees and a row is to be posted.
    bool canPost() const;
};

// The preview of a parsed file: every row of it after the profile's skipped rows, each with its
// status, against the accounts and the payments posted as the database holds them now. Blank
// rows are left out; `today` is the last day a bank's date may be.
Preview preview(const QSqlDatabase& db, const csv::Parsed& parsed, const Profile& profile,
                const QString& file, const QDate& today);

// What posting did.
struct Posted
{
    QList<int> rows;                       // indexes of the preview's rows posted, in order
    QList<store::resit::Receipt> receipts; // their receipts
    int failed = -1;                       // the row at which it stopped; -1 when it did not
    QString error;                         // Malay, why that row was not stored
    // That row's store failed at its commit and could not be read back: it may be stored. Its
    // bank transaction id is kept with it, so that posting the file again posts it at most once.
    bool unknown = false;
};

// The note of a payment's journal entry: "Bayaran melalui bank: transaksi <id>, fail <file>.",
// and the warning of its row.
QString noteOf(const Row& row, const QString& file);

// Posts every row "akan direkod", each as a payment of its own with its receipt and collected
// by `pegawai`, in order; the first that cannot be stored stops it there. `progress` is told
// after each row (how many done of how many).
Posted post(store::Accounts& accounts, const Preview& preview, const QString& pegawai,
            const std::function<void(int done, int of)>& progress = {});

// The rows not posted (every row not in `posted`), for the finance office: Baris, ID Transaksi,
// Tarikh, Amaun, Ref-1, Akaun, Status, Sebab.
exporting::Table exceptions(const Preview& preview, const QSet<int>& posted = {});
// The rows as the preview lists them: Baris, ID Transaksi, Tarikh, Ref-1, Akaun, Nama, Amaun,
// Status, Amaran.
exporting::Table previewTable(const Preview& preview);
// "akan direkod: 12 (RM 1,234.00), sudah direkod: 3, ..." and the trailer, one line each.
QStringList summaryLines(const Preview& preview);

} // namespace kelumbar::bank
