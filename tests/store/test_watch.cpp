// The server announces every committed store of an account, and a counter's watch hands on the
// changes the other connections made: at their commit only, passing over its window's own, one
// "every account" for a transaction of many, held while the window is busy, and again after
// its connection was dropped.
#include "store/engine/server.h"
#include "store/journal/journal.h"
#include "store/operations/accounts.h"
#include "store/schema/connection.h"
#include "store/schema/watch.h"
#include "store/steps/steps.h"
#include "support/pg_server.h"
#include "support/testdb.h"

#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace kelumbar::store;

namespace {

// An account owing `total`, added straight into the table (no journal entry, so unannounced).
qint64 addAccount(Connection& c, const QString& nama, const QString& gerai = u"A"_s)
{
    QSqlQuery q(c.database());
    q.prepare(u"INSERT INTO bil_air (\"Nama\", \"Gerai\", \"No\", \"Jumlah_perlu_bayar\", "
              "\"Bil_semasa\", \"Tunggakan\", \"lain_lain\") VALUES (?, ?, '1', '50.00', '50.00', "
              "'0.00', '0.00') RETURNING turutan"_s);
    q.addBindValue(nama);
    q.addBindValue(gerai);
    if (!q.exec() || !q.next())
        qWarning("addAccount: %s", qPrintable(q.lastError().text()));
    return q.value(0).toLongLong();
}

Stored pay(Connection& c, qint64 key, const QString& amount = u"10.00"_s)
{
    Accounts accounts(c);
    return accounts.payment(*accounts.read(key), amount, u"01/12/2026"_s);
}

// `n` journal entries of accounts 1..n in one transaction (a price for a whole block); false
// rolls them back when `commit` is false.
bool entries(Connection& c, int n, bool commit = true)
{
    return c.write(
        [&](QSqlDatabase& db, QSqlError& err) {
            journal::Writer out(db);
            for (int i = 1; i <= n; ++i) {
                journal::Draft d;
                d.kind = journal::Kind::UbahHarga;
                d.account = i;
                if (!out.append(d, err))
                    return false;
            }
            if (!commit)
                err = refusal(u"Dibatalkan."_s);
            return commit;
        },
        nullptr);
}

Changes last(const QSignalSpy& spy)
{
    return spy.last().at(0).value<Changes>();
}

} // namespace

class TestWatch : public QObject
{
    Q_OBJECT

    PgServer* m_server = nullptr;
    QString m_database;

    QString at(const QString& counter) const
    {
        return locationOf(m_server->server(m_database, counter));
    }
    // The server process of the watch's own connection: the one that listens.
    qint64 listener() const
    {
        Connection c(at(u"Kaunter 9"_s));
        if (!c.open(nullptr))
            return 0;
        QSqlQuery q(c.database());
        return q.exec(u"SELECT pid FROM pg_stat_activity WHERE datname = current_database() AND "
                      "query LIKE 'LISTEN%'"_s) &&
                       q.next()
                   ? q.value(0).toLongLong()
                   : 0;
    }

private Q_SLOTS:
    void parsesItsAnnouncements_data()
    {
        QTest::addColumn<QString>("payload");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<qint64>("account");
        QTest::addColumn<bool>("everything");
        QTest::addColumn<QString>("counter");
        QTest::newRow("an account")
            << u"42|977|Bayaran|Kaunter 2"_s << true << qint64(42) << false << u"Kaunter 2"_s;
        QTest::newRow("a counter with a bar")
            << u"7|977|Padam|Kaunter|B"_s << true << qint64(7) << false << u"Kaunter|B"_s;
        QTest::newRow("every account")
            << u"*|977|Ubah harga|K"_s << true << qint64(0) << true << u"K"_s;
        QTest::newRow("no counter (the file's entries)")
            << u"3|977|Bayaran|"_s << true << qint64(3) << false << QString();
        QTest::newRow("not a key")
            << u"x|977|Bayaran|K"_s << false << qint64(0) << false << QString();
        QTest::newRow("too short") << u"3|977"_s << false << qint64(0) << false << QString();
    }
    void parsesItsAnnouncements()
    {
        QFETCH(QString, payload);
        QFETCH(bool, ok);
        Announcement a;
        QCOMPARE(parseAnnouncement(payload, &a), ok);
        if (!ok)
            return;
        QTEST(a.account, "account");
        QTEST(a.everything, "everything");
        QTEST(a.counter, "counter");
        QCOMPARE(a.process, 977);
    }

