#pragma once

#include "connection.h"
#include "figures.h"
#include "journal.h"
#include "resit.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

// The one write path of the accounts. Every change of an account is one operation here: in one
// write transaction it reads the account as stored, checks that it is still the account the
// window showed (its version), works the figures out in sen, writes the row, its journal entry
// (whose "before" is what the transaction read) and, for a payment, its receipt, and returns the
// account as stored. A window shows what comes back, and says a step is done only then.
namespace kelumbar::store {

// What an operation did.
struct Stored
{
    enum class Status
    {
        Stored,  // committed
        Stale,   // the account changed (or went) since it was shown: nothing stored
        Refused, // the figures refused (a text that is no number, an amount not allowed)
        Failed,  // the database refused or failed
    };
    Status status = Status::Failed;
    // As stored now: after the store, or, when stale, as another window left it (invalid when
    // the account is gone).
    Account account;
    QString error; // Malay: why it was not stored
    std::optional<figures::Refusal> refusal;
    qint64 entry = 0; // the journal entry written
    std::optional<resit::Receipt> receipt;
    money::Sen balance;               // what a payment left
    std::optional<money::Sen> charge; // the charge an edit worked out
    // Where a new or moved account now stands: the key of the account it follows (0 when it is
    // first); -1 when it did not move.
    qint64 follows = -1;

    bool ok() const { return status == Status::Stored; }
};

// "Akaun ini telah diubah di tetingkap lain sejak ia dipaparkan."
QString staleText();
// "Akaun ini telah diubah di kaunter lain sejak ia dipaparkan."
QString staleElsewhereText();
// Why a store was refused as stale, in the store's transaction: on a server, when the account's
// last entry is another counter's, that text naming the change (its kind, counter and time);
// else staleText() (or that the account was deleted meanwhile, when `gone`).
QString changedSinceShown(const QSqlDatabase& db, qint64 key, bool gone);

// A payment the bank received: when (its journal entry and its receipt carry that time), the
// bank's transaction id (kept in bayaran_bank, so that it is never posted twice) and the name of
// the bank's file.
struct BankPayment
{
    QDateTime masa;
    QString id;
    QString fail;
};

class Accounts
{
public:
    // Every operation runs on this connection; its reads too.
    explicit Accounts(Connection& conn);
    ~Accounts();
    Accounts(const Accounts&) = delete;
    Accounts& operator=(const Accounts&) = delete;

    // The account as stored now; no value (and the reason, empty when there is no such account)
    // when it cannot be read.
    std::optional<Account> read(qint64 key, QString* error = nullptr);

    // A new reading and its date; `note` is a warning the clerk saw and passed.
    Stored reading(const Account& shown, const QString& reading, const QString& date,
                   const QString& note = {});
    Stored fixedBill(const Account& shown, const QString& amount, const QString& note = {});
    // A payment with its receipt; `date` is the date of the last payment ("dd/MM/yyyy"). The
    // officer given is the receipt's collecting officer instead of the one set. A payment the bank
    // received is dated by the bank's time and recorded by its transaction id in the same
    // transaction; an id posted before is refused (Failed, nothing stored).
    Stored payment(const Account& shown, const QString& amount, const QString& date,
                   const QString& note = {}, const QString& pegawai = {},
                   const std::optional<BankPayment>& bank = {});
    Stored price(const Account& shown, const QString& price);
    // An edit: the texts typed (every field of `typed`), worked out again as ticked. An account
    // whose block changes goes to the end of its new block.
    Stored edit(const Account& shown, const Account& typed, figures::Recompute ticks);
    // A new account with the texts typed; it takes its place after the last of its block.
    Stored create(const Account& typed);
    Stored remove(const Account& shown);

    // The minimum charge as stored now.
    QString kadarTetap() const;

private:
    // The common frame: read, check the version, work out, write, journal.
    // A refusal of the figures, or a failure of the database in err.
    using Work = std::function<std::optional<figures::Refusal>(Account& next, Stored& out,
                                                               QSqlDatabase& db, QSqlError& err)>;
    using After = std::function<bool(QSqlDatabase& db, const journal::Entry& entry, Stored& out, QSqlError& err)>;
    // `masa`: the time of the entry, where it is not now.
    Stored change(const Account& shown, journal::Kind kind, const QString& note, const Work& work,
                  const After& after = {}, const QDateTime& masa = {});

    // The statements every store runs, prepared once for each opening of the connection.
    struct Statements;
    Statements& statements();

    Connection& m_conn;
    std::unique_ptr<Statements> m_statements;
    bool m_renumbered = false; // the store's placing gave every account its gap again
};

// The account's row as stored, read in the caller's transaction; no value when there is none.
// With `lock`, the row is the transaction's until it ends (on a server).
std::optional<Account> readAccount(const QSqlDatabase& db, qint64 key, QSqlError* err = nullptr,
                                   bool lock = false);
// Writes every field of the account, its waiting price and the next version, in the caller's
// transaction.
bool writeAccount(QSqlDatabase& db, const Account& a, QSqlError& err);
// The journal row of an account: its seventeen fields, and its waiting price when it has one.
journal::Row rowOf(const Account& a);

} // namespace kelumbar::store
