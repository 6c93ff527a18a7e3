// The database on a PostgreSQL server: kelumbar.conf, the connection with libpq's reasons, the
// schema made and checked on the server, the role with just the rights it needs.
#include "store/engine/dialect.h"
#include "store/engine/server.h"
#include "store/journal/journal.h"
#include "store/operations/accounts.h"
#include "store/schema/connection.h"
#include "store/steps/database.h"
#include "store/steps/steps.h"
#include "support/pg_server.h"
#include "support/testdb.h"

#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace kelumbar::store;

namespace {

// Checks how the program picks between the SQLite file and a PostgreSQL server, and then how it
// works with that server. Text put into a temporary kelumbar.conf goes through readConf, and the
// Choice it gives is checked for its server and its error. A Server becomes a location string
// through locationOf, and the connection, the creation of the schema and its checks all start from
// that string. Tests that need a running server pass m_server through KELUMBAR_SERVER_OR_SKIP
// first and then ask it for a new database; the configuration and unreachable-host tests run
// without one.
QString writeConf(const QTemporaryDir& dir, const QByteArray& text)
{
    const QString path = dir.filePath(u"kelumbar.conf"_s);
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(text);
    // The QFile closes as the function returns, which flushes the text, so readConf finds the
    // whole of it.
    return path;
}

} // namespace

// m_server starts as null, so a test must hand it to KELUMBAR_SERVER_OR_SKIP before its first
// newDatabase.
class TestServer : public QObject
{
    Q_OBJECT

    PgServer* m_server = nullptr;

private Q_SLOTS:
    // A row with no server and no error stands for the SQLite file. Every row with an error
    // expects no server as well, so a faulty group never yields a half-filled one.
    void confChoosesTheDatabase_data()
    {
        QTest::addColumn<QByteArray>("conf");
        QTest::addColumn<bool>("server");
        QTest::addColumn<QString>("error"); // a part of the message, empty when none
        QTest::newRow("no group") << QByteArray("[lain]\nx=1\n") << false << QString();
        QTest::newRow("sqlite") << QByteArray("[pangkalan_data]\njenis=sqlite\n") << false
                                << QString();
        QTest::newRow("server")
            << QByteArray("[pangkalan_data]\njenis=postgresql\nhos=db.majlis.local\nport=5433\n"
                          "nama=kelumbar\npengguna=kaunter\nsslmode=require\nkaunter=Kaunter 2\n")
            << true << QString();
        // Once the group is there, jenis must be too; only a file without the group may leave the
        // choice open.
        QTest::newRow("no jenis") << QByteArray("[pangkalan_data]\nhos=x\n") << false
                                  << u"kunci \"jenis\" tiada"_s;
        QTest::newRow("other jenis") << QByteArray("[pangkalan_data]\njenis=mysql\n") << false
                                     << u"\"jenis\" (\"mysql\") tidak boleh digunakan"_s;
        // This row and the next two each leave out one required key and keep the others, so the
        // message has to name exactly the missing one.
        QTest::newRow("no host") << QByteArray(
                                        "[pangkalan_data]\njenis=postgresql\nnama=k\npengguna=u\n")
                                 << false << u"kunci \"hos\" tiada"_s;
        QTest::newRow("no database")
            << QByteArray("[pangkalan_data]\njenis=postgresql\nhos=h\npengguna=u\n") << false
            << u"kunci \"nama\" tiada"_s;
        QTest::newRow("no user") << QByteArray(
                                        "[pangkalan_data]\njenis=postgresql\nhos=h\nnama=k\n")
                                 << false << u"kunci \"pengguna\" tiada"_s;
        QTest::newRow("port not a number")
            << QByteArray(
                   "[pangkalan_data]\njenis=postgresql\nhos=h\nnama=k\npengguna=u\nport=lima\n")
            << false << u"\"port\" (\"lima\") tidak boleh digunakan"_s;
        // 70000 reads as a number but lies above 65535, the highest TCP port, so the message gives
        // the range, unlike "lima", which is no number at all.
        QTest::newRow("port too high")
            << QByteArray(
                   "[pangkalan_data]\njenis=postgresql\nhos=h\nnama=k\npengguna=u\nport=70000\n")
            << false << u"antara 1 dan 65535"_s;
        // "always" is not a mode libpq knows; it is refused while the file is read, before any
        // connection is tried.
        QTest::newRow("unknown sslmode") << QByteArray("[pangkalan_data]\njenis=postgresql\nhos="
                                                       "h\nnama=k\npengguna=u\nsslmode=always\n")
                                         << false << u"\"sslmode\" (\"always\")"_s;
    }
    void confChoosesTheDatabase()
    {
        QFETCH(QByteArray, conf);
        QFETCH(bool, server);
        QFETCH(QString, error);
        QTemporaryDir dir;
        const Choice c = readConf(writeConf(dir, conf));
        QCOMPARE(c.server.has_value(), server);
        // Every string contains the empty one, so contains() would let an unwanted message pass; a
        // row without an error needs the isEmpty check.
        if (error.isEmpty())
            QVERIFY2(c.error.isEmpty(), qPrintable(c.error));
        else
            QVERIFY2(c.error.contains(error), qPrintable(c.error));
        // These values belong to the one row that expects a server; another such row would need
        // the same values or columns of its own.
        if (server) {
            QCOMPARE(c.server->host, u"db.majlis.local"_s);
            QCOMPARE(c.server->port, 5433);
            QCOMPARE(c.server->name, u"kelumbar"_s);
            QCOMPARE(c.server->user, u"kaunter"_s);
            QCOMPARE(c.server->sslmode, u"require"_s);
            QCOMPARE(c.server->counter, u"Kaunter 2"_s);
        }
    }

