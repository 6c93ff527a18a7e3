// The accounts' kept order: an older file keeps its order, a new account joins its block, an
// account whose block changes moves to the end of its new block, "Susun Semula" puts every
// block in one run; finding an account; a price for a whole block.
#include "store/journal/journal.h"
#include "store/operations/blocks.h"
#include "store/operations/cursor.h"
#include "store/operations/susun.h"
#include "store/reads/order.h"
#include "store/schema/connection.h"
#include "store/steps/database.h"
#include "store/steps/steps.h"
#include "support/testdb.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace kelumbar::store;

namespace {

// Names in the order a cursor walks them.
QStringList walked(const QString& path, const QString& field = u"Nama"_s)
{
    Cursor c(path, bilAir());
    c.open();
    QStringList out;
    for (c.MoveFirst(); c.hasRow(); c.MoveNext())
        out << c.Fields(field);
    return out;
}

QStringList runs(const QString& path)
{
    Connection c(path);
    c.open(nullptr);
    QStringList out;
    walkGeraiRuns(c.database(), u"bil_air"_s, [&](qint64, const QString& g) {
        out << g;
        return true;
    });
    return out;
}

// Blocks A, B, A as a month of use leaves them.
void blocksABA(TestDb& db)
{
    db.addAccount(u"A"_s, u"A1"_s, u"1"_s);
    db.addAccount(u"A"_s, u"A2"_s, u"2"_s);
    db.addAccount(u"B"_s, u"B1"_s, u"1"_s);
    db.addAccount(u"A"_s, u"A3"_s, u"3"_s);
}

bool addAccount(const QString& path, const QString& gerai, const QString& nama,
                QString* shown = nullptr)
{
    Cursor c(path, bilAir());
    if (!c.open() || !c.AddNew())
        return false;
    c.setField(u"Nama"_s, nama);
    c.setField(u"Gerai"_s, gerai);
    if (!c.Update())
        return false;
    if (shown) // the cursor stands on the new account where it now is: the one before it
        *shown = c.MovePrevious() && c.hasRow() ? c.Fields(u"Nama"_s) : QString();
    return true;
}

} // namespace

