#pragma once

#include "store/schema/entries.h"

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// The journal: table sejarah, one row per event, never changed or removed. Every store of an
// account, of the system values or of the password writes its entry in the same transaction,
// so the tables and the journal always tell the same story. Each entry carries a chain value,
// the SHA-256 of the previous entry's chain value followed by this entry's content: an entry
// altered, removed or inserted outside the program breaks the chain from there on. Its form is
// store/schema/entries.h.
namespace kelumbar::store::journal {

// Appends an entry; the caller's transaction holds it. Its key, or 0 (and err) on failure.
qint64 append(QSqlDatabase& db, const Draft& draft, QSqlError& err);

// Appends many entries in the caller's transaction, with one prepared statement and the chain
// kept in hand (the opening balances of a whole file, a price for a whole block).
class Writer
{
public:
    explicit Writer(const QSqlDatabase& db);
    // The key of the entry appended, or 0 (and err); `written` receives the entry as stored.
    qint64 append(const Draft& draft, QSqlError& err, Entry* written = nullptr);
    // A new transaction: the next append reads the journal's end again. The statements stay
    // prepared, so that one writer serves every store of a connection.
    void restart() { m_started = false; }
    // Takes the journal's head now (on a server, until the transaction ends), before the first
    // append: what the transaction reads from here on no other counter's store changes under it.
    bool lockHead(QSqlError& err) { return m_started || start(err); }

private:
    bool start(QSqlError& err);

    QSqlDatabase m_db;
    QSqlQuery m_head, m_insert;
    bool m_prepared = false;
    bool m_started = false;
    bool m_server = false;
    bool m_headed = false; // the server's journal has its head row
    bool m_withCounter = false;
    bool m_withStoreId = false;
    bool m_withUser = false;
    QString m_kaunter;
    QDateTime m_time; // the server's time at the transaction's first entry
    qint64 m_next = 0;
    QString m_previous;
};

// The entry for a store of an account row: the kind given (a new row is "Akaun baru"),
// the fields that changed from `before` to `after` and the figures the kind names.
Draft accountEntry(Kind kind, qint64 account, const Row& before, const Row& after);
// The entries for a store of the Harga row: "Caj minimum" for kadar_tetap, "Tetapan" for the
// others; none when nothing changed.
QList<Draft> hargaEntries(const Row& before, const Row& after);

// The chain value of an entry that follows the entry with chain value `previous`.
QString chain(const QString& previous, const Entry& entry);

// The entries of one account, oldest first, optionally within a range of local dates.
QList<Entry> entriesOf(const QSqlDatabase& db, qint64 account, const QDate& from = {},
                       const QDate& to = {}, QString* error = nullptr);
// One entry by its key.
std::optional<Entry> entry(const QSqlDatabase& db, qint64 id, QString* error = nullptr);

// Each deleted account once: the deletion entry of the last deletion of its key.
QList<Entry> deletions(const QSqlDatabase& db, QString* error = nullptr);

// The walk of "Semak" over the whole journal.
struct Check
{
    bool whole = true;
    qint64 entries = 0;
    qint64 firstBad = 0; // the first entry that does not match; 0 when whole
    QString why;         // Malay, when not whole
};
Check verify(const QSqlDatabase& db, QString* error = nullptr);

// Whether the journal names the counter of each entry (from the step of several counters on).
bool hasCounter(const QSqlDatabase& db);

// The entries a store wrote, oldest first; none when it is not in the journal. No value (and
// error) when the journal cannot be read.
std::optional<QList<Entry>> entriesOfStore(const QSqlDatabase& db, const QString& id,
                                           QString* error = nullptr);

// Every account against what its journal says it holds: its entries replayed in order, from the
// one that first saw it, field by field. Accounts that differ (a total zeroed in bil_air outside
// the program), an account with no entry, and one the journal says was deleted but is there.
struct AccountsCheck
{
    qint64 accounts = 0; // accounts compared
    qint64 differ = 0;   // how many do not match
    QStringList first;   // the first few of them, in Malay, naming the field
};
AccountsCheck verifyAccounts(const QSqlDatabase& db, QString* error = nullptr);

// Whether the journal still holds entry `id` with a chain value beginning with `chain` (16 hex
// digits from a printout, or the whole value from a backup).
bool holds(const QSqlDatabase& db, qint64 id, const QString& chain, QString* error = nullptr);

} // namespace kelumbar::store::journal

namespace kelumbar::store {
class Connection;
}

namespace kelumbar::store::journal {

// Why a payment cannot be taken back, in Malay: the entry is no payment, or the account has
// entries after it, or its fields are no longer what the payment left. Empty when it can.
// (Accounts::cancelPayment takes it back.)
QString whyNotCancellable(const QSqlDatabase& db, const Entry& payment);

} // namespace kelumbar::store::journal