    // A missing kelumbar.conf gives the same answer as one without the group: no server and no
    // message.
    void noConfIsTheFile()
    {
        QTemporaryDir dir;
        const Choice c = readConf(dir.filePath(u"tiada.conf"_s));
        QVERIFY(!c.server);
        QVERIFY(c.error.isEmpty());
    }

    // The counter is the host name unless the file names one; the password never in the location.
    void locationKeepsThePasswordApart()
    {
        QTemporaryDir dir;
        // A host that starts with a slash is, for libpq, the directory of a Unix socket. Port and
        // kaunter are left out so that their defaults show below.
        const Choice c =
            readConf(writeConf(dir, "[pangkalan_data]\njenis=postgresql\nhos=/run/postgresql\n"
                                    "nama=kelumbar\npengguna=u\n"));
        QVERIFY(c.server);
        QCOMPARE(c.server->counter, QSysInfo::machineHostName());
        Server s = *c.server;
        // The password is set on the Server, not in the file. The location must not show it, yet
        // serverAt has to give it back from that location.
        s.password = u"rahsia besar"_s;
        const QString location = locationOf(s);
        QVERIFY(isServer(location));
        QVERIFY(!location.contains(u"rahsia"_s));
        const auto back = serverAt(location);
        QVERIFY(back);
        QCOMPARE(back->host, u"/run/postgresql"_s);
        QCOMPARE(back->password, u"rahsia besar"_s);
        // No port was written, so PostgreSQL's usual 5432 is filled in and survives the way
        // through the location.
        QCOMPARE(back->port, 5432);
        QVERIFY(!isServer(u"/home/kerani/bil air.db"_s));
    }

    // A server that is not there: libpq's own reason in the message.
    void unreachableServerIsNamedWithLibpqsReason()
    {
        QTemporaryDir dir;
        Server s;
        // An empty directory as the host makes libpq look for a socket that is not there, so the
        // failure needs no network.
        s.host = dir.path();
        s.name = u"kelumbar"_s;
        s.user = u"kaunter"_s;
        s.counter = u"K1"_s;
        Connection c(locationOf(s));
        QString error;
        QVERIFY(!c.open(&error));
        QVERIFY2(error.contains(u"tidak dapat digunakan"_s), qPrintable(error));
        // libpq words this failure differently from one release to another, so any of the three
        // texts will do.
        QVERIFY2(error.contains(u"No such file or directory"_s) ||
                     error.contains(u"could not connect"_s) ||
                     error.contains(u"connection to server"_s),
                 qPrintable(error));
        QVERIFY2(error.contains(dir.path()), qPrintable(error));
    }

    // Three tries on one connection name: no password, a wrong one, the right one. The first two
    // must report that a password is needed, so that the caller can ask for it and try again.
    void aRoleWithAPasswordAsksForIt()
    {
        KELUMBAR_SERVER_OR_SKIP(m_server);
        const QString name = m_server->newDatabase(false);
        Server s = m_server->server(name, u"K1"_s, PgServer::passwordUser());
        s.password.clear();
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QPSQL"_s, u"asks"_s);
        QString error;
        bool needs = false;
        QVERIFY(!openServer(db, s, &error, &needs));
        QVERIFY2(needs, qPrintable(error));
        s.password = u"salah"_s;
        QVERIFY(!openServer(db, s, &error, &needs));
        QVERIFY2(needs, qPrintable(error));
        QVERIFY2(error.contains(u"password authentication failed"_s), qPrintable(error));
        s.password = PgServer::password();
        QVERIFY2(openServer(db, s, &error, &needs), qPrintable(error));
        db.close();
        // The handle has to let go of the connection before removeDatabase, or Qt warns that it is
        // still in use.
        db = {};
        QSqlDatabase::removeDatabase(u"asks"_s);
    }

