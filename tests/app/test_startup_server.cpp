// The start on a PostgreSQL server: kelumbar.conf read, the password asked for, the first-start
// choice of a server database without the program's tables, the counter shown as connected.
#include "app/startup.h"
#include "store/engine/server.h"
#include "store/journal/journal.h"
#include "store/operations/accounts.h"
#include "store/operations/password.h"
#include "store/schema/connection.h"
#include "store/steps/database.h"
#include "store/steps/steps.h"
#include "support/pg_server.h"
#include "support/scripted_dialogs.h"
#include "support/testdb.h"

#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace kelumbar;

namespace {

QString fixture(const QString& name)
{
    // The result starts with a slash when KELUMBAR_FIXTURES is not set, and the import then finds
    // no file.
    return qEnvironmentVariable("KELUMBAR_FIXTURES") + u'/' + name;
}

// The position is the number given to pick(): 0 creates, 1 imports, 2 copies, 3 cancels. "Batal"
// is 3 here but 2 in the start on a file, which has no copy button.
const QStringList kFourButtons{u"Cipta Baharu"_s, u"Import Access"_s, u"Salin Dari Fail"_s,
                               u"Batal"_s};

// A query's first value on the server as its superuser sees it; invalid on failure.
QVariant valueOn(const PgServer& server, const QString& database, const QString& sql)
{
    QVariant out;
    {
        // The inner block destroys the query and the handle before removeDatabase is called, as Qt
        // requires. The name must be freed because every call uses the same one.
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QPSQL"_s, u"uji-nilai"_s);
        QString error;
        if (store::openServer(db, server.server(database), &error)) {
            QSqlQuery q(db);
            if (q.exec(sql) && q.next())
                out = q.value(0);
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(u"uji-nilai"_s);
    return out;
}

} // namespace

// m_server starts as null, so KELUMBAR_SERVER_OR_SKIP(m_server) stands ahead of the first use of
// it in a test. confChoosesTheStart and anUnreachableServerIsToldWithLibpqsReason do without it
// and need no running server.
class TestStartupServer : public QObject
{
    Q_OBJECT

    PgServer* m_server = nullptr;

private Q_SLOTS:
    // Without the file, or with jenis=sqlite, the start is the file's; a file that cannot serve
    // is told and ends the start.
    void confChoosesTheStart_data()
    {
        QTest::addColumn<QByteArray>("conf"); // empty: no file
        QTest::addColumn<bool>("ready");
        QTest::addColumn<bool>("server");
        QTest::addColumn<QString>("told"); // a part of the notice, empty when none
        QTest::newRow("no file") << QByteArray() << true << false << QString();
        QTest::newRow("sqlite") << QByteArray("[pangkalan_data]\njenis=sqlite\n") << true << false
                                << QString();
        QTest::newRow("server")
            << QByteArray("[pangkalan_data]\njenis=postgresql\nhos=/tmp\nnama=k\npengguna=u\n")
            << true << true << QString();
        // This is the row above without its "pengguna" line, so the notice has to name that
        // missing key.
        QTest::newRow("no user") << QByteArray(
                                        "[pangkalan_data]\njenis=postgresql\nhos=/tmp\nnama=k\n")
                                 << false << false << u"kunci \"pengguna\" tiada"_s;
        QTest::newRow("other engine") << QByteArray("[pangkalan_data]\njenis=mysql\n") << false
                                      << false << u"\"jenis\" (\"mysql\")"_s;
    }
    void confChoosesTheStart()
    {
        QFETCH(QByteArray, conf);
        QFETCH(bool, ready);
        QFETCH(bool, server);
        QFETCH(QString, told);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"kelumbar.conf"_s);
        // For the row "no file" nothing is written, and path names a file that does not exist.
        if (!conf.isEmpty()) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // f closes at the end of this block, so the text is on disk when chooseDatabase reads
            // it.
            f.write(conf);
        }
        ScriptedDialogs d;
        std::optional<store::Server> chosen;
        QCOMPARE(app::chooseDatabase(d, &chosen, path),
                 ready ? app::Start::Ready : app::Start::Failed);
        // Ready alone does not tell the two starts apart: an empty chosen means the database file,
        // a filled one the server. On Failed it must stay empty.
        QCOMPARE(chosen.has_value(), server);
        if (told.isEmpty()) {
            QCOMPARE(d.shown.size(), 0);
            return;
        }
        QCOMPARE(d.shown.size(), 1);
        QCOMPARE(d.shown[0].kind, ScriptedDialogs::Kind::Notice);
        QVERIFY2(d.shown[0].text.contains(told), qPrintable(d.shown[0].text));
        // The notice must give the path of the configuration file too, so that the operator knows
        // which file to correct.
        QVERIFY2(d.shown[0].text.contains(path), qPrintable(d.shown[0].text));
    }

