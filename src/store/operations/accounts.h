#pragma once

#include "store/figures/figures.h"
#include "store/figures/meter.h"
#include "store/journal/journal.h"
#include "store/operations/resit.h"
#include "store/schema/connection.h"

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
        // The database failed at the commit and could not be read afterwards: the store may or
        // may not be in it. The entry keeps storeId, and stores again with it (reuseStoreId), so
        // that it can never be stored twice.
        Unknown,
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
    QString storeId; // the id the store was written with, or tried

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
// The same for the system values (the Harga row): "Tetapan sistem telah diubah di tetingkap lain
// sejak ia dipaparkan.", or at another counter, naming its last entry of the system values.
QString settingsChangedSinceShown(const QSqlDatabase& db);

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
    // when it cannot be read. A row missing for an account the store knows is such a reason.
    std::optional<Account> read(qint64 key, QString* error = nullptr);

    // A new reading and its date; `note` is a warning the clerk saw and passed; `way` says
    // whether a reading below the previous one is the meter passing its largest reading.
    Stored reading(const Account& shown, const QString& reading, const QString& date,
                   const QString& note = {}, figures::ReadingWay way = {});
    // "Pembetulan bacaan": the reading that stands last on the account taken again. The account
    // is put back to its figures before that reading, as its entry holds them, and the new
    // reading taken on them, in one store; the earlier entry stays. Refused (with why) when the
    // last reading is the account's opening figures, or the account changed since it.
    Stored correctReading(const Account& shown, const QString& reading, const QString& date,
                          const QString& note = {}, figures::ReadingWay way = {});
    // "Bacaan anggaran": a meter that cannot be read billed at the average daily usage of the
    // account's last three real readings times the days since the previous reading; the
    // current reading becomes the previous one plus that usage, marked as an estimate until the
    // next real reading. Refused (with why) with fewer than three real readings, or while a
    // replaced meter's usage waits for a real reading.
    Stored estimate(const Account& shown, const QString& date, const QString& note = {});
    // What estimate() would bill on the account as stored now.
    meter::Estimate estimateOf(const Account& shown, const QString& date);
    // "Tukar meter": the old meter's last reading, the new meter's first and its digits (empty:
    // not known). The next reading bills the old meter's usage since the previous reading with
    // the new one's since its first.
    Stored changeMeter(const Account& shown, const QString& oldLast, const QString& newFirst,
                       const QString& digits);
    // The number of digits of the account's meter (empty: not known), as an edit.
    Stored setDigits(const Account& shown, const QString& digits);
    // "Batal bacaan": a reading (or estimate, or correction) that is still the account's last
    // entry taken back: every field it changed put back as its entry holds it, with a "Batal
    // bacaan" entry naming the reading and the reason. With `shownVersion`, the account must
    // still be at that version.
    Stored cancelReading(qint64 readingEntry, const QString& reason,
                         std::optional<qint64> shownVersion = {});
    // "Batal bayaran": a payment that is still the last entry of its account (notices sent after
    // it change no field and do not count) taken back for the reason typed: the account's fields
    // as they were before it, its kept totals, a "Batal bayaran" entry naming the receipt and the
    // reason, and its receipt, where it has one, recorded as cancelled (resit_batal), in one
    // transaction; the receipt's number stays used. Refused (with why) when the payment is not
    // the account's last entry or its fields changed since; with `shownVersion`, the account must
    // still be at that version. Gives the account as stored, the entry and the receipt with its
    // cancellation.
    Stored cancelPayment(qint64 paymentEntry, const QString& reason,
                         std::optional<qint64> shownVersion = {});
    // A deleted account added again as a new account with the values it had when deleted, after
    // the last account of its block, with its kept totals and its "Akaun baru" entry naming the
    // deleted one, in one transaction; an account restored already is refused, as the
    // transaction finds it. Gives the new account as stored and where it stands.
    Stored restoreDeleted(qint64 deletionEntry);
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

    // The next operation stores with the id of an earlier one whose outcome was not known: when
    // that one is in the database, the operation stores nothing and gives what it stored.
    void reuseStoreId(const QString& id);

    // The minimum charge as stored now; no value, and the store's reason in Malay, when it cannot
    // be read (the server gone): a setting unread is never taken for a setting that is no number.
    std::optional<QString> kadarTetap(QString* error = nullptr) const;

private:
    // The common frame: read, check the version, work out, write, journal.
    // A refusal of the figures, or a failure of the database in err.
    using Work = std::function<std::optional<figures::Refusal>(Account& next, Stored& out,
                                                               QSqlDatabase& db, QSqlError& err)>;
    using After = std::function<bool(QSqlDatabase& db, const journal::Entry& entry, Stored& out,
                                     QSqlError& err)>;
    // `masa`: the time of the entry, where it is not now. `noteOf`, when given, gives the entry's
    // note once the work is done.
    Stored change(const Account& shown, journal::Kind kind, const QString& note, const Work& work,
                  const After& after = {}, const QDateTime& masa = {},
                  const std::function<QString()>& noteOf = {});

    // What the connection's settlement of the write says: the id, a store found done already
    // read back, an outcome not known told so.
    void settled(Stored& out, bool& ok, journal::Kind kind, qint64 key);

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
// Why the account `key`, whose row is not there, is no account gone: the store knows it from its
// kept runs (a run starts at it), its journal (its last entry is no deletion) or, `indexed`, an
// index of the table that still holds it, so that a row missing is a file damaged, told as a
// failure. Empty when the store knows it as deleted, or never knew it.
QString missingAccount(const QSqlDatabase& db, qint64 key, bool indexed = false);
// Writes every field of the account, its waiting price and the next version, in the caller's
// transaction.
bool writeAccount(QSqlDatabase& db, const Account& a, QSqlError& err);
// The journal row of an account: its seventeen fields, and its waiting price and meter texts
// where it has them.
journal::Row rowOf(const Account& a);

// The reading that stands last on an account (after corrections and cancellations), read in
// the caller's transaction: its entry, and the account as it was before that reading (its
// figures put back, through the corrections that replaced one another). `why` (Malay) says
// why it cannot be replaced: the account's opening figures, or the account changed since.
struct LastReading
{
    std::optional<journal::Entry> entry;
    Account before;
    QString why;
};
LastReading lastReading(const QSqlDatabase& db, const Account& now, QString* error = nullptr);

// Why a reading entry cannot be taken back, in Malay: no reading, later entries on the account,
// or its fields changed since. Empty when it can.
QString whyNotCancellableReading(const QSqlDatabase& db, const journal::Entry& reading);

} // namespace kelumbar::store
