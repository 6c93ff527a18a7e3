#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A small database in a temporary folder, made for one test.
class TestDb
{
public:
    // A new database with the Harga row of a first start and the password given (plain),
    // in a temporary folder of its own or in the folder given.
    // `version`: an older version of the file, for the tests of the steps after it.
    explicit TestDb(const QString& password = QStringLiteral("rahsia"), const QString& folder = {},
                    int version = -1);

    const QString& path() const { return m_path; }
    const QString& folder() const { return m_folder; }
    bool ok() const { return m_ok; }

    // Appends an account to bil_air (or bil_air_aktif); fields not given are "0",
    // Nama, No and Gerai "-".
    void addAccount(const QMap<QString, QString>& fields,
                    const QString& table = QStringLiteral("bil_air"));
    // A quick account: block, name and a few money fields.
    void addAccount(const QString& gerai, const QString& nama,
                    const QString& no = QStringLiteral("1"));

    // Direct reads and writes, on a connection of the test's own.
    QStringList column(const QString& table, const QString& field) const;
    QString value(const QString& table, const QString& field, int row = 0) const;
    int count(const QString& table) const;
    void exec(const QString& sql) const;
    void setHarga(const QString& field, const QVariant& value) const;

private:
    QTemporaryDir m_dir;
    QString m_folder, m_path;
    bool m_ok = false;
};