    // On the file nothing listens: its one counter's windows read again at each activation.
    void nothingOnTheFile()
    {
        if (TestDb::onServer())
            QSKIP("Only the file.");
        TestDb db;
        Connection c(db.path());
        QVERIFY(c.open(nullptr));
        Watch w(db.path(), &c);
        QVERIFY(!w.isWatching());
    }

    // Each test after these two has a database of its own on the test program's server.
    void init()
    {
        static const QList<QByteArray> withoutServer{"parsesItsAnnouncements", "nothingOnTheFile"};
        if (withoutServer.contains(QTest::currentTestFunction()))
            return;
        KELUMBAR_SERVER_OR_SKIP(m_server);
        m_database = m_server->newDatabase(true);
        QVERIFY(!m_database.isEmpty());
    }

    void cleanup()
    {
        if (m_server && !m_database.isEmpty())
            m_server->dropDatabase(m_database);
        m_database.clear();
    }

    // The trigger that announces is one of the program's own: a server without it is told.
    void theAnnouncingTriggerIsChecked()
    {
        Connection c(at(u"Kaunter 1"_s));
        QVERIFY(c.open(nullptr));
        QVERIFY(versionOf(c.database()) >= announceVersion());
        QCOMPARE(checkTriggers(c.database()), QString());
        QVERIFY(m_server->sql(m_database, u"DROP TRIGGER sejarah_umum ON sejarah"_s));
        QCOMPARE(checkTriggers(c.database()),
                 u"Pencetus sejarah_umum yang melindungi fail ini tiada."_s);
    }

    // Another counter's payment, new account and deletion each reach the watch with the
    // account's key and the counter; the payment changes no list of blocks, the others may.
    void anotherCountersStoresAreHeard()
    {
        Connection one(at(u"Kaunter 1"_s)), two(at(u"Kaunter 2"_s));
        QVERIFY(one.open(nullptr) && two.open(nullptr));
        const qint64 x = addAccount(one, u"Ali"_s);
        Watch w(at(u"Kaunter 1"_s), &one);
        QVERIFY(w.isWatching());
        QSignalSpy spy(&w, &Watch::changed);

        QVERIFY(pay(two, x).ok());
        QTRY_COMPARE(spy.size(), 1);
        QCOMPARE(last(spy).accounts, QSet<qint64>{x});
        QVERIFY(!last(spy).everything);
        QVERIFY(!last(spy).blocks);
        QCOMPARE(last(spy).counters, QStringList{u"Kaunter 2"_s});
        QVERIFY(last(spy).touches(x) && !last(spy).touches(x + 1));

        Accounts accounts(two);
        Account fresh = Account::blank();
        fresh.set(u"Nama", u"Baru"_s);
        fresh.set(u"Gerai", u"TAMU"_s);
        const Stored made = accounts.create(fresh);
        QVERIFY2(made.ok(), qPrintable(made.error));
        QTRY_COMPARE(spy.size(), 2);
        QCOMPARE(last(spy).accounts, QSet<qint64>{made.account.key});
        QVERIFY(last(spy).blocks);

        const Stored gone = accounts.remove(*accounts.read(x));
        QVERIFY2(gone.ok(), qPrintable(gone.error));
        QTRY_COMPARE(spy.size(), 3);
        QCOMPARE(last(spy).accounts, QSet<qint64>{x});
        QVERIFY(last(spy).blocks);
    }

    // A store rolled back is never announced; the next committed one is, alone.
    void onlyCommittedStoresAreHeard()
    {
        Connection one(at(u"Kaunter 1"_s)), two(at(u"Kaunter 2"_s));
        QVERIFY(one.open(nullptr) && two.open(nullptr));
        const qint64 x = addAccount(one, u"Ali"_s);
        Watch w(at(u"Kaunter 1"_s), &one);
        QSignalSpy spy(&w, &Watch::changed);
        QVERIFY(!entries(two, 3, false));
        QVERIFY(pay(two, x).ok());
        QTRY_COMPARE(spy.size(), 1);
        QTest::qWait(50);
        QCOMPARE(spy.size(), 1);
        QCOMPARE(last(spy).accounts, QSet<qint64>{x});
    }

    // The window's own stores are shown by it already: passed over. Another connection of the
    // same counter (another window) is heard.
    void ownStoresArePassedOver()
    {
        Connection one(at(u"Kaunter 1"_s)), sameCounter(at(u"Kaunter 1"_s));
        QVERIFY(one.open(nullptr) && sameCounter.open(nullptr));
        const qint64 x = addAccount(one, u"Ali"_s), y = addAccount(one, u"Abu"_s);
        Watch w(at(u"Kaunter 1"_s), &one);
        QSignalSpy spy(&w, &Watch::changed);
        QVERIFY(pay(one, x).ok());
        QVERIFY(pay(sameCounter, y).ok());
        QTRY_COMPARE(spy.size(), 1);
        QTest::qWait(50);
        QCOMPARE(spy.size(), 1);
        QCOMPARE(last(spy).accounts, QSet<qint64>{y});
        QCOMPARE(last(spy).counters, QStringList{u"Kaunter 1"_s});
    }

