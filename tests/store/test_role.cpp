// The rights the README gives the counters' role on a server: enough for every store, and no
// UPDATE, DELETE or TRUNCATE of what is only ever added to.
#include "store/engine/server.h"
#include "store/operations/accounts.h"
#include "store/operations/notis.h"
#include "store/operations/settings.h"
#include "store/schema/connection.h"
#include "store/steps/steps.h"
#include "store/steps/transfer.h"
#include "support/pg_server.h"

#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace kelumbar::store;

class TestRole : public QObject
{
    Q_OBJECT

    PgServer* m_server = nullptr;
    QString m_name, m_location;

private Q_SLOTS:
    // The README shows the very SQL this test runs.
    void theReadmeShowsTheSql()
    {
        QFile role(QStringLiteral(KELUMBAR_ROLE_SQL)), readme(QStringLiteral(KELUMBAR_README));
        QVERIFY(role.open(QIODevice::ReadOnly) && readme.open(QIODevice::ReadOnly));
        const QByteArray sql = role.readAll().trimmed();
        QVERIFY(sql.contains("REVOKE UPDATE, DELETE, TRUNCATE"));
        QVERIFY(readme.readAll().contains("```sql\n" + sql + "\n```"));
    }

    // The SQL exactly as the README shows it, run once on a database made by its owner.
    void initTestCase()
    {
        KELUMBAR_SERVER_OR_SKIP(m_server);
        QFile f(QStringLiteral(KELUMBAR_ROLE_SQL));
        QVERIFY2(f.open(QIODevice::ReadOnly), KELUMBAR_ROLE_SQL);
        const QString sql = QString::fromUtf8(f.readAll());
        // The file holds no password: one is given afterwards, as the file says.
        QVERIFY(!sql.contains(u"PASSWORD"_s));
        const QString name = m_name = m_server->newDatabase(true);
        QVERIFY(!name.isEmpty());
        QVERIFY(m_server->sql(
            name, u"INSERT INTO bil_air (\"Nama\", \"Gerai\", \"No\", \"Jumlah_perlu_bayar\") "
                  "VALUES ('Ali', 'A', '1', '10.00')"_s));
        QString error;
        QVERIFY2(m_server->sql(name, sql, &error), qPrintable(error));
        QVERIFY2(
            m_server->sql(name, u"ALTER ROLE kelumbar_kaunter PASSWORD 'kaunter-ujian'"_s, &error),
            qPrintable(error));
        Server s = m_server->server(name, u"Kaunter 2"_s, u"kelumbar_kaunter"_s);
        s.password = u"kaunter-ujian"_s;
        m_location = locationOf(s);
    }

    // A counter of its own (its selection's schema made at its first connection) stores a
    // payment with its receipt, a setting, and its selection.
    void theStoresSucceed()
    {
        Connection c(m_location);
        QString error;
        QVERIFY2(c.open(&error), qPrintable(error));
        Accounts accounts(c);
        const auto shown = accounts.read(1, &error);
        QVERIFY2(shown, qPrintable(error));
        const Stored paid = accounts.payment(*shown, u"4.00"_s, u"01/12/2026"_s);
        QVERIFY2(paid.ok(), qPrintable(paid.error));
        QVERIFY(paid.receipt);
        QCOMPARE(paid.account.value(u"Jumlah_perlu_bayar"), u"6.00"_s);
        QVERIFY2(c.write(
                     [](QSqlDatabase& db, QSqlError& err) {
                         return settings::setValue(db, u"uji"_s, u"1"_s, u"0"_s, err);
                     },
                     &error),
                 qPrintable(error));
        QSqlQuery q(c.database());
        QVERIFY2(
            q.exec(
                u"INSERT INTO bil_air_aktif (\"Nama\", \"Gerai\", \"No\") VALUES ('Ali', 'A', '1')"_s),
            qPrintable(q.lastError().text()));
        QVERIFY2(q.exec(u"DELETE FROM bil_air_aktif"_s), qPrintable(q.lastError().text()));
    }

