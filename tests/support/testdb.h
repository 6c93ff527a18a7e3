#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A small database in a temporary folder, made for one test. When the tests run on a server
// (KELUMBAR_TEST_ENGINE=postgresql, as CTest's "_pg" runs of a test program set it), the database
// is a fresh one on the test program's own PostgreSQL server (support/pg_server.h) and path() is
// its location; the folder stays, for what the program writes beside its data (printouts).
class TestDb
{
public:
    // Whether this test program runs on a server.
    static bool onServer();

    // A new database with the Harga row of a first start and the password given (plain),
    // in a temporary folder of its own or in the folder given.
    // `version`: an older version of the file, for the tests of the steps after it.
    explicit TestDb(const QString& password = QStringLiteral("rahsia"), const QString& folder = {},
                    int version = -1);
    ~TestDb();
    TestDb(const TestDb&) = delete;
    TestDb& operator=(const TestDb&) = delete;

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
    // Writes `sql` through a raw connection with the append-only triggers of `table` taken away
    // first, on either engine: what a tool outside the program could do.
    void tamper(const QString& table, const QString& sql) const;
    // A trigger of the test's own, named `name`, that makes the database itself refuse a write
    // with `message` where `when` holds (empty: always), on either engine: `event` is "BEFORE
    // UPDATE OF harga" and the like, `when` names the rows' columns quoted (new."BTRM" = '7.00').
    // `raise` is SQLite's way of refusing (ABORT, FAIL...). dropFault() takes it away again.
    void failWhen(const QString& name, const QString& event, const QString& table,
                  const QString& when, const QString& message,
                  const QString& raise = QStringLiteral("ABORT")) const;
    void dropFault(const QString& name, const QString& table) const;

private:
    QTemporaryDir m_dir;
    QString m_folder, m_path;
    QString m_serverDatabase; // on a server: the database made for this test
    bool m_ok = false;
};
