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
};

QTEST_MAIN(TestVersions)
#include "test_versions.moc"