    // A server that is not there: libpq's reason, and the start ends.
    void anUnreachableServerIsToldWithLibpqsReason()
    {
        QTemporaryDir dir;
        store::Server s;
        // libpq takes a host that begins with a slash as the folder of a Unix socket. The
        // temporary folder is empty, so the connection fails at once and without any network.
        s.host = dir.path();
        s.name = u"kelumbar"_s;
        s.user = u"kaunter"_s;
        s.counter = u"K1"_s;
        ScriptedDialogs d;
        QString location;
        QCOMPARE(app::prepareServer(s, d, &location), app::Start::Failed);
        QCOMPARE(d.shown.size(), 1);
        QCOMPARE(d.shown[0].kind, ScriptedDialogs::Kind::Notice);
        QCOMPARE(d.shown[0].icon, ui::Icon::Critical);
        const QString text = d.shown[0].text;
        QVERIFY2(text.contains(dir.path()), qPrintable(text));
        // The wording of libpq's message differs between its releases, so any one of the three
        // phrases will do.
        QVERIFY2(text.contains(u"No such file or directory"_s) ||
                     text.contains(u"could not connect"_s) ||
                     text.contains(u"connection to server"_s),
                 qPrintable(text));
    }

    // A role that must give a password: asked in a masked box, again after a wrong one, and kept
    // for the windows' connections.
    void thePasswordIsAskedAgainAfterAWrongOne()
    {
        KELUMBAR_SERVER_OR_SKIP(m_server);
        const QString name = m_server->newDatabase(false);
        // The new database is handed to the role that logs in with a password, because that role
        // must create the tables in it and the owner may do so.
        QVERIFY(m_server->sql(
            u"postgres"_s, u"ALTER DATABASE %1 OWNER TO %2"_s.arg(name, PgServer::passwordUser())));
        store::Server s = m_server->server(name, u"K1"_s, PgServer::passwordUser());
        // With the password left in, the start would connect without asking, and the boxes under
        // test would not appear.
        s.password.clear();
        ScriptedDialogs d;
        // Two kinds of password are in this script. "salah" and the one after it are for the
        // server role; the equal pair after pick(0) is the program's own first password, stored in
        // the new tables.
        d.type(u"salah"_s).type(PgServer::password()).pick(0).type(u"Rahsia1"_s).type(u"Rahsia1"_s);
        QString location;
        QCOMPARE(app::prepareServer(s, d, &location), app::Start::Ready);
        QCOMPARE(d.pending(), 0);
        QCOMPARE(d.shown[0].kind, ScriptedDialogs::Kind::Input);
        QVERIFY(d.shown[0].secret);
        QVERIFY2(d.shown[0].text.contains(PgServer::passwordUser()), qPrintable(d.shown[0].text));
        QCOMPARE(d.shown[1].kind, ScriptedDialogs::Kind::Input);
        QVERIFY(d.shown[1].secret);
        QVERIFY2(d.shown[1].text.contains(u"tidak diterima"_s), qPrintable(d.shown[1].text));
        QCOMPARE(d.shown[2].buttons, kFourButtons);
        // The password lives in this process only: never in the location the windows are given.
        QVERIFY(!location.contains(PgServer::password()));
        // The location text does not hold the password, yet serverAt gives it back for that
        // location, so it is kept beside the text within the process. The connection opened next
        // relies on this, as it is given the location alone.
        QCOMPARE(store::serverAt(location)->password, PgServer::password());
        store::Connection c(location);
        QString error;
        QVERIFY2(c.open(&error), qPrintable(error));
        QVERIFY2(store::checkDatabase(location).isEmpty(),
                 qPrintable(store::checkDatabase(location)));
    }

