#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace kelumbar::store {
class Connection;
}

// The roles a user may hold and the steps each allows: one table, without a widget, that the
// store's operations refuse by and the windows disable their buttons by.
namespace kelumbar::store::rights {

// The roles, in the order their names are kept (pengguna.peranan) and shown.
enum class Role
{
    Juruwang,  // payments and their receipts, copies of receipts, the cashier's close of the day
    Kerani,    // readings, fixed bills, accounts, the report window, notices
    Penyelia,  // all of Juruwang's and Kerani's, and what a supervisor confirms
    Pentadbir, // the settings, the users, backups and restores, the server's copy
    Juruaudit, // every view, the statement, the journal, "Semak", the reports and exports
};
QList<Role> allRoles();
// The exact Malay name of a role, as kept and shown.
QString name(Role role);
std::optional<Role> roleNamed(QStringView name);
// The roles as kept: their names in the order of Role, comma-separated, each once.
QString keptText(const QList<Role>& roles);
// The roles a kept text names; no value when a name is none of the roles.
std::optional<QList<Role>> rolesOf(const QString& kept);
QStringList names(const QList<Role>& roles);

// The steps of the program that a right allows.
enum class Step
{
    Lihat,        // every view: the accounts, their journal, the collection, the arrears
    Bayaran,      // a payment and its receipt
    SalinanResit, // a copy of a receipt
    TutupHari,    // the cashier's close of the day
    Bacaan, // a reading of one account or of the grid, an estimate, a correction, a cancellation
    FailBacaan,      // a readings file
    PeristiwaMeter,  // a meter replaced, its digits
    BilTetap,        // a fixed bill
    Akaun,           // an account added or edited
    Laporan,         // the report window and its printing
    Notis,           // the notices of arrears
    BatalBayaran,    // "Batal Bayaran": a payment taken back
    UbahHarga,       // "Ubah Harga": an account's unit price
    HargaGerai,      // "Harga Gerai": the price of a whole block
    PadamAkaun,      // an account deleted
    PulihAkaun,      // a deleted account restored
    PosBank,         // the bank file's payments posted
    SahkanTutupHari, // a cashier's close of the day confirmed
    Tetapan,         // the settings
    Pengguna,        // the users: added, edited, their passwords set, made inactive
    Sandaran,        // a backup
    Pemulihan,       // a restore
    SalinanPelayan,  // the server's copy (to or from a file)
    Penyata,         // the statement of an account
    Sejarah,         // the journal's window
    Semak,           // "Semak": the journal and the accounts checked
    Eksport,         // the exports
};
QList<Step> allSteps();

// The roles that allow a step, in the order of Role.
QList<Role> allowedBy(Step step);
bool allows(const QList<Role>& roles, Step step);
// The same for roles named as the connection keeps them (Connection::roles).
bool allows(const QStringList& roleNames, Step step);

// What a disabled button's tooltip says: "Hanya Penyelia", "Hanya Juruwang atau Penyelia",
// "Hanya Kerani, Penyelia atau Juruaudit".
QString tooltip(Step step);
// Why a user is refused a step: "Pengguna ini tidak dibenarkan membatalkan bayaran."
QString refusal(Step step);
// "Pengguna ini tidak dibenarkan membatalkan bayaran yang resitnya dikeluarkan olehnya sendiri."
QString ownReceiptRefusal();

// Why the connection's user may not take the step: refusal(step), or empty when the user's roles
// allow it, or when the connection has no user (nothing is refused then).
QString refused(const Connection& conn, Step step);

} // namespace kelumbar::store::rights
