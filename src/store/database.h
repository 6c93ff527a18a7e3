#pragma once

#include <QString>

namespace kelumbar::store {

// "bil air.db" in the program's data folder: the one database of every window.
QString defaultDatabasePath();

// Checks an existing file without changing it: a database with the four tables, their
// fields and a row in password and Harga. Empty when fine, else a Malay message.
QString checkDatabase(const QString& path);

// The values of the Harga row of a new database.
struct FirstValues
{
    QString kadarTetap = QStringLiteral("3");
    int kiri = 0;
    int atas = 0;
    int jenisKedudukan = 1;
    QString tanda = QStringLiteral("Laporan Bil Air");
};

// Creates a new database at path with its four tables, the Harga row and the password
// row holding storedPassword. Written beside the target and moved into place whole;
// mode 0600. False with a Malay message on failure, and nothing left behind.
bool createDatabase(const QString& path, const QString& storedPassword, QString* error,
                    const FirstValues& values = {});

// Creates an empty database (tables only) at path, mode 0600, for filling by an import.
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
