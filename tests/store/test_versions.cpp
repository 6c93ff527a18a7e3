// Version 4 of the file: the selection keeps which account each row copies, and the journal's
// readings have an index of their own.
#include "store/connection.h"
#include "store/database.h"
#include "store/journal.h"
#include "store/versions.h"
#include "support/testdb.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace kelumbar::store;

namespace {

QStringList columnsOf(const QString& path, const QString& table)
{
    Connection c(path);
    c.open(nullptr);
    QSqlQuery q(c.database());
    q.exec(u"PRAGMA table_info(\"%1\")"_s.arg(table));
    QStringList out;
    while (q.next())
        out << q.value(1).toString();
    return out;
}

QString indexSql(const QString& path, const QString& name)
{
    Connection c(path);
    c.open(nullptr);
    QSqlQuery q(c.database());
    q.prepare(u"SELECT sql FROM sqlite_master WHERE type = 'index' AND name = ?"_s);
    q.addBindValue(name);
    return q.exec() && q.next() ? q.value(0).toString() : QString();
}

int versionAt(const QString& path)
{
    Connection c(path);
    c.open(nullptr);
    return versionOf(c.database());
}

} // namespace

class TestVersions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void newFileHasTheCopySource()
    {
        TestDb db;
        QVERIFY(latestVersion() >= 4);
        QVERIFY(columnsOf(db.path(), u"bil_air_aktif"_s).contains(u"asal"_s));
        QVERIFY(!columnsOf(db.path(), u"bil_air"_s).contains(u"asal"_s));
        QVERIFY(indexSql(db.path(), u"sejarah_bacaan"_s).contains(journal::readingKinds()));
        Connection c(db.path());
        QVERIFY(c.open(nullptr));
        QVERIFY(keepsCopySource(c.database()));
    }

    // A file of the version before the selection kept its accounts, with a selection made:
    // accepted as it is, then brought up to date with its rows unchanged and no account known
    // for them.
    void versionBeforeCopySourceIsBroughtUpToDate()
    {
        const int before = kCopySourceFromVersion - 1;
        TestDb db(u"rahsia"_s, {}, before);
        db.addAccount(u"Pasar"_s, u"Ali"_s);
        db.addAccount({{u"Nama"_s, u"Ali"_s}, {u"Gerai"_s, u"Pasar"_s}, {u"BTRM"_s, u"1,000.00"_s}},
                      u"bil_air_aktif"_s);
        QCOMPARE(checkDatabase(db.path()), QString());
        {
            Connection c(db.path());
            QVERIFY(c.open(nullptr));
            QVERIFY(!keepsCopySource(c.database()));
        }
        QString error;
        int from = -1;
        QVERIFY2(upgrade(db.path(), &error,
                         [&](int v) {
                             from = v;
                             return true;
                         }),
                 qPrintable(error));
        QCOMPARE(from, before);
        QCOMPARE(versionAt(db.path()), latestVersion());
        QCOMPARE(checkDatabase(db.path()), QString());
        QCOMPARE(db.column(u"bil_air_aktif"_s, u"Nama"_s), QStringList{u"Ali"_s});
        QCOMPARE(db.column(u"bil_air_aktif"_s, u"BTRM"_s), QStringList{u"1,000.00"_s});
        QCOMPARE(db.column(u"bil_air_aktif"_s, u"asal"_s), QStringList{QString()});
        QVERIFY(!indexSql(db.path(), u"sejarah_bacaan"_s).isEmpty());
    }

    // Every account carries a version: a store of the program moves it on, and so does an UPDATE
    // from elsewhere that changes a field, but not one that only puts the accounts in order.
    void versionsMoveWithTheFigures()
    {
        TestDb db;
        db.addAccount(u"Pasar"_s, u"Ali"_s);
        const auto version = [&] { return db.value(u"bil_air"_s, u"versi"_s).toInt(); };
        QCOMPARE(version(), 0);
        db.exec(u"UPDATE bil_air SET Jumlah_perlu_bayar = '0.00'"_s);
        QCOMPARE(version(), 1);
        db.exec(u"UPDATE bil_air SET Jumlah_perlu_bayar = '0.00'"_s); // nothing changed
        QCOMPARE(version(), 1);
        db.exec(u"UPDATE bil_air SET susunan = susunan + 1"_s);
        QCOMPARE(version(), 1);
        db.exec(u"UPDATE bil_air SET harga_baru = '0.70'"_s);
        QCOMPARE(version(), 2);
        db.exec(u"UPDATE bil_air SET Nama = 'Abu', versi = 7"_s); // as the store writes it
        QCOMPARE(version(), 7);
    }

    // A file of the version before the write path: its accounts, journal and receipts kept, the
    // versions start at 0, the lost numbers' table and the refusals of a REPLACE are there.
    void versionBeforeTheWritePathIsBroughtUpToDate()
    {
        TestDb db(u"rahsia"_s, {}, kWritePathFromVersion - 1);
        db.addAccount(u"Pasar"_s, u"Ali"_s);
        QString error;
        QVERIFY2(upgrade(db.path(), &error), qPrintable(error));
        QCOMPARE(versionAt(db.path()), latestVersion());
        QCOMPARE(db.column(u"bil_air"_s, u"Nama"_s), QStringList{u"Ali"_s});
        QCOMPARE(db.column(u"bil_air"_s, u"versi"_s), QStringList{u"0"_s});
        QVERIFY(columnsOf(db.path(), u"bil_air_aktif"_s).contains(u"versi_asal"_s));
        QCOMPARE(db.count(u"resit_hilang"_s), 0);
        Connection c(db.path());
        QVERIFY(c.open(nullptr));
        QCOMPARE(checkTriggers(c.database()), QString());
    }
};

QTEST_MAIN(TestVersions)
#include "test_versions.moc"