class TestOrder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A file of an older version keeps exactly the order it has.
    void olderFileKeepsItsOrder()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"bil air.db"_s);
        QString error;
        QVERIFY(createEmptyTables(path, &error));
        {
            Connection c(path);
            QVERIFY(c.open(nullptr));
            QSqlQuery q(c.database());
            QVERIFY(q.exec(u"INSERT INTO password (password) VALUES ('x')"_s));
            QVERIFY(q.exec(
                u"INSERT INTO Harga (kadar_tetap, kiri, atas, jenis_kedudukan, tanda) VALUES ('3',0,0,1,'')"_s));
            for (const auto& [g, n] :
                 {std::pair{u"Tamu"_s, u"T1"_s}, {u"Pasar"_s, u"P1"_s}, {u"Tamu"_s, u"T2"_s}})
                QVERIFY(
                    q.exec(u"INSERT INTO bil_air (Gerai, Nama) VALUES ('%1', '%2')"_s.arg(g, n)));
        }
        QVERIFY(upgrade(path, &error));
        QCOMPARE(walked(path), (QStringList{u"T1"_s, u"P1"_s, u"T2"_s}));
        QCOMPARE(runs(path), (QStringList{u"Tamu"_s, u"Pasar"_s, u"Tamu"_s}));
    }

    // A new account takes its place right after the last account of its block (the block's
    // name in any letter case), or after the last account when its block is new.
    void newAccountJoinsItsBlock_data()
    {
        QTest::addColumn<QString>("gerai");
        QTest::addColumn<QStringList>("order");
        QTest::addColumn<QString>("before");
        QTest::newRow("joins the last run of A")
            << u"a"_s << QStringList{u"A1"_s, u"A2"_s, u"B1"_s, u"A3"_s, u"Baru"_s} << u"A3"_s;
        QTest::newRow("joins B in the middle")
            << u"B"_s << QStringList{u"A1"_s, u"A2"_s, u"B1"_s, u"Baru"_s, u"A3"_s} << u"B1"_s;
        QTest::newRow("a new block goes last")
            << u"C"_s << QStringList{u"A1"_s, u"A2"_s, u"B1"_s, u"A3"_s, u"Baru"_s} << u"A3"_s;
    }
    void newAccountJoinsItsBlock()
    {
        QFETCH(QString, gerai);
        QFETCH(QStringList, order);
        QFETCH(QString, before);
        TestDb db;
        blocksABA(db);
        QString shown;
        QVERIFY(addAccount(db.path(), gerai, u"Baru"_s, &shown));
        QCOMPARE(walked(db.path()), order);
        QCOMPARE(shown, before);
    }

    // The block stays in one run however many accounts join it at the same place: the gaps
    // between places are used up and made again.
    void manyJoinTheSamePlace()
    {
        TestDb db;
        db.addAccount(u"A"_s, u"A1"_s);
        db.addAccount(u"B"_s, u"B1"_s);
        for (int i = 0; i < 45; ++i)
            QVERIFY(addAccount(db.path(), u"A"_s, u"A%1"_s.arg(i + 2)));
        QStringList want{u"A1"_s};
        for (int i = 0; i < 45; ++i)
            want << u"A%1"_s.arg(i + 2);
        want << u"B1"_s;
        QCOMPARE(walked(db.path()), want);
        QCOMPARE(runs(db.path()), (QStringList{u"A"_s, u"B"_s}));
    }

    // "Simpan" that changes an account's block moves it to the end of its new block; any other
    // change leaves it where it is.
    void changedBlockMovesTheAccount()
    {
        TestDb db;
        blocksABA(db);
        Cursor c(db.path(), bilAir());
        QVERIFY(c.open());
        c.setField(u"Nama"_s, u"A1 baru"_s);
        QVERIFY(c.Update());
        QCOMPARE(walked(db.path()).first(), u"A1 baru"_s);
        c.setField(u"Gerai"_s, u"B"_s);
        QVERIFY(c.Update());
        QCOMPARE(walked(db.path()), (QStringList{u"A2"_s, u"B1"_s, u"A1 baru"_s, u"A3"_s}));
        QCOMPARE(c.Fields(u"Nama"_s), u"A1 baru"_s); // the cursor stays on it, where it now is
        QVERIFY(c.MoveNext());
        QCOMPARE(c.Fields(u"Nama"_s), u"A3"_s);
    }

    // A row added by another program, with no place, goes last.
    void rowWithoutAPlaceGoesLast()
    {
        TestDb db;
        blocksABA(db);
        db.exec(u"INSERT INTO bil_air (\"Nama\", \"Gerai\") VALUES ('Luar', 'A')"_s);
        QCOMPARE(walked(db.path()).last(), u"Luar"_s);
    }

    void susunSemulaRule_data()
    {
        QTest::addColumn<QStringList>("rows"); // "Gerai/No" in the order they stand
        QTest::addColumn<QStringList>("sorted");
        QTest::newRow("blocks as they first appear")
            << QStringList{u"T/2"_s, u"P/1"_s, u"T/1"_s, u"M/1"_s, u"P/2"_s}
            << QStringList{u"T/1"_s, u"T/2"_s, u"P/1"_s, u"P/2"_s, u"M/1"_s};
        QTest::newRow("10 after 9") << QStringList{u"P/10"_s, u"P/9"_s, u"P/1"_s}
                                    << QStringList{u"P/1"_s, u"P/9"_s, u"P/10"_s};
        QTest::newRow("numbers first, then text")
            << QStringList{u"P/B"_s, u"P/2"_s, u"P/A"_s, u"P/ 1 "_s}
            << QStringList{u"P/ 1 "_s, u"P/2"_s, u"P/A"_s, u"P/B"_s};
        QTest::newRow("blocks compared exactly") << QStringList{u"p/1"_s, u"P/2"_s, u"p/3"_s}
                                                 << QStringList{u"p/1"_s, u"p/3"_s, u"P/2"_s};
    }
    void susunSemulaRule()
    {
        QFETCH(QStringList, rows);
        QFETCH(QStringList, sorted);
        std::vector<order::Place> places;
        for (int i = 0; i < rows.size(); ++i)
            places.push_back({i, rows[i].section(u'/', 1), rows[i].section(u'/', 0, 0)});
        QStringList out;
        for (qint64 k : order::byBlock(places))
            out << rows[int(k)];
        QCOMPARE(out, sorted);
    }

    // "Susun Semula" on the sample's blocks, Gerai Tamu in two runs: one run each afterwards,
    // stall numbers in order, one journal entry.
    void susunSemula()
    {
        TestDb db;
        for (int i = 1; i <= 5; ++i)
            db.addAccount(u"Gerai Tamu"_s, u"T%1"_s.arg(i), QString::number(i));
        for (int i = 10; i >= 1; --i)
            db.addAccount(u"Medan Selera"_s, u"M%1"_s.arg(i), QString::number(i));
        for (int i = 6; i <= 10; ++i)
            db.addAccount(u"Gerai Tamu"_s, u"T%1"_s.arg(i), QString::number(i));
        Connection conn(db.path());
        QVERIFY(conn.open(nullptr));
        QString error;
        const auto p = order::plan(conn.database(), &error);
        QVERIFY2(p, qPrintable(error));
        QCOMPARE(p->moved, 14); // T1 to T5 and M3 keep their places
        QCOMPARE(p->blocks, 2);
        QVERIFY(order::apply(conn, *p, &error));
        QCOMPARE(runs(db.path()), (QStringList{u"Gerai Tamu"_s, u"Medan Selera"_s}));
        QStringList want;
        for (int i = 1; i <= 10; ++i)
            want << u"T%1"_s.arg(i);
        for (int i = 1; i <= 10; ++i)
            want << u"M%1"_s.arg(i);
        QCOMPARE(walked(db.path()), want);
        QCOMPARE(db.column(u"sejarah"_s, u"jenis"_s), QStringList{u"Susun semula"_s});
        QCOMPARE(order::plan(conn.database(), &error)->moved, 0);
    }

    // The plan shown in the question is made again in the transaction that applies it: an
    // account another window added meanwhile takes its place in its block too.
    void susunSemulaPlansInItsTransaction()
    {
        TestDb db;
        db.addAccount(u"A"_s, u"A1"_s, u"1"_s);
        db.addAccount(u"B"_s, u"B1"_s, u"1"_s);
        db.addAccount(u"A"_s, u"A2"_s, u"2"_s);
        Connection conn(db.path());
        QVERIFY(conn.open(nullptr));
        QString error;
        const auto shown = order::plan(conn.database(), &error);
        QCOMPARE(shown->moved, 2);
        db.addAccount(u"B"_s, u"B2"_s, u"2"_s);
        db.addAccount(u"A"_s, u"A3"_s, u"3"_s);
        order::Plan done;
        QVERIFY(order::apply(conn, *shown, &error, &done));
        QCOMPARE(walked(db.path()), (QStringList{u"A1"_s, u"A2"_s, u"A3"_s, u"B1"_s, u"B2"_s}));
        QCOMPARE(done.moved, 4);
        QCOMPARE(db.column(u"sejarah"_s, u"catatan"_s).last(),
                 u"4 akaun dalam 2 gerai disusun semula mengikut gerai dan nombor gerai."_s);
    }

    void findAnAccount_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("part of a name") << u"aini"_s << QStringList{u"Siti Nur'Aini"_s};
        QTest::newRow("any letter case, blanks around")
            << u"  JOSÉ "_s << QStringList{u"José D'Cruz"_s};
        QTest::newRow("several, in their order")
            << u"bin"_s << QStringList{u"Ali Bin Abu"_s, u"Kamal Bin Ahmad"_s};
        QTest::newRow("a stall number") << u"12"_s << QStringList{u"Kamal Bin Ahmad"_s};
        QTest::newRow("no match") << u"zz"_s << QStringList{};
        QTest::newRow("empty") << u"  "_s << QStringList{};
    }
    void findAnAccount()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, found);
        TestDb db;
        db.addAccount(u"A"_s, u"Ali Bin Abu"_s, u"1"_s);
        db.addAccount(u"B"_s, u"Siti Nur'Aini"_s, u"2"_s);
        db.addAccount(u"B"_s, u"José D'Cruz"_s, u"3"_s);
        db.addAccount(u"A"_s, u"Kamal Bin Ahmad"_s, u"12"_s);
        Connection c(db.path());
        QVERIFY(c.open(nullptr));
        int total = 0;
        QStringList out;
        for (const auto& f : blocks::find(c.database(), typed, 100, &total))
            out << f.nama;
        QCOMPARE(out, found);
        QCOMPARE(total, int(found.size()));
        if (found.size() > 1) {
            QCOMPARE(blocks::find(c.database(), typed, 1, &total).size(), 1);
            QCOMPARE(total, int(found.size()));
        }
    }

    // The trigram index agrees with a walk of every account, after the names changed: texts of
    // three letters and more, a stall number, letters beyond ASCII, a quote; the accounts come in
    // their kept order, which is not the order of their keys.
    void findThroughTheIndexAsAWalkWould()
    {
        TestDb db;
        const QStringList names{u"Ali Bin Abu"_s,     u"Siti Nur'Aini"_s,       u"José D'Cruz"_s,
                                u"Kamal Bin Ahmad"_s, u"ÉTIENNE \"Bin\" Lee"_s, u"Tan Ah Kow"_s,
                                u"Nur Binti Ali"_s};
        for (int i = 0; i < 70; ++i)
            db.addAccount(i % 3 ? u"A"_s : u"B"_s, names[i % names.size()] + u" %1"_s.arg(i),
                          QString::number(100 + i));
        Connection c(db.path());
        QVERIFY(c.open(nullptr));
        QString error;
        const auto p = order::plan(c.database(), &error);
        QVERIFY(p && order::apply(c, *p, &error)); // the kept order is now by block
        db.exec(u"UPDATE bil_air SET \"Nama\" = 'Baru Bin Lama' WHERE turutan = 5"_s);
        db.exec(u"DELETE FROM bil_air WHERE turutan = 6"_s);
        // The reference: every account in the kept order, matched as find() says it matches.
        QSqlQuery q(c.database());
        for (const QString& typed : {u"bin"_s, u"BIN A"_s, u"étienne"_s, u"d'cruz"_s, u"\"bin\""_s,
                                     u"Baru"_s, u"115"_s, u"Lee 4"_s, u"tiada"_s}) {
            QStringList expected;
            q.exec(u"SELECT \"Nama\", \"No\" FROM bil_air ORDER BY susunan, turutan"_s);
            while (q.next())
                if (q.value(1).toString() == typed ||
                    q.value(0).toString().contains(typed, Qt::CaseInsensitive))
                    expected << q.value(0).toString();
            int total = 0;
            bool atLeast = true;
            QStringList got;
            for (const auto& f : blocks::find(c.database(), typed, 10, &total, &error, &atLeast))
                got << f.nama;
            QCOMPARE(got, expected.mid(0, 10));
            QCOMPARE(total, int(expected.size()));
            QVERIFY(!atLeast);
        }
    }

    // Beyond ten thousand matches the count says "more than"; the first matches still come in
    // their kept order. One or two letters walk and stop at the limit.
    void findManyMatches()
    {
        TestDb db;
        Connection c(db.path());
        QVERIFY(c.open(nullptr));
        QVERIFY(c.write(
            [](QSqlDatabase& d, QSqlError& err) {
                QSqlQuery q(d);
                q.prepare(
                    u"INSERT INTO bil_air (\"Nama\", \"No\", \"Gerai\", susunan) VALUES (?, ?, 'A', ?)"_s);
                for (int i = 0; i < blocks::kExactUpTo + 50; ++i) {
                    q.addBindValue(u"Ahmad bin %1"_s.arg(i));
                    q.addBindValue(QString::number(i));
                    q.addBindValue(qint64(blocks::kExactUpTo + 50 - i) *
                                   order::kGap); // the kept order backwards
                    if (!q.exec()) {
                        err = q.lastError();
                        return false;
                    }
                }
                return true;
            },
            nullptr));
        int total = 0;
        bool atLeast = false;
        auto found = blocks::find(c.database(), u"bin"_s, 200, &total, nullptr, &atLeast);
        QCOMPARE(found.size(), 200);
        QCOMPARE(found.first().nama, u"Ahmad bin %1"_s.arg(blocks::kExactUpTo + 49));
        QCOMPARE(total, blocks::kExactUpTo);
        QVERIFY(atLeast);
        found = blocks::find(c.database(), u"Ah"_s, 200, &total, nullptr, &atLeast);
        QCOMPARE(found.size(), 200);
        QVERIFY(atLeast);
        found = blocks::find(c.database(), u"bin 1002"_s, 200, &total, nullptr, &atLeast);
        QCOMPARE(total, 11); // 1002 and 10020 to 10029
        QVERIFY(!atLeast);
    }

    // A price for a whole block: every account of it in one transaction, each with its entry.
    // Kept for the next reading, the current bills and their price stay; worked out again, the
    // bills are those of the new price.
    void priceForABlock_data()
    {
        QTest::addColumn<bool>("recompute");
        QTest::newRow("from the next reading") << false;
        QTest::newRow("the current bills again") << true;
    }
    void priceForABlock()
    {
        QFETCH(bool, recompute);
        TestDb db;
        blocksABA(db);
        db.exec(u"UPDATE bil_air SET harga = '0.57', kegunaan = '34.00', \"Bil_semasa\" = '19.38', "
                "\"Tunggakan\" = '1.00', lain_lain = '0.00', \"Jumlah_perlu_bayar\" = '20.38'"_s);
        Connection c(db.path());
        QVERIFY(c.open(nullptr));
        QCOMPARE(blocks::count(c.database(), u"a"_s), 3);
        QString error;
        QCOMPARE(blocks::setPrice(c, u"a"_s, u"0.60"_s, recompute, &error), 3);
        QCOMPARE(db.column(u"sejarah"_s, u"jenis"_s), QStringList(3, u"Ubah harga"_s));
        const QString other = u"0.57"_s;
        if (recompute) {
            QCOMPARE(db.column(u"bil_air"_s, u"harga"_s),
                     (QStringList{u"0.60"_s, u"0.60"_s, other, u"0.60"_s}));
            QCOMPARE(db.column(u"bil_air"_s, u"Bil_semasa"_s),
                     (QStringList{u"20.40"_s, u"20.40"_s, u"19.38"_s, u"20.40"_s}));
            QCOMPARE(db.column(u"bil_air"_s, u"Jumlah_perlu_bayar"_s),
                     (QStringList{u"21.40"_s, u"21.40"_s, u"20.38"_s, u"21.40"_s}));
            QVERIFY(db.column(u"bil_air"_s, u"harga_baru"_s).join(QString()).isEmpty());
        } else {
            QCOMPARE(db.column(u"bil_air"_s, u"harga"_s), QStringList(4, other));
            QCOMPARE(db.column(u"bil_air"_s, u"Bil_semasa"_s), QStringList(4, u"19.38"_s));
            QCOMPARE(db.column(u"bil_air"_s, u"harga_baru"_s),
                     (QStringList{u"0.60"_s, u"0.60"_s, {}, u"0.60"_s}));
            QCOMPARE(db.column(u"sejarah"_s, u"perubahan"_s).value(0),
                     u"{\"harga_baru\":[null,\"0.60\"]}"_s);
        }
        QVERIFY(journal::verify(c.database()).whole);
    }

    // A failure within the block's transaction leaves no price changed and no entry.
    void priceForABlockIsOneTransaction()
    {
        TestDb db;
        blocksABA(db);
        db.failWhen(u"gagal"_s, u"BEFORE UPDATE OF harga"_s, u"bil_air"_s, u"old.\"Nama\" = 'A3'"_s,
                    u"gagal"_s);
        Connection c(db.path());
        QVERIFY(c.open(nullptr));
        QString error;
        QCOMPARE(blocks::setPrice(c, u"A"_s, u"0.60"_s, true, &error), -1);
        QVERIFY(!error.isEmpty());
        QCOMPARE(db.column(u"bil_air"_s, u"harga"_s), QStringList(4, u"0"_s));
        QCOMPARE(db.count(u"sejarah"_s), 0);
    }
};

QTEST_MAIN(TestOrder)
#include "test_order.moc"
