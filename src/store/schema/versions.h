#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

// What each version of the database has, as the code below the steps needs to know it. The
// steps (store/steps/versions.h) give a file its versions, one by one; each number here is the
// version a step gives, and the steps refuse to run when one of them no longer matches.
namespace kelumbar::store {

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
constexpr int counterVersion()
{
    return 13;
}
// From this version on a server announces every journal entry at its commit (watch.h).
constexpr int announceVersion()
{
    return 14;
}
// From this version on every journal entry names the store that wrote it (simpanan).
constexpr int storeIdVersion()
{
    return 15;
}
// From this version on the accounts' totals of a block are a row of each counter (kept.h), and a
// server's notice numbers of each kind and year have their counter row (notis_kiraan).
constexpr int counterTotalsVersion()
{
    return 16;
}
// From this version on the users are kept (pengguna), each with their roles, and every journal
// entry names the user who wrote it (sejarah.pengguna; empty where none was logged in).
constexpr int usersVersion()
{
    return 17;
}
// Whether the database keeps its users.
bool hasUsers(const QSqlDatabase& db);
// Whether the journal names the store of each entry.
bool hasStoreIds(const QSqlDatabase& db);

// The version of an open file; -1 (and err) when it cannot be read.
int versionOf(const QSqlDatabase& db, QSqlError* err = nullptr);

// What moves whenever another connection commits a change: SQLite's data_version; on a server
// the journal's end, which every store moves. -1 when it cannot be read.
qint64 dataVersion(const QSqlDatabase& db);

} // namespace kelumbar::store
