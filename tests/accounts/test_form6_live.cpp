// Several counters on one server: while the clerk browses, the account screen shows at once what
// another counter stored on the account shown, and the block of a new account in its go-to list;
// an open entry is left as typed, and its store is then refused naming the change.
#include "screen.h"
#include "store/engine/server.h"
#include "store/operations/accounts.h"
#include "store/schema/watch.h"
#include "support/pg_server.h"

#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::StringLiterals;
using Kind = ScriptedDialogs::Kind;
using kelumbar::ui::Icon;
namespace store = kelumbar::store;

namespace {

qint64 addAccount(store::Connection& c, const QMap<QString, QString>& fields)
{
    QStringList names, marks;
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        names << u"\"%1\""_s.arg(it.key());
        marks << u"?"_s;
    }
    QSqlQuery q(c.database());
    q.prepare(u"INSERT INTO bil_air (%1) VALUES (%2) RETURNING turutan"_s.arg(names.join(u','),
                                                                              marks.join(u',')));
    for (const QString& v : fields)
        q.addBindValue(v);
    if (!q.exec() || !q.next())
        qWarning("addAccount: %s", qPrintable(q.lastError().text()));
    return q.value(0).toLongLong();
}

} // namespace

class TestForm6Live : public QObject
{
    Q_OBJECT

    PgServer* m_server = nullptr;
    QString m_database;
    std::unique_ptr<store::Connection> m_two; // the other counter
    std::unique_ptr<Screen> m_s;
    qint64 m_x = 0, m_y = 0;

    QString at(const QString& counter) const
    {
        return store::locationOf(m_server->server(m_database, counter));
    }
    store::Stored payElsewhere(qint64 key, const QString& amount)
    {
        store::Accounts accounts(*m_two);
        return accounts.payment(*accounts.read(key), amount, u"22/12/2026"_s);
    }
    // The server process of the screen's watch: the connection that listens.
    qint64 listener() const
    {
        QSqlQuery q(m_two->database());
        return q.exec(u"SELECT pid FROM pg_stat_activity WHERE datname = current_database() AND "
                      "query LIKE 'LISTEN%'"_s) &&
                       q.next()
                   ? q.value(0).toLongLong()
                   : 0;
    }
    store::Watch* watch() const { return m_s->w->findChild<store::Watch*>(); }

private Q_SLOTS:
    // The screen of "Kaunter 1" shows Ali (X); Abu (Y) follows him.
    void init()
    {
        KELUMBAR_SERVER_OR_SKIP(m_server);
        m_database = m_server->newDatabase(true);
        QVERIFY(!m_database.isEmpty());
        m_two = std::make_unique<store::Connection>(at(u"Kaunter 2"_s));
        QVERIFY(m_two->open(nullptr));
        m_x = addAccount(*m_two,
                         account(u"Ali"_s, u"Pasar"_s, {{u"Jumlah_perlu_bayar"_s, u"100.00"_s}}));
        m_y = addAccount(*m_two,
                         account(u"Abu"_s, u"Pasar"_s, {{u"Jumlah_perlu_bayar"_s, u"80.00"_s}}));
        m_s = std::make_unique<Screen>();
        m_s->dbPath = at(u"Kaunter 1"_s);
        QVERIFY(m_s->open());
        QCOMPARE(m_s->t(1), u"Ali"_s);
        QVERIFY(watch() && watch()->isWatching());
        watch()->setCheckInterval(20);
    }

    void cleanup()
    {
        m_s.reset();
        m_two.reset();
        if (m_server && !m_database.isEmpty())
            m_server->dropDatabase(m_database);
        m_database.clear();
    }

