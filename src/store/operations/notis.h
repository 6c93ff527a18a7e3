#pragma once

#include "store/journal/journal.h"

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <array>
#include <optional>

// The notices of arrears sent, table notis: reminders ("Notis Peringatan", NP/2026/000123) and
// notices of disconnection ("Notis Pemotongan Bekalan", NB/2026/000045), each kind a series of
// numbers of its own for every calendar year, without a gap. A notice is recorded with its
// journal entry in one transaction, only once its printout went out, and is never changed or
// removed: a copy is printed again from what is recorded here. The numbers a restore took out of
// the file (notices issued after the backup restored) are kept in notis_hilang: each series goes
// on after the highest number ever issued.
namespace kelumbar::store::notis {

inline const QString kTable = QStringLiteral("notis");
inline const QString kLost = QStringLiteral("notis_hilang");

enum class Jenis
{
    Peringatan, // "NP": a reminder of arrears
    Pemotongan, // "NB": a notice that the supply will be cut off
};
// "NP" or "NB".
QString code(Jenis jenis);
std::optional<Jenis> jenisOf(QStringView code);
journal::Kind kindOf(Jenis jenis);
// "Notis Peringatan" or "Notis Pemotongan Bekalan".
QString title(Jenis jenis);

// The amounts by age a notice names: 0-30, 31-60, 61-90 and 91-120 days, and older.
inline constexpr int kAges = 5;

struct Notice
{
    Jenis jenis = Jenis::Peringatan;
    int tahun = 0;
    qint64 bilangan = 0;
    qint64 entry = 0;   // its journal entry
    QString masa;       // the entry's time, as the journal wrote it
    qint64 account = 0; // turutan of the account
    QString no, gerai, nama;
    std::array<QString, kAges> umur; // the arrears by age as of the notice, money format
    QString jumlah;                  // their total
    QDate tarikhBayar;               // the date by which to pay
    QString susulan;                 // of a notice of disconnection: the reminder it follows
    QDate susulanTarikh;             // and that reminder's date
    QString pegawai;                 // the signatory, as set when it was printed

    // "NP/2026/000123".
    QString number() const;
    // The local date of its time.
    QDate date() const;
};

QString number(Jenis jenis, int year, qint64 count);

// A number issued in this file's past that a restore took out of it: the notice was issued after
// the backup restored was made, and is kept only in the safety backup named.
struct Lost
{
    Jenis jenis = Jenis::Peringatan;
    int tahun = 0;
    qint64 bilangan = 0;
    QString masa;       // when the notice was issued
    QString sandaran;   // the backup that still holds it
    QString dipulihkan; // when it was lost, in the restore
    QString number() const { return notis::number(jenis, tahun, bilangan); }
};

// The numbers a restore took out of the file recorded as lost, in the caller's transaction
// (table notis_hilang: never changed). False (with err) when one cannot be written.
bool recordLost(QSqlDatabase& db, const QList<Lost>& lost, QSqlError& err);

// The highest number of a kind and year ever issued in this file, the lost ones included (0 when
// none, or when the file keeps no notices); -1 (and err) when it cannot be read.
qint64 highest(const QSqlDatabase& db, Jenis jenis, int year, QSqlError* err = nullptr);

// The note of a notice's journal entry: "NP/2026/000123; tunggakan RM 123.45; bayar sebelum
// 05/01/2027".
QString note(const Notice& notice);
// What a statement calls an entry: its kind, and for a notice its number ("Notis peringatan
// NP/2026/000123").
QString describe(const journal::Entry& entry);

// Records a notice in the caller's transaction: its journal entry, with the account's total
// payable as stored as its balance, then its row. Its number must be the next of its series;
// the account must still be there. Fills in entry and masa. False (and err) otherwise.
bool record(QSqlDatabase& db, journal::Writer& journal, Notice& notice, QSqlError& err);
// Every notice given in one transaction of its own, or none of them. False with a Malay message.
bool recordAll(Connection& conn, QList<Notice>& notices, QString* error);

// Whether this file keeps notices (a file of an older version has no table for them).
bool kept(const QSqlDatabase& db);

// The notices recorded up to the end of local date `to` (every one when invalid), of one
// account or of all, in the order they were recorded. False (with error) when they cannot be read.
bool read(const QSqlDatabase& db, QList<Notice>* out, QString* error = nullptr,
          const QDate& to = {}, std::optional<qint64> account = std::nullopt);
// The notice of a journal entry; none for an entry that is no notice.
std::optional<Notice> ofEntry(const QSqlDatabase& db, qint64 entry, QString* error = nullptr);

} // namespace kelumbar::store::notis
