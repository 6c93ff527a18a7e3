// Version 4 of the file: the selection keeps which account each row copies, and the journal's
// readings have an index of their own.
#include "store/journal/journal.h"
#include "store/operations/blocks.h"
#include "store/operations/notis.h"
#include "store/reads/kept.h"
#include "store/schema/connection.h"
#include "store/steps/database.h"
#include "store/steps/steps.h"
#include "support/testdb.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>
#include <algorithm>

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

// Every row of a table in the order of its key, each field as stored.
QList<QStringList> dump(const QString& path, const QString& table)
{
    Connection c(path);
    c.open(nullptr);
    QSqlQuery q(c.database());
    q.exec(u"SELECT * FROM \"%1\" ORDER BY rowid"_s.arg(table));
    QList<QStringList> rows;
    while (q.next()) {
        QStringList row;
        for (int i = 0; i < q.record().count(); ++i)
            row << q.record().fieldName(i) + u'=' + q.value(i).toString();
        rows << row;
    }
    return rows;
}

// The rows as they were before later steps added columns: the added ones must be empty.
QList<QStringList> withoutAddedColumns(QList<QStringList> rows, const QList<QStringList>& before)
{
    for (qsizetype r = 0; r < rows.size() && r < before.size(); ++r) {
        const qsizetype n = before[r].size();
        if (std::all_of(rows[r].cbegin() + std::min(n, rows[r].size()), rows[r].cend(),
                        [](const QString& f) { return f.endsWith(u'='); }))
            rows[r].resize(std::min(n, rows[r].size()));
    }
    return rows;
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

    // A file of the version before the kept runs and totals, its accounts added block by block
    // out of order and put in order since: the steps that keep them and copy the kept order keep
    // every account, entry and receipt as it was, their progress heard to the end; what they keep
    // agrees with the rows, and Cari finds an account by a part of its name.
    void versionBeforeTheKeptOrderIsBroughtUpToDate()
    {
        TestDb db(u"rahsia"_s, {}, kept::kFromVersion - 1);
        int n = 0;
        for (const QString& block : {u"Tamu"_s, u"Pasar"_s, u"Émpang"_s, u"Pasar"_s, u"Tamu"_s})
            for (int i = 0; i < 3; ++i, ++n)
                db.addAccount({{u"Gerai"_s, block},
                               {u"Nama"_s, u"Peniaga %1"_s.arg(n)},
                               {u"No"_s, QString::number(n)},
                               {u"Tunggakan"_s, u"1,0%1.5%2"_s.arg(n % 10).arg(n % 7)},
                               {u"Jumlah_perlu_bayar"_s, u"-3.2%1"_s.arg(n % 10)}});
        // In the order of the blocks, against the order of the keys.
        db.exec(u"UPDATE bil_air SET susunan = (SELECT COUNT(*) FROM bil_air b WHERE b.Gerai < "
                u"bil_air.Gerai "
                "OR (b.Gerai = bil_air.Gerai AND b.turutan >= bil_air.turutan))"_s);
        db.exec(u"INSERT INTO bil_air_aktif (Nama, Gerai, No, asal) SELECT Nama, Gerai, No, "
                u"turutan FROM bil_air "
                "WHERE Gerai = 'Tamu' ORDER BY susunan"_s);
        const QStringList tables{u"bil_air"_s, u"bil_air_aktif"_s, u"sejarah"_s, u"resit"_s,
                                 u"Harga"_s};
        QMap<QString, QList<QStringList>> before;
        for (const QString& t : tables)
            before[t] = dump(db.path(), t);

        QString error;
        QList<int> heard;
        QVERIFY2(upgrade(db.path(), &error, {}, [&](int permille) { heard << permille; }),
                 qPrintable(error));
        QCOMPARE(versionAt(db.path()), latestVersion());
        QCOMPARE(heard.size(), latestVersion() - kept::kFromVersion + 1);
        QVERIFY(std::is_sorted(heard.cbegin(), heard.cend()));
        QCOMPARE(heard.last(), 1000);
        for (const QString& t : tables)
            QCOMPARE(withoutAddedColumns(dump(db.path(), t), before[t]), before[t]);

        Connection c(db.path());
        QVERIFY(c.open(nullptr));
        QSqlDatabase handle = c.database();
        QSqlError err;
        QCOMPARE(kept::check(handle, err), QString()); // nothing to mend
        QVERIFY(!err.isValid());
        QCOMPARE(kept::selectionRuns(handle), QStringList{u"Tamu"_s});
        int total = 0;
        const auto found = blocks::find(handle, u"aga 1"_s, 200, &total);
        QCOMPARE(total, 6); // 1 and 10 to 14
        QCOMPARE(found.size(), 6);
        QCOMPARE(checkDatabase(db.path()), QString());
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

    // A file of the version before the lost notice numbers: its notices kept, their table there
    // and empty; from then on a series goes on after a number a restore took out of the file.
    void versionBeforeTheLostNoticesIsBroughtUpToDate()
    {
        TestDb db(u"rahsia"_s, {}, kLostNoticesFromVersion - 1);
        db.addAccount(u"Pasar"_s, u"Ali"_s);
        const auto notice = [](qint64 bilangan) {
            notis::Notice n;
            n.tahun = 2026;
            n.bilangan = bilangan;
            n.account = 1;
            n.nama = u"Ali"_s;
            n.jumlah = u"100.00"_s;
            n.tarikhBayar = QDate(2026, 3, 11);
            return QList<notis::Notice>{n};
        };
        QString error;
        {
            Connection c(db.path());
            QVERIFY(c.open(nullptr));
            auto first = notice(1);
            QVERIFY2(notis::recordAll(c, first, &error), qPrintable(error));
            QCOMPARE(notis::highest(c.database(), notis::Jenis::Peringatan, 2026), 1);
        }
        QVERIFY2(upgrade(db.path(), &error), qPrintable(error));
        QCOMPARE(versionAt(db.path()), latestVersion());
        QCOMPARE(db.column(u"notis"_s, u"bilangan"_s), QStringList{u"1"_s});
        QCOMPARE(db.count(u"notis_hilang"_s), 0);
        QVERIFY(tablesOfVersion(latestVersion()).contains(u"notis_hilang"_s));
        QCOMPARE(checkDatabase(db.path()), QString());
        db.exec(u"INSERT INTO notis_hilang VALUES ('NP', 2026, 2, '2026-02-26T09:00:00+08:00', "
                "'bil air-20260226-100000.db', '2026-02-27T09:00:00+08:00')"_s);
        Connection c(db.path());
        QVERIFY(c.open(nullptr));
        QCOMPARE(checkTriggers(c.database()), QString());
        QCOMPARE(notis::highest(c.database(), notis::Jenis::Peringatan, 2026), 2);
        QCOMPARE(notis::highest(c.database(), notis::Jenis::Pemotongan, 2026), 0);
        auto again = notice(2);
        QVERIFY(!notis::recordAll(c, again, &error));
        QVERIFY2(error.contains(u"NP/2026/000003"_s), qPrintable(error));
        auto next = notice(3);
        QVERIFY2(notis::recordAll(c, next, &error), qPrintable(error));
        QCOMPARE(db.column(u"notis"_s, u"bilangan"_s), (QStringList{u"1"_s, u"3"_s}));
    }
};

QTEST_MAIN(TestVersions)
#include "test_versions.moc"