    // "Salin Ke Fail" with the counter's rights, which read the keys' sequences only through
    // the server's functions: the file goes on after the highest key the server ever gave, not
    // after the highest left, so that a deleted account's key is not given again.
    void aCopyToAFileGoesOnAfterTheServersKeys()
    {
        Connection c(m_location);
        QString error;
        QVERIFY2(c.open(&error), qPrintable(error));
        const auto made = [](Connection& at) {
            Accounts accounts(at);
            Account typed = Account::blank();
            typed.set(u"Gerai", u"B"_s);
            typed.set(u"Nama", u"Baharu"_s);
            const Stored s = accounts.create(typed);
            if (!s.ok())
                qWarning("%s", qPrintable(s.error));
            return s.ok() ? s.account.key : qint64(0);
        };
        const qint64 key = made(c);
        QVERIFY(key > 1);
        {
            Accounts accounts(c);
            const auto shown = accounts.read(key, &error);
            QVERIFY2(shown, qPrintable(error));
            const Stored gone = accounts.remove(*shown);
            QVERIFY2(gone.ok(), qPrintable(gone.error));
        }
        QTemporaryDir dir;
        const QString file = dir.filePath(u"bil air.db"_s);
        QVERIFY2(copyServerToFile(m_location, file, &error), qPrintable(error));
        Connection copy(file);
        QVERIFY2(copy.open(&error), qPrintable(error));
        QCOMPARE(made(copy), key + 1);
    }

    // Refused by the rights themselves, before any trigger sees them.
    void whatIsOnlyAddedToCannotBeChanged_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("update journal") << u"UPDATE sejarah SET catatan = 'x'"_s;
        QTest::newRow("delete journal") << u"DELETE FROM sejarah"_s;
        QTest::newRow("truncate journal") << u"TRUNCATE sejarah"_s;
        QTest::newRow("update receipt") << u"UPDATE resit SET amaun = '0.00'"_s;
        QTest::newRow("delete receipt") << u"DELETE FROM resit"_s;
        QTest::newRow("truncate cancellations") << u"TRUNCATE resit_batal"_s;
        QTest::newRow("delete bank payments") << u"DELETE FROM bayaran_bank"_s;
        QTest::newRow("update notices") << u"UPDATE notis SET pegawai = 'x'"_s;
        QTest::newRow("delete lost numbers") << u"DELETE FROM resit_hilang"_s;
    }
    void whatIsOnlyAddedToCannotBeChanged()
    {
        QFETCH(QString, sql);
        Connection c(m_location);
        QString error;
        QVERIFY2(c.open(&error), qPrintable(error));
        QSqlQuery q(c.database());
        QVERIFY(!q.exec(sql));
        QVERIFY2(q.lastError().databaseText().contains(u"permission denied"_s),
                 qPrintable(q.lastError().databaseText()));
    }

    // A database whose role was given its rights before the notices had a counter of their own:
    // brought up to date by its owner, the counters issue notices as they did before, with no
    // SQL run again by hand.
    void aRoleGivenItsRightsBeforeTheNoticeCountersIssuesNotices()
    {
        const QString owner = locationOf(m_server->server(m_name, u"Kaunter 1"_s));
        QString error;
        {
            Connection c(owner);
            QVERIFY2(c.open(&error), qPrintable(error));
            // Back to the version before, as such a database was.
            QVERIFY2(c.write(
                         [](QSqlDatabase& db, QSqlError& err) {
                             QSqlQuery q(db);
                             for (const QString& sql :
                                  {u"DROP TABLE notis_kiraan"_s,
                                   u"DELETE FROM gerai_jumlah WHERE kaunter <> ''"_s,
                                   u"ALTER TABLE gerai_jumlah DROP CONSTRAINT gerai_jumlah_pkey"_s,
                                   u"ALTER TABLE gerai_jumlah DROP COLUMN kaunter"_s,
                                   u"ALTER TABLE gerai_jumlah ADD PRIMARY KEY (gerai)"_s,
                                   u"UPDATE versi_skema SET versi = %1"_s.arg(
                                       counterTotalsVersion() - 1)})
                                 if (!q.exec(sql)) {
                                     err = q.lastError();
                                     return false;
                                 }
                             return true;
                         },
                         &error, false),
                     qPrintable(error));
        }
        QVERIFY2(upgrade(owner, &error), qPrintable(error));
        Connection c(m_location);
        QVERIFY2(c.open(&error), qPrintable(error));
        QCOMPARE(versionOf(c.database()), latestVersion());
        notis::Notice n;
        n.jenis = notis::Jenis::Peringatan;
        n.tahun = 2026;
        n.bilangan = notis::highest(c.database(), notis::Jenis::Peringatan, 2026) + 1;
        n.account = 1;
        n.umur = {u"10.00"_s, u"0.00"_s, u"0.00"_s, u"0.00"_s, u"0.00"_s};
        n.jumlah = u"10.00"_s;
        n.tarikhBayar = QDate(2026, 12, 31);
        n.pegawai = u"Pegawai"_s;
        QList<notis::Notice> one{n};
        QVERIFY2(notis::recordAll(c, one, &error), qPrintable(error));
        QCOMPARE(notis::highest(c.database(), notis::Jenis::Peringatan, 2026), n.bilangan);
    }
};

QTEST_GUILESS_MAIN(TestRole)
#include "test_role.moc"