    // The role is not made owner of the database here, because the start ends at the password box
    // before any table could be created.
    void cancellingThePasswordEndsTheStart()
    {
        KELUMBAR_SERVER_OR_SKIP(m_server);
        const QString name = m_server->newDatabase(false);
        store::Server s = m_server->server(name, u"K1"_s, PgServer::passwordUser());
        s.password.clear();
        ScriptedDialogs d;
        d.cancel();
        QString location;
        QCOMPARE(app::prepareServer(s, d, &location), app::Start::Cancelled);
        QCOMPARE(d.shown.size(), 1);
        // An empty location goes with this early end: no connection was made, so there is nothing
        // for a window to open.
        QVERIFY(location.isEmpty());
    }

    // "Cipta Baharu" on an empty server database: the schema at the latest version, the first
    // password stored hashed.
    void anEmptyDatabaseGetsTheFourButtonChoice()
    {
        KELUMBAR_SERVER_OR_SKIP(m_server);
        const QString name = m_server->newDatabase(false);
        ScriptedDialogs d;
        // No server password is scripted, so this role gets in without a question and the choice
        // is the first dialog.
        d.pick(0).type(u"Rahsia1"_s).type(u"Rahsia1"_s);
        QString location;
        QCOMPARE(app::prepareServer(m_server->server(name), d, &location), app::Start::Ready);
        QCOMPARE(d.shown[0].kind, ScriptedDialogs::Kind::Choice);
        QCOMPARE(d.shown[0].buttons, kFourButtons);
        QVERIFY2(d.shown[0].text.contains(name), qPrintable(d.shown[0].text));
        QCOMPARE(d.pending(), 0);
        QVERIFY2(store::checkDatabase(location).isEmpty(),
                 qPrintable(store::checkDatabase(location)));
        QCOMPARE(store::versionAt(location), store::latestVersion());
        // The stored value is read on a separate connection, so it is what the server holds; it
        // must be a hash and still accept the password typed above.
        const QString stored =
            valueOn(*m_server, name, u"SELECT password FROM password"_s).toString();
        QVERIFY(store::isHashed(stored));
        QVERIFY(store::checkPassword(u"Rahsia1"_s, stored));
    }

    // "Batal", at the choice or at the first password: the database keeps no table.
    void cancelLeavesTheDatabaseWithoutTables_data()
    {
        QTest::addColumn<int>("step");
        QTest::newRow("at the choice") << 0;
        QTest::newRow("at the first password") << 1;
        QTest::newRow("no file chosen, then Batal") << 2;
    }
    void cancelLeavesTheDatabaseWithoutTables()
    {
        QFETCH(int, step);
        KELUMBAR_SERVER_OR_SKIP(m_server);
        const QString name = m_server->newDatabase(false);
        ScriptedDialogs d;
        // Step 0 is "Batal" at once. Step 1 creates and closes the first password box. Step 2
        // picks the copy and gives an empty file name, as from a closed file box, which leads back
        // to the choice and needs the final pick(3).
        if (step == 0)
            d.pick(3);
        else if (step == 1)
            d.pick(0).cancel();
        else
            d.pick(2).file(QString()).pick(3);
        QString location;
        QCOMPARE(app::prepareServer(m_server->server(name), d, &location), app::Start::Cancelled);
        QCOMPARE(d.pending(), 0);
        QString error;
        // The optional keeps two answers apart: false says that the server was asked and has no
        // tables, while an empty one would be a failed question and must not pass as "no tables".
        // The location is usable although the start was cancelled.
        QCOMPARE(store::serverHasTables(location, &error), std::optional<bool>(false));
    }

