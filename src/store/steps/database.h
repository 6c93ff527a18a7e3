#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <functional>
#include <optional>

namespace kelumbar::store {

// "bil air.db" in the program's data folder: the one database of every window.
QString defaultDatabasePath();

// The location as the program names it in a message: the file's path, or the server's database.
QString describe(const QString& location);

// Whether the database a server location names has the program's tables; no value (and the Malay
// reason with libpq's own) when the server cannot be reached.
std::optional<bool> serverHasTables(const QString& location, QString* error);

// Checks an existing file (or a server's database) without changing it: a database with the four
// tables, their fields, the tables of its version and a row in password and Harga; a file of a
// version newer than the program knows is refused. Empty when fine, else a Malay message.
QString checkDatabase(const QString& path);

// SQLite's quick_check of a file, read without changing it: every page of every table and index
// walked, before anything is written. Empty when SQLite finds the file whole (or when it is no
// SQLite database at all, or cannot be opened: checkDatabase says so), else SQLite's first
// finding in its own words, with how many more there were, or why the walk stopped (a check that
// cannot walk the file whole is no pass). `progress`, when given, is called now
// and then while the check walks the pages.
QString damageOf(const QString& path, const std::function<void()>& progress = {});

// The values of the Harga row of a new database.
struct FirstValues
{
    QString kadarTetap = QStringLiteral("3");
    int kiri = 0;
    int atas = 0;
    int jenisKedudukan = 1;
    QString tanda = QStringLiteral("Laporan Bil Air");
    // The version of the new file: the latest, or (for the tests of the steps) an older one.
    int version = -1;
};

// Creates a new database at path with its four tables, the Harga row and the password
// row holding storedPassword, at the latest version. Written beside the target and moved into place
// whole; mode 0600. False with a Malay message on failure, and nothing left behind.
bool createDatabase(const QString& path, const QString& storedPassword, QString* error,
                    const FirstValues& values = {});

// The program's tables at the latest version, without a row, on a server database that has none,
// inside the caller's transaction: for a copy that brings its own rows.
bool createServerTables(QSqlDatabase& db, QSqlError& err);

// A consistent copy of the open database at path into `target` (which must not exist), taken
// while other connections may write, mode 0600. False with a Malay message on failure, and no
// file left at target.
bool copyDatabase(const QString& path, const QString& target, QString* error);

// Creates an empty database (the four tables only, version 0) at path, mode 0600, for filling
// by an import; the steps bring it up to date at the next start.
bool createEmptyTables(const QString& path, QString* error);

// Keeps a second copy of the program off the same database. A lock left by a copy that
// crashed does not block the next start.
class InstanceLock
{
public:
    explicit InstanceLock(const QString& databasePath);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;
    bool tryLock();

private:
    QString m_path;
    int m_fd = -1;
};

} // namespace kelumbar::store
