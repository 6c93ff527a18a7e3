#pragma once

#include <QMap>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>
#include <functional>

// The versions of the database file. PRAGMA user_version holds the version of a file; one
// ordered list of steps brings a file of any older version (or an imported one, which is of
// version 0) up to the latest, each step in one transaction. A step is never changed once it
// has shipped: a new need is a new step at the end.
namespace kelumbar::store {

// The version the program writes; a file of a higher version is from a newer program.
int latestVersion();
// The tables a file of this version has beyond the four of version 0.
QStringList tablesOfVersion(int version);

// The hidden column of bil_air_aktif that holds the key of the bil_air row each row copies,
// from version 4 on; and whether this file has it.
inline const QString kCopySource = QStringLiteral("asal");
inline constexpr int kCopySourceFromVersion = 5;
bool keepsCopySource(const QSqlDatabase& db);
// From version 6 on every account has its version (versi), its waiting price (harga_baru), and
// the selection the version of the account each row copies (versi_asal).
inline constexpr int kWritePathFromVersion = 6;
// From version 7 on every account has its meter's digits, a replaced meter's usage and the mark
// of an estimate (digit_meter, meter_lama, anggaran), and the selection the mark of an estimate.
inline constexpr int kMetersFromVersion = 11;
// From version 12 on the notice numbers a restore took out of the file are kept (notis_hilang).
inline constexpr int kLostNoticesFromVersion = 12;

// From this version on every journal entry names its counter (kaunter), and a server's journal
// has its head row and each year its receipt counter.
int counterVersion();
// From this version on a server announces every journal entry at its commit (watch.h).
int announceVersion();
// From this version on every journal entry names the store that wrote it (simpanan).
int storeIdVersion();

// From this version on the accounts' totals of a block are a row of each counter (kept.h), and a
// server's notice numbers of each kind and year have their counter row (notis_kiraan).
int counterTotalsVersion();

// The version of an open file; -1 (and err) when it cannot be read.
int versionOf(const QSqlDatabase& db, QSqlError* err = nullptr);

// Runs the steps after `from` up to `to` (the latest when -1) on an open connection, inside
// the caller's transaction.
bool applySteps(QSqlDatabase& db, int from, QSqlError& err, int to = -1);

// The triggers the program's own steps give a file of this version, by name, with their SQL.
QMap<QString, QString> triggersOfVersion(int version);
// Whether the triggers of an open file are exactly the program's own for its version (none
// missing, none added, none changed): empty when they are, else the Malay reason.
QString checkTriggers(const QSqlDatabase& db);

// Brings the file at path up to the latest version, each step in a transaction of its own.
// `beforeFirst` runs once before the first step that changes the file; when it gives false
// nothing is changed. `progress` hears the thousandths of the steps done after each one. False
// with a Malay message on failure: the steps done stay done, the failed one leaves nothing.
bool upgrade(const QString& path, QString* error,
             const std::function<bool(int from)>& beforeFirst = {},
             const std::function<void(int permille)>& progress = {});

// The version of the file at path; -1 with a Malay message when it cannot be read.
int versionAt(const QString& path, QString* error = nullptr);

} // namespace kelumbar::store
