#pragma once

#include "export/table.h"
#include "store/operations/notis.h"
#include "umur.h"

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <optional>

// The notices of arrears: when an account is due a reminder ("Notis Peringatan") or a notice of
// disconnection ("Notis Pemotongan Bekalan"), the settings that decide it, the notices a press
// of "Cetak Notis" prints, and the list for the enforcement officers. No widgets.
namespace kelumbar::arrears {

// The settings, in the key-value settings.
inline const QString kSelepas =
    QStringLiteral("notis_selepas_hari"); // "Notis peringatan selepas (hari)"
inline const QString kTempoh = QStringLiteral("notis_tempoh_bayar");   // "Tempoh bayar (hari)"
inline const QString kMinimum = QStringLiteral("notis_amaun_minimum"); // "Amaun minimum notis (RM)"
inline const QString kPegawai = QStringLiteral("notis_pegawai");       // "Nama Pegawai Notis"
inline const QString kSelepasAsal = QStringLiteral("30");
inline const QString kTempohAsal = QStringLiteral("14");
inline const QString kMinimumAsal = QStringLiteral("10.00");
inline constexpr int kSelepasMin = 1, kSelepasMax = 3650;
inline constexpr int kTempohMin = 1, kTempohMax = 365;

struct Settings
{
    int selepas = 30;            // a reminder for arrears older than this many days
    int tempoh = 14;             // the days a notice gives to pay
    Sen minimum = Sen::of(1000); // no notice for arrears less than this
    QString pegawai;             // the signatory
};
// A setting as typed or stored: a whole number within its range; none for anything else.
std::optional<int> selepasFrom(QStringView text);
std::optional<int> tempohFrom(QStringView text);
// An amount as typed, 0 or more: the reason in Malay when it is refused.
std::optional<Sen> minimumFrom(QStringView text, QString* why = nullptr);
// The settings as stored; the default of a setting not stored or not valid.
Settings storedSettings(const QSqlDatabase& db);

// What an account is due on `today`, its arrears as of that day:
// - a reminder where arrears older than `selepas` days reach the minimum and the account has had
//   no notice since its last payment;
// - a notice of disconnection where the reminder sent since its last payment gave a date to pay
//   that has passed and what it named is still open, reaching the minimum;
// - nothing for the others, nor while a notice of disconnection still stands (what it named is
//   open): the account is on the enforcement officers' list.
struct Due
{
    std::optional<store::notis::Jenis> jenis;
    const store::notis::Notice* follows = nullptr; // the reminder a notice of disconnection follows
};
Due dueOn(const Account& account, const Settings& settings, const QDate& today);

// What "Cetak Notis" prints for the accounts shown: the new notices numbered as the next of their
// series, in kept order, and the notices recorded today again, as copies.
struct Plan
{
    QList<store::notis::Notice> fresh;
    QList<store::notis::Notice> copies;
    int reminders = 0, disconnections = 0;
    bool isEmpty() const { return fresh.isEmpty() && copies.isEmpty(); }
};
// `u` must be of today. The numbers follow the highest ever issued in the file, those a restore
// took out of it included, as read with the accounts of `u`. False with a Malay message when they
// cannot be read.
bool planNotices(const QSqlDatabase& db, const Umur& u, const Settings& settings,
                 const QDate& today, Plan* out, QString* error = nullptr);
// The question before printing: how many of each and the accounts.
QString planText(const Plan& plan);

// An account on the enforcement officers' list: its notice of disconnection, whose date to pay has
// passed, and what is still open of the arrears it named.
struct Listed
{
    const Account* account = nullptr;
    store::notis::Notice notice;
    Sen open;
};
// The accounts shown that are on the list on the date of `u`, in kept order.
QList<Listed> disconnectionList(const Umur& u);
// No, Gerai, Nama, No. Notis, Tarikh Notis, Tarikh Akhir Bayar, Amaun Tertunggak.
exporting::Table listTable(const Umur& u, const QList<Listed>& list);

} // namespace kelumbar::arrears