    // A database without the program's tables is made whole at the latest version, and checked.
    void theSchemaIsMadeOnTheServer()
    {
        KELUMBAR_SERVER_OR_SKIP(m_server);
        const QString name = m_server->newDatabase(false);
        const QString location = locationOf(m_server->server(name));
        QString error;
        // Compared with a filled optional, so only a definite "no tables" passes; an empty result
        // fails.
        QCOMPARE(serverHasTables(location, &error), std::optional<bool>(false));
        QVERIFY2(createDatabase(location, u"x"_s, &error), qPrintable(error));
        QCOMPARE(serverHasTables(location, &error), std::optional<bool>(true));
        QVERIFY2(checkDatabase(location).isEmpty(), qPrintable(checkDatabase(location)));
        Connection c(location);
        QVERIFY(c.open(&error));
        QCOMPARE(versionOf(c.database()), latestVersion());
        QVERIFY2(checkTriggers(c.database()).isEmpty(), qPrintable(checkTriggers(c.database())));
        // Made once: a second creation changes nothing.
        QVERIFY(!createDatabase(location, u"y"_s, &error));
        QVERIFY2(error.contains(u"sudah mempunyai jadual"_s), qPrintable(error));
        QSqlQuery q(c.database());
        QVERIFY(q.exec(u"SELECT password FROM password"_s) && q.next());
        // Still the x of the first creation, not the y of the refused one.
        QCOMPARE(q.value(0).toString(), u"x"_s);
    }

    // The journal, the receipts and their cancellations refuse UPDATE, DELETE and TRUNCATE, even
    // to a role allowed to run them.
    void appendOnlyTablesRefuseTruncateToo_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("why");
        QTest::newRow("update journal")
            << u"UPDATE sejarah SET catatan = 'x'"_s << u"Sejarah tidak boleh diubah."_s;
        QTest::newRow("delete journal")
            << u"DELETE FROM sejarah"_s << u"Sejarah tidak boleh dipadam."_s;
        // In PostgreSQL a TRUNCATE does not fire DELETE triggers, so the journal needs a trigger
        // for it alone.
        QTest::newRow("truncate journal")
            << u"TRUNCATE sejarah"_s << u"Sejarah tidak boleh dipadam."_s;
        QTest::newRow("update receipt")
            << u"UPDATE resit SET amaun = '0.00'"_s << u"Resit tidak boleh diubah."_s;
        // PostgreSQL refuses a plain TRUNCATE of a table that a foreign key points to, with a
        // message of its own; CASCADE gets past that, to the refusal tested here.
        QTest::newRow("truncate receipts")
            << u"TRUNCATE resit CASCADE"_s << u"Resit tidak boleh dipadam."_s;
        // The test cancels no receipt, so the refusal must come even when there is no row to lose.
        QTest::newRow("truncate cancellations")
            << u"TRUNCATE resit_batal"_s << u"Pembatalan resit tidak boleh dipadam."_s;
        QTest::newRow("truncate bank")
            << u"TRUNCATE bayaran_bank"_s << u"Bayaran bank yang direkod tidak boleh dipadam."_s;
    }
    void appendOnlyTablesRefuseTruncateToo()
    {
        QFETCH(QString, sql);
        QFETCH(QString, why);
        KELUMBAR_SERVER_OR_SKIP(m_server);
        const QString name = m_server->newDatabase(true);
        const QString location = locationOf(m_server->server(name));
        Connection c(location);
        QVERIFY(c.open(nullptr));
        Accounts accounts(c);
        {
            QSqlQuery q(c.database());
            // PostgreSQL folds unquoted names to lower case, so the columns with capitals are
            // quoted.
            QVERIFY(q.exec(u"INSERT INTO bil_air (\"Nama\", \"Gerai\", \"No\", "
                           u"\"Jumlah_perlu_bayar\") VALUES ('Ali', "
                           "'A', '1', '10.00') RETURNING turutan"_s) &&
                    q.next());
        }
        const auto shown = accounts.read(1);
        QVERIFY(shown);
        // The payment writes one journal entry and one receipt. Without them an UPDATE or DELETE
        // would touch no row, and a trigger that fires by row would stay silent.
        const Stored paid = accounts.payment(*shown, u"4.00"_s, u"01/12/2026"_s);
        QVERIFY2(paid.ok(), qPrintable(paid.error));
        QSqlQuery q(c.database());
        QVERIFY(!q.exec(sql));
        // Compared in full: storeFailure must give the trigger's sentence alone, without what the
        // server or the driver puts round it.
        QCOMPARE(storeFailure(q.lastError()), why);
        QSqlQuery n(c.database());
        QVERIFY(n.exec(u"SELECT (SELECT COUNT(*) FROM sejarah), (SELECT COUNT(*) FROM resit)"_s) &&
                n.next());
        // One entry and one receipt from the single payment, both still there after the refused
        // statement.
        QCOMPARE(n.value(0).toInt(), 1);
        QCOMPARE(n.value(1).toInt(), 1);
    }
};

// No test here needs a window, so a QCoreApplication is enough and no display is required.
QTEST_GUILESS_MAIN(TestServer)
#include "test_server.moc"