    // Browsing: another counter's payment on the account shown is shown at once; one on
    // another account leaves the screen on its account and figures.
    void browsingShowsAnotherCountersStore()
    {
        QSignalSpy heard(watch(), &store::Watch::changed);
        QVERIFY(payElsewhere(m_x, u"40.00"_s).ok());
        QTRY_COMPARE(m_s->t(17), u"60.00"_s);
        QCOMPARE(m_s->t(4), u"40.00"_s); // the last payment's amount
        QCOMPARE(m_s->t(1), u"Ali"_s);
        const QStringList shown = m_s->texts();
        const int before = heard.size();
        QVERIFY(payElsewhere(m_y, u"30.00"_s).ok());
        QTRY_COMPARE(heard.size(), before + 1);
        QCOMPARE(m_s->texts(), shown);
        QVERIFY(m_s->d.shown.isEmpty());
        // The screen's own payment then goes against the stored total.
        m_s->d.yes().yes().no();
        m_s->click(u"Command2"_s);
        m_s->type(18, u"10"_s);
        m_s->click(u"Command2"_s);
        QCOMPARE(m_s->t(17), u"50.00"_s);
    }

    // An entry open: nothing typed is touched by the other counter's payment; "Ok" is then
    // refused as stale, naming the change and what was typed, and the stored figures are shown.
    void anOpenEntryIsLeftAsTyped()
    {
        QSignalSpy heard(watch(), &store::Watch::changed);
        m_s->d.yes().yes();
        m_s->click(u"Command2"_s);
        m_s->type(18, u"30"_s);
        const QStringList typed = m_s->texts();
        QVERIFY(payElsewhere(m_x, u"40.00"_s).ok());
        QTest::qWait(150); // heard, and held while the entry is open
        QCOMPARE(heard.size(), 0);
        QCOMPARE(m_s->texts(), typed);
        QCOMPARE(m_s->t(18), u"30"_s);
        QCOMPARE(m_s->t(17), u"100.00"_s);
        m_s->click(u"Command2"_s);
        const QString said = m_s->d.last().text;
        QCOMPARE(m_s->d.last().kind, Kind::Notice);
        QCOMPARE(m_s->d.last().icon, Icon::Exclamation);
        QVERIFY2(said.startsWith(store::staleElsewhereText()), qPrintable(said));
        QVERIFY2(said.contains(u"Bayaran di kaunter Kaunter 2"_s), qPrintable(said));
        QVERIFY2(said.endsWith(u"Yang ditaip tidak disimpan: Jumlah Dibayar \"30\""_s),
                 qPrintable(said));
        QCOMPARE(m_s->t(17), u"60.00"_s);
        QCOMPARE(m_s->button(u"Command2"_s)->text(), u"Bayaran"_s);
        // The change held is handed on once the entry is closed: read again, the same figures.
        QTRY_COMPARE(heard.size(), 1);
        QCOMPARE(m_s->t(17), u"60.00"_s);
    }

    // The account shown deleted at the other counter: the screen moves as an activation does;
    // a new account of a new block there puts the block in the go-to list.
    void deletionsAndNewBlocksAreFollowed()
    {
        store::Accounts accounts(*m_two);
        QVERIFY(accounts.remove(*accounts.read(m_x)).ok());
        QTRY_COMPARE(m_s->t(1), u"Abu"_s);
        QVERIFY(!m_s->items().contains(u"TAMU"_s));
        store::Account fresh = store::Account::blank();
        fresh.set(u"Nama", u"Chong"_s);
        fresh.set(u"Gerai", u"TAMU"_s);
        QVERIFY(accounts.create(fresh).ok());
        QTRY_VERIFY(m_s->items().contains(u"TAMU"_s));
        QCOMPARE(m_s->t(1), u"Abu"_s);
    }

    // The screen's watch dropped by the server: it listens again, and the next payment of the
    // other counter is shown.
    void followsAgainAfterADrop()
    {
        const qint64 before = listener();
        QVERIFY(before != 0);
        QVERIFY(m_server->sql(m_database, u"SELECT pg_terminate_backend(%1)"_s.arg(before)));
        // Listening again on a connection of its own before the other counter pays: only a new
        // announcement can show the payment.
        // How soon depends on when the server's end of the connection reaches the client: on a
        // loaded machine it can take seconds.
        QTRY_VERIFY_WITH_TIMEOUT(listener() != 0 && listener() != before, 20000);
        QVERIFY(payElsewhere(m_x, u"25.00"_s).ok());
        QTRY_COMPARE(m_s->t(17), u"75.00"_s);
        QVERIFY(watch()->isWatching());
    }
};

QTEST_MAIN(TestForm6Live)
#include "test_form6_live.moc"
