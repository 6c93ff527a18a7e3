#pragma once

#include "store/operations/rights.h"

#include <QList>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <optional>

namespace kelumbar::store {
class Connection;
}

// The users (table pengguna) and their logins. Each change is one transaction with its journal
// entry, which holds what changed before and after, never a password or its hash. A user is never
// deleted: made inactive, and active again. When the connection has a user set
// (Connection::setUser), only a Pentadbir adds, edits, sets another's password or makes inactive.
namespace kelumbar::store::users {

inline const QString kTable = QStringLiteral("pengguna");
// The user a file of an older version, and a new database, has: its first password's.
inline const QString kFirst = QStringLiteral("pentadbir");
// Wrong passwords in a row that lock a user, and for how long.
inline constexpr int kTries = 5;
inline constexpr int kLockMinutes = 5;

struct User
{
    qint64 id = 0;
    QString name;     // nama_pengguna, as typed when added
    QString fullName; // nama_penuh
    QList<rights::Role> roles;
    bool active = true;
    bool mustChange = false; // the password must be changed at the next login
    QString passwordChanged; // when it was last set (journal time); empty: not known
    QString lastLogin;       // empty: never
    int wrongTries = 0;      // wrong passwords in a row
    QString lockedUntil;     // empty: not locked
};

// What an operation did.
struct Done
{
    bool ok = false;
    QString error; // Malay: why nothing was stored
    qint64 entry = 0;
    User user; // as stored
};

// Every user, in the order they were added; no value (and why) when they cannot be read.
std::optional<QList<User>> list(Connection& conn, QString* error = nullptr);
// One user by login name, letter case ignored.
std::optional<User> find(Connection& conn, const QString& name, QString* error = nullptr);

// A new user: a name no other has whatever its letter case, at least one role, the password
// typed twice alike.
Done add(Connection& conn, const QString& name, const QString& fullName,
         const QList<rights::Role>& roles, const QString& password, const QString& again);
// The user `name` given another login name, full name and roles. The last active Pentadbir keeps
// that role.
Done edit(Connection& conn, const QString& name, const QString& newName, const QString& fullName,
          const QList<rights::Role>& roles);
// The user's own password changed: the old one checked, the new one typed twice alike.
Done changeOwnPassword(Connection& conn, const QString& name, const QString& old,
                       const QString& password, const QString& again);
// Another user's password set by a Pentadbir: that user must change it at the next login.
Done setPassword(Connection& conn, const QString& name, const QString& password,
                 const QString& again);
// Made inactive (no login) or active again. The last active Pentadbir stays active.
Done setActive(Connection& conn, const QString& name, bool active);

// A try to log in, journaled whether good or bad ("Log masuk", "Log masuk gagal").
struct Login
{
    enum class Status
    {
        In,      // logged in
        Refused, // a wrong name or password, a user locked or inactive: error says which
        Failed,  // the database failed
    };
    Status status = Status::Failed;
    User user;               // when In
    bool mustChange = false; // the password must be changed now
    QString error;
    qint64 entry = 0;

    bool ok() const { return status == Status::In; }
};
// By login name, letter case ignored, and password. A wrong name and a wrong password are told
// alike; five wrong passwords in a row lock the user for five minutes (journal::now()).
Login logIn(Connection& conn, const QString& name, const QString& password);
// The connection's user from here on (Connection::setUser).
void use(Connection& conn, const User& user);

// The one password of the program (table password), changed while the login still reads it,
// given to the first user too, in the same transaction: `pentadbir` logs in with the password
// the office uses. A file without users is left as it is.
bool followOnePassword(QSqlDatabase& db, const QString& hash, QSqlError& err);

// The texts of the refusals.
QString wrongText();  // "Nama pengguna atau kata laluan salah."
QString lockedText(); // "Pengguna ini dikunci selama 5 minit."
QString inactiveText();
QString lastPentadbirText();

} // namespace kelumbar::store::users