    // "Salin Dari Fail": a chosen bil air.db copied onto the server, then its password logs in.
    void copyFromAFile()
    {
        KELUMBAR_SERVER_OR_SKIP(m_server);
        // "lama" is the password stored in this file, and it is looked for again on the server at
        // the end.
        TestDb file(u"lama"_s);
        QVERIFY(file.ok());
        file.addAccount(u"A"_s, u"Ali"_s);
        file.addAccount(u"B"_s, u"Abu"_s);
        const QString name = m_server->newDatabase(false);
        ScriptedDialogs d;
        d.pick(2).file(file.path());
        QString location;
        QCOMPARE(app::prepareServer(m_server->server(name), d, &location), app::Start::Ready);
        // Choice, file box and closing notice; no password is asked for, since the file's own
        // comes along with the copy.
        QCOMPARE(d.shown.size(), 3);
        QCOMPARE(d.shown[1].kind, ScriptedDialogs::Kind::OpenFile);
        QCOMPARE(d.shown[1].text, u"Pangkalan data Kelumbar (*.db)"_s);
        QCOMPARE(d.shown[2].kind, ScriptedDialogs::Kind::Notice);
        QCOMPARE(d.shown[2].icon, ui::Icon::Information);
        QCOMPARE(valueOn(*m_server, name, u"SELECT COUNT(*) FROM bil_air"_s).toInt(), 2);
        // The text arrives just as the file holds it. The copy does not hash it on the way, so the
        // operator's old password goes on working.
        QCOMPARE(valueOn(*m_server, name, u"SELECT password FROM password"_s).toString(),
                 u"lama"_s);
        QVERIFY2(store::checkDatabase(location).isEmpty(),
                 qPrintable(store::checkDatabase(location)));
    }

    // A file that cannot be copied is named, and the choice comes again.
    void aRefusedCopyAsksAgain()
    {
        KELUMBAR_SERVER_OR_SKIP(m_server);
        QTemporaryDir dir;
        const QString bad = dir.filePath(u"rosak.db"_s);
        QFile f(bad);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // 4096 bytes of x have the size of a database page but lack the header SQLite looks for,
        // so the file is refused for its content and not for being empty or missing.
        f.write(QByteArray(4096, 'x'));
        f.close();
        const QString name = m_server->newDatabase(false);
        ScriptedDialogs d;
        // The last pick answers the second choice, which comes after the notice about the refused
        // file.
        d.pick(2).file(bad).pick(3);
        QString location;
        QCOMPARE(app::prepareServer(m_server->server(name), d, &location), app::Start::Cancelled);
        QCOMPARE(d.shown.size(), 4);
        QCOMPARE(d.shown[2].kind, ScriptedDialogs::Kind::Notice);
        QCOMPARE(d.shown[2].icon, ui::Icon::Critical);
        QVERIFY2(d.shown[2].text.contains(bad), qPrintable(d.shown[2].text));
        QCOMPARE(d.shown[3].buttons, kFourButtons);
        QString error;
        // A refused copy must leave no table behind, or the next start would take the database for
        // an existing one and not offer the choice.
        QCOMPARE(store::serverHasTables(location, &error), std::optional<bool>(false));
    }

