#pragma once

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
// altered, removed or inserted outside the program breaks the chain from there on.
namespace kelumbar::store::journal {

inline const QString kTable = QStringLiteral("sejarah");

enum class Kind
{
    BakiAwal,        // "Baki awal": the account as the journal first saw it
    AkaunBaru,       // "Akaun baru"
    Kemaskini,       // "Kemaskini": the fields changed by an edit
    BacaanBaru,      // "Bacaan baru"
    BilTetap,        // "Bil tetap"
    Bayaran,         // "Bayaran"
    UbahHarga,       // "Ubah harga"
    Padam,           // "Padam": the whole row as it was
    CajMinimum,      // "Caj minimum"
    Tetapan,         // "Tetapan": kiri, atas, jenis_kedudukan, tanda
    TukarKataLaluan, // "Tukar kata laluan": no value of either password
    BatalBayaran,    // "Batal bayaran": a payment taken back
    SusunSemula,     // "Susun semula": the accounts put in order of their blocks
    Pemulihan,       // "Pemulihan": the file restored from a backup, in the file put in place
    NotisPeringatan, // "Notis peringatan": a reminder sent (table notis); it changes no field
    NotisPemotongan, // "Notis pemotongan": a notice of disconnection sent (table notis)
    // "Pembetulan bacaan": the reading that stood last taken again, the figures before it put back
    PembetulanBacaan,
    // "Batal bacaan": a reading taken back
    BatalBacaan,
    // "Tukar meter": the meter replaced, its last reading and the new one's first
    TukarMeter,
    // "Bacaan anggaran": a reading estimated from the account's own past
    BacaanAnggaran,
};

// The Malay name of a kind, as stored and as the screens show it.
QString name(Kind kind);
std::optional<Kind> kindNamed(const QString& name);

// Fields of an account as a stored row: the names as the schema spells them, with their texts.
using Row = QList<std::pair<QString, QString>>;

// One field's change: its text before and after; no value where the field did not exist
// (a new account) or no longer exists (a deletion).
struct Change
{
    QString field;
    std::optional<QString> before, after;
};

// An entry as it is written.
struct Draft
{
    Kind kind = Kind::Kemaskini;
    qint64 account = 0; // turutan of the account; 0 for the system values and the password
    QString no, gerai, nama;
    QString bacaan, kegunaan, caj, bayaran, baki;
    QList<Change> changes;
    QString catatan; // a note: a warning seen and passed, a reason, the account restored
    // When it happened, where that is not the moment it is written (a payment the bank received
    // earlier); invalid: now.
    QDateTime masa;
};

// An entry as it is read back.
struct Entry
{
    qint64 id = 0;
    QString masa; // local time, ISO 8601 with its offset: 2026-12-22T17:30:05+08:00
    qint64 account = 0;
    QString no, gerai, nama;
    QString jenis; // the kind's Malay name
    QString bacaan, kegunaan, caj, bayaran, baki;
    QString perubahan; // {"field": [before, after]} as stored
    QString catatan;
    QString rantai;
    QString kaunter; // the counter that wrote it, on a server; empty on the file

    std::optional<Kind> kind() const { return kindNamed(jenis); }
    QList<Change> changes() const;
    QDateTime time() const;
};

// The clock the journal writes its times from; tests may set their own.
using Clock = std::function<QDateTime()>;
void setClock(Clock clock);
QDateTime now();
// A time as the journal writes it.
QString isoTime(const QDateTime& time);

// The entries that carry an account's reading and usage ("Bacaan baru", "Baki awal", "Akaun
// baru") and those that replace, take back or estimate a reading ("Pembetulan bacaan", "Batal
// bacaan", "Bacaan anggaran"), as an SQL condition on jenis. The index sejarah_bacaan holds
// these entries alone: a query that names them with this same text reads that index only.
QString readingKinds();

// The SQL that makes the table, its triggers and its index, in order.
QStringList createStatements();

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

// Every store carries an id of its own (Connection::write gives it): each entry the store appends
// on that connection is written with it (simpanan), so that a store whose commit was reported
// failed can be looked up afterwards. Empty: the connection has no store under way.
void setStoreId(const QSqlDatabase& db, const QString& id);
QString storeIdOf(const QSqlDatabase& db);
// Whether the store under way on the connection has appended an entry with its id.
bool storeWroteEntry(const QSqlDatabase& db);
// Whether the journal names the store of each entry (from the step of the store ids on).
bool hasStoreIds(const QSqlDatabase& db);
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

// Adds a deleted account again as a new account with the values it had when deleted, after
// the last account of its block, with its "Akaun baru" entry naming the deleted one, in one
// transaction; an account already restored is refused, as the transaction finds it. Its new key,
// or 0 (and a Malay message) on failure.
qint64 restoreDeleted(Connection& conn, qint64 deletionEntry, QString* error);

// Further writes of a transaction, given the key of the entry it wrote.
using Also = std::function<bool(QSqlDatabase&, qint64 entry, QSqlError&)>;

// Why a payment cannot be taken back, in Malay: the entry is no payment, or the account has
// entries after it, or its fields are no longer what the payment left. Empty when it can.
QString whyNotCancellable(const QSqlDatabase& db, const Entry& payment);

// Takes back a payment that is still the last entry of its account (notices sent after it change
// no field and do not count): the account's fields as
// they were before it, with a "Batal bayaran" entry carrying the note, and `also` given that
// entry's key, all in one transaction. The entry's key, or 0 (and a Malay message) when it was
// refused or failed.
// With `shownVersion`, the account must still be at that version (the figures a window shows).
qint64 cancelPayment(Connection& conn, qint64 paymentEntry, const QString& note, const Also& also,
                     QString* error, std::optional<qint64> shownVersion = {});

} // namespace kelumbar::store::journal
