#pragma once

#include "export/table.h"
#include "ledger.h"
#include "store/operations/notis.h"

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

// "Umur Tunggakan": the age of every account's arrears on a date, for one block or all, with
// the totals of each block and of all, and the last notice sent to each account. No widgets.
namespace kelumbar::arrears {

struct Query
{
    QDate pada;                   // the date the ages are told on
    std::optional<QString> gerai; // one block (compared exactly); none for every block
    Sen minimum;                  // accounts whose arrears are less are left out
};

// One account on the date.
struct Account
{
    qint64 key = 0;
    QString no, gerai, nama;
    Ledger ledger;
    Ages ages;
    QList<store::notis::Notice> notices; // recorded up to the date, oldest first

    const store::notis::Notice* lastNotice() const;
    // The last notice of a kind.
    const store::notis::Notice* last(store::notis::Jenis jenis) const;
};

// The totals of the accounts shown of one block, or of all (gerai empty).
struct Totals
{
    QString gerai;
    int accounts = 0;
    Ages ages;
};

struct Umur
{
    Query query;
    // Whether the stored totals were taken as they are (a date from today on): every account's
    // columns then add up to its total payable as stored.
    bool settled = false;
    QStringList blocks;        // every block of the file, in the kept order of first appearance
    QList<Account> accounts;   // shown: of the block, reaching the minimum, in kept order
    QList<Totals> blockTotals; // each block shown, in the order it first comes
    Totals all;
    // The highest notice number of each kind issued in the year of `today`, read with the
    // accounts: a notice another counter records after this reading takes a number these do not
    // follow on (notices.h). Reminders, then notices of disconnection; -1 when not read.
    int noticeYear = 0;
    std::array<qint64, 2> highestNotice{-1, -1};
};

// The block chosen as the window names it: "Semua", the block, or "(tiada gerai)" for the accounts
// without one.
QString blockText(const Query& q);
inline const QString kSemua = QStringLiteral("Semua");

// Reads the accounts and their journal and works out the ages as of q.pada. From today on
// (`today`, the journal's date now) the accounts' stored totals stand: what the journal does not
// explain is charged as of the last entry. False with a Malay message when it cannot be read.
bool readUmur(const QSqlDatabase& db, const Query& q, const QDate& today, Umur* out,
              QString* error = nullptr);

// The accounts as the grid shows them: No, Gerai, Nama, Jumlah, the five ages (a column with
// nothing in it is empty), Notis Terakhir.
exporting::Table accountsTable(const Umur& u);
// Its headings, and one cell of an account's row (column 0 to kAccountColumns - 1).
QStringList accountHeadings();
inline constexpr int kAccountColumns = 4 + kBuckets + 1;
exporting::Cell accountCell(const Account& a, int column);
// The totals: Gerai, Akaun, Jumlah, the five ages; the blocks, then "Semua".
exporting::Table totalsTable(const Umur& u);
// The title line of the printout and the sheets: "Umur Tunggakan pada 22/12/2026, Gerai: Semua".
QString titleOf(const Umur& u);
// "NP/2026/000123 01/12/2026"; empty for none.
QString noticeText(const store::notis::Notice* n);

} // namespace kelumbar::arrears
