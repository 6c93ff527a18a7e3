// A row that is not there for an account the store knows: a failure told, never "no account".
#include "store/operations/accounts.h"
#include "store/operations/cursor.h"
#include "store/schema/connection.h"
#include "store/schema/schema.h"
#include "support/testdb.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace kelumbar;
using namespace kelumbar::store;

namespace {

qint64 keyOf(const TestDb& db, const QString& no)
{
    const QStringList nos = db.column(u"bil_air"_s, u"No"_s);
    const QStringList keys = db.column(u"bil_air"_s, u"turutan"_s);
    return keys.value(nos.indexOf(no)).toLongLong();
}

QString missing(qint64 key)
{
    return u"Akaun %1 tidak dapat dibaca: fail pangkalan data mungkin rosak."_s.arg(key);
}

// Runs `sql` on a raw connection of the test's own: a tool outside the program, which keeps
// nothing of what the program keeps.
void outside(const QString& path, const QString& sql)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"luar"_s);
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY2(q.exec(sql), qPrintable(q.lastError().text()));
        db.close();
    }
    QSqlDatabase::removeDatabase(u"luar"_s);
}

QList<qint64> pagesOf(const QString& path, const QString& name)
{
    QList<qint64> out;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"halaman"_s);
        db.setDatabaseName(path);
        db.open();
        QSqlQuery q(db);
        q.exec(u"SELECT pageno FROM dbstat WHERE name = '%1'"_s.arg(name));
        while (q.next())
            out << q.value(0).toLongLong();
        db.close();
    }
    QSqlDatabase::removeDatabase(u"halaman"_s);
    return out;
}

} // namespace

class TestMissingRow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readOfAKnownAccountWithoutItsRowFails()
    {
        TestDb db;
        db.addAccount(u"PASAR"_s, u"Ali"_s, u"1"_s);
        db.addAccount(u"PASAR"_s, u"Abu"_s, u"2"_s);
        db.addAccount(u"PASAR"_s, u"Siti"_s, u"3"_s);
        const qint64 paid = keyOf(db, u"1"_s), removed = keyOf(db, u"2"_s);
        Connection conn(db.path());
        QVERIFY(conn.open(nullptr));
        Accounts accounts(conn);
        const auto a = accounts.read(paid);
        QVERIFY(a);
        QVERIFY(accounts.payment(*a, u"5.00"_s, u"04/01/2027"_s).ok());
        const auto shown = accounts.read(paid);
        QVERIFY(shown);
        const auto b = accounts.read(removed);
        QVERIFY(b && accounts.remove(*b).ok());

        // The row of the account paid goes behind the store's back: its journal knows it.
        db.exec(u"DELETE FROM bil_air WHERE turutan = %1"_s.arg(paid));
        QString why;
        QVERIFY(!accounts.read(paid, &why));
        QCOMPARE(why, missing(paid));
        // A store on it fails with that reason: it is not taken for an account deleted meanwhile.
        const Stored s = accounts.payment(*shown, u"1.00"_s, u"04/01/2027"_s);
        QCOMPARE(s.status, Stored::Status::Failed);
        QCOMPARE(s.error, missing(paid));

        // An account deleted through the store, and a key never given, are no account.
        why = u"-"_s;
        QVERIFY(!accounts.read(removed, &why));
        QCOMPARE(why, QString());
        why = u"-"_s;
        QVERIFY(!accounts.read(paid + 1000, &why));
        QCOMPARE(why, QString());
        conn.close();
    }

    void readOfAnAccountARunStartsAtFails()
    {
        if (TestDb::onServer())
            QSKIP("a raw SQLite connection changes the file behind the store's back");
        TestDb db;
        db.addAccount(u"PASAR"_s, u"Ali"_s, u"1"_s);
        db.addAccount(u"KEDAI"_s, u"Abu"_s, u"2"_s); // a run of its own, no journal entry
        const qint64 key = keyOf(db, u"2"_s);
        outside(db.path(), u"DELETE FROM bil_air WHERE turutan = %1"_s.arg(key));
        Connection conn(db.path());
        QVERIFY(conn.open(nullptr));
        Accounts accounts(conn);
        QString why;
        QVERIFY(!accounts.read(key, &why));
        QCOMPARE(why, missing(key));
        conn.close();
    }

    void cursorReachingAnAccountWithoutItsRowFails()
    {
        if (TestDb::onServer())
            QSKIP("the pages of a SQLite file are written back behind the store's back");
        TestDb db;
        for (int i = 1; i <= 5; ++i)
            db.addAccount(u"PASAR"_s, u"Pemilik %1"_s.arg(i), QString::number(i));
        const qint64 key = keyOf(db, u"3"_s);
        // The row leaves the table while the index of the kept order still holds it, as a
        // damaged page leaves it: the index's pages are put back as they were before.
        const QList<qint64> pages = pagesOf(db.path(), u"bil_air_susun"_s);
        QVERIFY(!pages.isEmpty());
        QMap<qint64, QByteArray> before;
        {
            QFile f(db.path());
            QVERIFY(f.open(QIODevice::ReadOnly));
            for (qint64 p : pages) {
                f.seek((p - 1) * 4096);
                before[p] = f.read(4096);
            }
        }
        outside(db.path(), u"DELETE FROM bil_air WHERE turutan = %1"_s.arg(key));
        QVERIFY(!QFile::exists(db.path() + u"-wal"_s));
        {
            QFile f(db.path());
            QVERIFY(f.open(QIODevice::ReadWrite));
            for (auto it = before.cbegin(); it != before.cend(); ++it) {
                f.seek((it.key() - 1) * 4096);
                f.write(it.value());
            }
        }
        Cursor c(db.path(), bilAir());
        QVERIFY(c.open());
        QVERIFY(c.MoveFirst() && c.MoveNext());
        QCOMPARE(c.Fields(u"No"), u"2"_s);
        QVERIFY(!c.MoveNext());
        QCOMPARE(c.lastError(), missing(key));
    }
};

QTEST_MAIN(TestMissingRow)
#include "test_missing_row.moc"