    // "Import Access": the old file imported, then copied onto the server whole.
    void importTheAccessFileOntoTheServer()
    {
        KELUMBAR_SERVER_OR_SKIP(m_server);
        const QString name = m_server->newDatabase(false);
        ScriptedDialogs d;
        d.pick(1).file(fixture(u"bil-air-sample.mdb"_s));
        QString location;
        QCOMPARE(app::prepareServer(m_server->server(name), d, &location), app::Start::Ready);
        QCOMPARE(d.shown.size(), 3);
        QCOMPARE(d.shown[2].icon, ui::Icon::Information);
        QCOMPARE(valueOn(*m_server, name, u"SELECT COUNT(*) FROM bil_air"_s).toInt(), 40);
        // One opening balance for each of the 40 imported accounts shows that the history came
        // over along with the accounts.
        QCOMPARE(
            valueOn(*m_server, name, u"SELECT COUNT(*) FROM sejarah WHERE jenis = 'Baki awal'"_s)
                .toInt(),
            40);
        store::Connection c(location);
        QVERIFY(c.open(nullptr));
        // The journal is verified on the server itself, so the copy must have kept its entries in
        // a form that still checks out as whole.
        QVERIFY(store::journal::verify(c.database()).whole);
    }

    // An existing database is checked and opens with no question.
    void anExistingDatabaseStartsWithoutAQuestion()
    {
        KELUMBAR_SERVER_OR_SKIP(m_server);
        const QString name = m_server->newDatabase(true);
        ScriptedDialogs d;
        QString location;
        QCOMPARE(app::prepareServer(m_server->server(name), d, &location), app::Start::Ready);
        QCOMPARE(d.shown.size(), 0);
        // A database the program cannot use is told, and the start ends.
        QVERIFY(m_server->sql(name, u"DROP TABLE \"Harga\""_s));
        // The same ScriptedDialogs serves both starts, so the single dialog counted next belongs
        // to this one; the first start added none.
        QCOMPARE(app::prepareServer(m_server->server(name), d, &location), app::Start::Failed);
        QCOMPARE(d.shown.size(), 1);
        QVERIFY2(d.shown[0].text.contains(u"Harga"_s), qPrintable(d.shown[0].text));
    }

    // While the program runs its counter holds the shared lock a restore must have alone.
    void theCounterIsShownConnectedWhileItRuns()
    {
        KELUMBAR_SERVER_OR_SKIP(m_server);
        const QString name = m_server->newDatabase(true);
        const QString location = store::locationOf(m_server->server(name));
        // The probe tries for the lock alone and gives it back in the same statement, so it leaves
        // nothing held. It yields true when nobody holds the lock, and false while any counter
        // holds its share. hashtext turns the name into the number that advisory locks are keyed
        // by.
        const QString alone = u"SELECT pg_try_advisory_lock(hashtext('kelumbar')) AND "
                              "pg_advisory_unlock(hashtext('kelumbar'))"_s;
        QCOMPARE(valueOn(*m_server, name, alone).toBool(), true);
        {
            // Two holders stand for two counters. Shared locks do not shut each other out, but
            // either one is enough to keep the exclusive lock from being taken.
            store::CounterPresence first(location), second(location);
            QString error;
            QVERIFY2(first.hold(&error), qPrintable(error));
            QVERIFY2(second.hold(&error), qPrintable(error)); // many counters at once
            QCOMPARE(valueOn(*m_server, name, alone).toBool(), false);
            // Each holder shows up as one row of its own, hence 2. The session that asks holds no
            // such lock and does not add to the count.
            QCOMPARE(
                valueOn(
                    *m_server, name,
                    u"SELECT COUNT(*) FROM pg_locks WHERE locktype = 'advisory' AND mode = 'ShareLock'"_s)
                    .toInt(),
                2);
        }
        // Both holders have gone out of scope, and the probe succeeds again, so their end gives
        // the locks back and a restore is no longer kept waiting.
        QCOMPARE(valueOn(*m_server, name, alone).toBool(), true);
    }
};

QTEST_MAIN(TestStartupServer)
#include "test_startup_server.moc"
