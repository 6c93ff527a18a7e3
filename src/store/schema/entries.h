#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// The journal's form: its table sejarah, the kinds of its entries and their Malay names, an entry
// as it is written and as it is read back, and the times it writes. What reads and writes it is
// store/journal/journal.h.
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
    // "Pengguna baru": a user added (store/operations/users.h); never a password or its hash
    PenggunaBaru,
    // "Ubah pengguna": a user's name, full name or roles changed, or made inactive or active
    UbahPengguna,
    // "Set kata laluan": a user's password set, by the user or by a Pentadbir; no value of it
    SetKataLaluan,
    // "Log masuk": a user logged in
    LogMasuk,
    // "Log masuk gagal": a login refused, with why
    LogMasukGagal,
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
    // The user the entry names, where it is not the connection's (a login); empty: the
    // connection's (Connection::setUser), or none.
    QString pengguna;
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
    QString kaunter;  // the counter that wrote it, on a server; empty on the file
    QString pengguna; // the user logged in who wrote it; empty where none was

    std::optional<Kind> kind() const { return kindNamed(jenis); }
    QList<Change> changes() const;
    QDateTime time() const;
};

// The clock the journal writes its times from; tests may set their own.
using Clock = std::function<QDateTime()>;
void setClock(Clock clock);
QDateTime now();
// Whether a clock was set (the server's own time is used otherwise).
bool clockIsSet();
// A time as the journal writes it.
QString isoTime(const QDateTime& time);

// The entries that carry an account's reading and usage ("Bacaan baru", "Baki awal", "Akaun
// baru") and those that replace, take back or estimate a reading ("Pembetulan bacaan", "Batal
// bacaan", "Bacaan anggaran"), as an SQL condition on jenis. The index sejarah_bacaan holds
// these entries alone: a query that names them with this same text reads that index only.
QString readingKinds();

// The SQL that makes the table, its triggers and its index, in order.
QStringList createStatements();

} // namespace kelumbar::store::journal