    // A transaction of many entries: the first ones named, then one announcement for every
    // account; a few entries are each named, handed on together.
    void manyEntriesSayEveryAccount_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<bool>("everything");
        QTest::newRow("a few") << 3 << false;
        QTest::newRow("as many as are named") << kAnnouncedPerTransaction << false;
        QTest::newRow("one more") << kAnnouncedPerTransaction + 1 << true;
        QTest::newRow("many more") << 3 * kAnnouncedPerTransaction << true;
    }
    void manyEntriesSayEveryAccount()
    {
        QFETCH(int, n);
        QFETCH(bool, everything);
        Connection one(at(u"Kaunter 1"_s)), two(at(u"Kaunter 2"_s));
        QVERIFY(one.open(nullptr) && two.open(nullptr));
        Watch w(at(u"Kaunter 1"_s), &one);
        QSignalSpy spy(&w, &Watch::changed);
        QVERIFY(entries(two, n));
        QTRY_COMPARE(spy.size(), 1);
        QCOMPARE(last(spy).everything, everything);
        QCOMPARE(last(spy).accounts.size(), std::min(n, kAnnouncedPerTransaction));
        QVERIFY(last(spy).touches(n));
        QCOMPARE(last(spy).blocks, everything); // a price changes no block, every account may
        QTest::qWait(50);
        QCOMPARE(spy.size(), 1);
    }

    // While the window says it is busy, the changes wait, and come together after.
    void heldChangesWait()
    {
        Connection one(at(u"Kaunter 1"_s)), two(at(u"Kaunter 2"_s));
        QVERIFY(one.open(nullptr) && two.open(nullptr));
        const qint64 x = addAccount(one, u"Ali"_s), y = addAccount(one, u"Abu"_s);
        Watch w(at(u"Kaunter 1"_s), &one);
        w.setCheckInterval(20);
        bool busy = true;
        w.holdWhile([&] { return busy; });
        QSignalSpy spy(&w, &Watch::changed);
        QVERIFY(pay(two, x).ok());
        QVERIFY(pay(two, y).ok());
        QTest::qWait(200);
        QCOMPARE(spy.size(), 0);
        busy = false;
        QTRY_COMPARE(spy.size(), 1);
        QCOMPARE(last(spy).accounts, (QSet<qint64>{x, y}));
    }

    // The watch's connection dropped by the server (its process ended, or the server restarted):
    // it listens again, says every account may have changed meanwhile, and hears what follows.
    void listensAgainAfterADrop_data()
    {
        QTest::addColumn<bool>("restart");
        QTest::newRow("its process ended") << false;
        QTest::newRow("the server restarted") << true;
    }
    void listensAgainAfterADrop()
    {
        QFETCH(bool, restart);
        Connection one(at(u"Kaunter 1"_s)), two(at(u"Kaunter 2"_s));
        QVERIFY(one.open(nullptr) && two.open(nullptr));
        const qint64 x = addAccount(one, u"Ali"_s);
        Watch w(at(u"Kaunter 1"_s), &one);
        w.setCheckInterval(20);
        QSignalSpy spy(&w, &Watch::changed);
        const qint64 before = listener();
        QVERIFY(before != 0);
        if (restart) {
            QVERIFY(m_server->stop());
            QString why;
            QVERIFY2(m_server->start(&why), qPrintable(why));
        } else {
            QVERIFY(m_server->sql(m_database, u"SELECT pg_terminate_backend(%1)"_s.arg(before)));
        }
        // How soon depends on when the end of the connection reaches the client: on a loaded
        // machine it can take seconds.
        QTRY_COMPARE_WITH_TIMEOUT(spy.size(), 1, 20000);
        QVERIFY(last(spy).everything);
        QVERIFY(w.isWatching());
        const qint64 after = listener();
        QVERIFY(after != 0 && after != before);
        if (restart) // the stores' own connections went too
            QVERIFY(one.open(nullptr) && two.open(nullptr));
        QVERIFY(pay(two, x).ok());
        QTRY_COMPARE(spy.size(), 2);
        QCOMPARE(last(spy).accounts, QSet<qint64>{x});
        QVERIFY(!last(spy).everything);
    }
};

QTEST_GUILESS_MAIN(TestWatch)
#include "test_watch.moc"
