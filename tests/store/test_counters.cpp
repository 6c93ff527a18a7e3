// Several counters on one PostgreSQL server, each with a connection of its own (and, where it
// matters, a process of its own): nothing one stores is lost or applied twice by another.
#include "printing/recording_surface.h"
#include "receipts/collection.h"
#include "receipts/kutipan.h"
#include "store/engine/server.h"
#include "store/figures/money.h"
#include "store/journal/journal.h"
#include "store/operations/accounts.h"
#include "store/operations/notis.h"
#include "store/reads/kept.h"
#include "store/schema/connection.h"
#include "store/steps/steps.h"
#include "store/steps/transfer.h"
#include "support/pg_server.h"
#include "support/scripted_dialogs.h"
#include "support/testdb.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QtTest>
#include <atomic>
#include <barrier>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;
using namespace kelumbar::store;

namespace {

// Environment variable that turns this program into the paying child; main() looks at it before
// running any test. Its value is the location of the database to pay into.
constexpr auto kChildLocation = "KELUMBAR_COUNTER_CHILD";

// An account owing `total`, added straight into the table; its key.
qint64 addAccount(Connection& c, const QString& nama, const QString& total)
{
    // This goes around Accounts, so it leaves no journal entry and no receipt. The tests can
    // therefore expect their counts to equal the number of payments alone.
    QSqlQuery q(c.database());
    q.prepare(
        u"INSERT INTO bil_air (\"Nama\", \"Gerai\", \"No\", \"Jumlah_perlu_bayar\", "
        u"\"Bil_semasa\", "
        "\"Tunggakan\", \"lain_lain\") VALUES (?, 'A', '1', ?, ?, '0.00', '0.00') RETURNING turutan"_s);
    // The total is bound twice, as the amount to pay and as the current bill, with arrears and
    // other charges at 0.00. RETURNING hands back the new key from the same statement.
    q.addBindValue(nama);
    q.addBindValue(total);
    q.addBindValue(total);
    if (!q.exec() || !q.next())
        qWarning("addAccount: %s", qPrintable(q.lastError().text()));
    return q.value(0).toLongLong();
}

// Turns a stored amount into whole sen, so "30.00" gives 3000 and sums are compared without
// rounding. Text that can't be read gives -1, which matches no total expected here.
qint64 sen(const QString& text)
{
    const auto read = kelumbar::money::stored(text);
    return read ? read->count() : -1;
}

// Gives the first column of the first row. A failed query gives -1, so it can't pass for a count
// of zero.
qint64 count(Connection& c, const QString& sql)
{
    QSqlQuery q(c.database());
    return q.exec(sql) && q.next() ? q.value(0).toLongLong() : -1;
}

// The child process: pays 1.00 on the account again and again until it is killed.
int payForever(const QString& location, qint64 key)
{
    Connection c(location);
    QString error;
    if (!c.open(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        // Leaving before "sedia" is printed lets the parent's wait for output fail and not hang.
        return 2;
    }
    Accounts accounts(c);
    std::printf("sedia\n");
    // Output to a pipe is held in a buffer, so without the flush the parent would wait for a line
    // that is not sent.
    std::fflush(stdout);
    for (;;) {
        // The account is read again before each payment, because every stored payment makes the
        // earlier reading stale.
        const auto shown = accounts.read(key);
        if (!shown)
            return 3;
        // The result is not looked at: a refused payment is simply followed by a fresh reading and
        // another try.
        accounts.payment(*shown, u"1.00"_s, u"01/12/2026"_s);
    }
}

// The entries a store wrote, by its id.
qint64 entriesOfStore(Connection& c, const QString& id)
{
    QSqlQuery q(c.database());
    q.prepare(u"SELECT COUNT(*) FROM sejarah WHERE simpanan = ?"_s);
    q.addBindValue(id);
    return q.exec() && q.next() ? q.value(0).toLongLong() : -1;
}

// A store that takes one account's row, then (after `between`) another's, and writes an entry for
// the first: the journal's head is taken at the entry.
bool takeBoth(Connection& c, qint64 first, qint64 second, const std::function<void()>& between)
{
    int runs = 0;
    QString error;
    const bool ok = c.write(
        [&](QSqlDatabase& db, QSqlError& err) {
            QSqlQuery q(db);
            q.prepare(u"SELECT turutan FROM bil_air WHERE turutan = ? FOR UPDATE"_s);
            for (const qint64 key : {first, second}) {
                q.bindValue(0, key);
                if (!q.exec()) {
                    err = q.lastError();
                    return false;
                }
                q.finish();
                if (key == first && runs++ == 0)
                    between();
            }
            journal::Draft d;
            d.kind = journal::Kind::Kemaskini;
            d.account = first;
            d.catatan = u"ujian"_s;
            return journal::append(db, d, err) != 0;
        },
        &error, Connection::Head::AtJournal);
    if (!ok)
        qWarning("takeBoth: %s", qPrintable(error));
    return ok;
}

// A reminder of `year` numbered `number` for the account, as the arrears window records it.
notis::Notice reminder(qint64 account, int year, qint64 number)
{
    notis::Notice n;
    n.jenis = notis::Jenis::Peringatan;
    n.tahun = year;
    n.bilangan = number;
    n.account = account;
    n.umur = {u"10.00"_s, u"0.00"_s, u"0.00"_s, u"0.00"_s, u"0.00"_s};
    n.jumlah = u"10.00"_s;
    n.tarikhBayar = QDate(year, 12, 31);
    n.pegawai = u"Pegawai"_s;
    return n;
}

// Records the next reminder of the year on the account, as the window numbers it (the highest
// read, then one more), reading again when another counter's came first. Its number, or 0.
qint64 recordNextReminder(Connection& c, qint64 account, int year)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const qint64 high = notis::highest(c.database(), notis::Jenis::Peringatan, year);
        QList<notis::Notice> one{reminder(account, year, high + 1)};
        QString error;
        if (notis::recordAll(c, one, &error))
            return one.first().bilangan;
        if (!error.contains(u"telah digunakan"_s)) {
            qWarning("notice: %s", qPrintable(error));
            return 0;
        }
    }
    return 0;
}

} // namespace

class TestCounters : public QObject
{
    Q_OBJECT

    PgServer* m_server = nullptr;
    QString m_database;

    // Gives the location of this test's database as opened under a counter's name. That name ends
    // up in the journal's kaunter column and in the application_name the server reports.
    QString at(const QString& counter) const
    {
        return locationOf(m_server->server(m_database, counter));
    }

private Q_SLOTS:
    void init()
    {
        // Without a server the test is skipped here, and m_database stays empty.
        KELUMBAR_SERVER_OR_SKIP(m_server);
        m_database = m_server->newDatabase(true);
        QVERIFY(!m_database.isEmpty());
    }

    void cleanup()
    {
        // Drops only what init() really created; clearing the name afterwards keeps it from being
        // dropped a second time.
        if (m_server && !m_database.isEmpty())
            m_server->dropDatabase(m_database);
        m_database.clear();
    }

    // Both counters show the account; the first to store wins, the other is refused with the
    // change named, and the total is paid down once.
    void theSecondOfTwoPaymentsIsRefused()
    {
        Connection one(at(u"Kaunter 1"_s)), two(at(u"Kaunter 2"_s));
        QVERIFY(one.open(nullptr) && two.open(nullptr));
        const qint64 key = addAccount(one, u"Ali"_s, u"50.00"_s);
        Accounts a(one), b(two);
        // Both readings are made before either payment, so both counters hold the same version of
        // the account.
        const auto shownA = a.read(key), shownB = b.read(key);
        QVERIFY(shownA && shownB);
        const Stored first = a.payment(*shownA, u"20.00"_s, u"01/12/2026"_s);
        QVERIFY2(first.ok(), qPrintable(first.error));
        const Stored second = b.payment(*shownB, u"20.00"_s, u"01/12/2026"_s);
        QCOMPARE(second.status, Stored::Status::Stale);
        // The refusal has to say that another counter made the change, which counter it was and
        // what kind of entry it stored.
        QVERIFY2(second.error.startsWith(staleElsewhereText()), qPrintable(second.error));
        QVERIFY2(second.error.contains(u"Kaunter 1"_s), qPrintable(second.error));
        QVERIFY2(second.error.contains(journal::name(journal::Kind::Bayaran)),
                 qPrintable(second.error));
        // The stored figures come back for the screen to show.
        QCOMPARE(sen(second.account.value(u"Jumlah_perlu_bayar")), 3000);
        // One receipt shows that the refused payment was undone in full, not only kept off the
        // total.
        QCOMPARE(count(one, u"SELECT COUNT(*) FROM resit"_s), 1);
        // The same counter's other window is told as before.
        const Stored again = a.payment(*shownA, u"5.00"_s, u"01/12/2026"_s);
        QCOMPARE(again.status, Stored::Status::Stale);
        // The change that made shownA stale came from this same counter, so the plain text is used
        // and no counter is named.
        QCOMPARE(again.error, staleText());
    }

    // Two counters paying the same shown account at the same moment: one is stored, the other
    // refused, never both on the same old total.
    void paymentsAtOnceNeverBothApply()
    {
        qint64 key = 0;
        {
            // This connection lives only in the inner block, so it is closed before the threads
            // open theirs.
            Connection c(at(u"Kaunter 1"_s));
            QVERIFY(c.open(nullptr));
            key = addAccount(c, u"Ali"_s, u"50.00"_s);
        }
        for (int round = 0; round < 5; ++round) {
            // Holds both threads until each has read the account. Without it one could finish its
            // payment before the other reads, and both would rightly succeed.
            std::barrier ready(2);
            std::atomic<int> stored = 0, stale = 0, other = 0;
            std::vector<std::thread> counters;
            for (int i = 0; i < 2; ++i)
                counters.emplace_back([&, i] {
                    // Opened inside the thread, since Qt allows a database connection to be used
                    // only from the thread that created it.
                    Connection c(at(u"Kaunter %1"_s.arg(i + 1)));
                    if (!c.open(nullptr)) {
                        // A thread that could not connect must still arrive, or the other would
                        // wait at the barrier for ever.
                        ready.arrive_and_wait();
                        ++other;
                        return;
                    }
                    Accounts a(c);
                    const auto shown = a.read(key);
                    ready.arrive_and_wait(); // both have read the same version
                    const Stored s =
                        shown ? a.payment(*shown, u"1.00"_s, u"01/12/2026"_s) : Stored{};
                    (s.ok() ? stored : s.status == Stored::Status::Stale ? stale : other)++;
                });
            for (auto& t : counters)
                t.join();
            QCOMPARE(stored.load(), 1);
            QCOMPARE(stale.load(), 1);
            QCOMPARE(other.load(), 0);
        }
        Connection c(at(u"Kaunter 1"_s));
        QVERIFY(c.open(nullptr));
        Accounts a(c);
        // Five rounds with one payment of 1.00 each take 50.00 down to 45.00. If both payments of
        // a round had applied, the total would be lower and there would be more than five
        // receipts.
        QCOMPARE(sen(a.read(key)->value(u"Jumlah_perlu_bayar")), 4500);
        QCOMPARE(count(c, u"SELECT COUNT(*) FROM resit"_s), 5);
    }

    // Four counters paying on shared accounts at once, each trying again after a refusal: the
    // receipts are one series without a gap, every payment is on its account once, and the
    // journal is one whole chain naming each entry's counter.
    void receiptsStayOneSeriesUnderLoad()
    {
        // Four counters with 15 payments each make 60 payments in all.
        constexpr int kCounters = 4, kEach = 15;
        std::vector<qint64> keys;
        {
            Connection c(at(u"Kaunter 1"_s));
            QVERIFY(c.open(nullptr));
            for (int i = 0; i < 3; ++i)
                keys.push_back(addAccount(c, u"Akaun %1"_s.arg(i), u"1000.00"_s));
        }
        std::atomic<int> failed = 0;
        std::vector<std::thread> counters;
        std::barrier start(kCounters);
        for (int i = 0; i < kCounters; ++i)
            counters.emplace_back([&, i] {
                Connection c(at(u"Kaunter %1"_s.arg(i + 1)));
                const bool open = c.open(nullptr);
                // Reached whether or not the connection opened, for the same reason: the barrier
                // counts all four threads.
                start.arrive_and_wait();
                if (!open) {
                    ++failed;
                    return;
                }
                Accounts a(c);
                for (int n = 0; n < kEach; ++n) {
                    // Counter i starts at account i modulo 3 and moves on by one each time. With
                    // four counters on three accounts at least two share their first account, so
                    // refusals are likely.
                    const qint64 key = keys[std::size_t(n + i) % keys.size()];
                    // A stale refusal leads to a fresh reading and another try, until this payment
                    // is stored.
                    for (;;) {
                        const auto shown = a.read(key);
                        const Stored s =
                            shown ? a.payment(*shown, u"1.00"_s, u"01/12/2026"_s) : Stored{};
                        if (s.ok())
                            break;
                        // Another kind of failure ends the thread, because trying again could loop
                        // without end.
                        if (s.status != Stored::Status::Stale) {
                            qWarning("payment: %s", qPrintable(s.error));
                            ++failed;
                            return;
                        }
                    }
                }
            });
        for (auto& t : counters)
            t.join();
        QCOMPARE(failed.load(), 0);

        Connection c(at(u"Kaunter 1"_s));
        QVERIFY(c.open(nullptr));
        constexpr int kAll = kCounters * kEach;
        QCOMPARE(count(c, u"SELECT COUNT(*) FROM resit"_s), kAll);
        QCOMPARE(count(c, u"SELECT MIN(bilangan) FROM resit"_s), 1);
        // With 60 receipts the highest number must be 60. A number used up by one of the many
        // refused tries would push it higher.
        QCOMPARE(count(c, u"SELECT MAX(bilangan) FROM resit"_s), kAll);
        QCOMPARE(count(c, u"SELECT COUNT(DISTINCT kaunter) FROM sejarah"_s), kCounters);
        Accounts a(c);
        qint64 paid = 0;
        for (qint64 key : keys)
            paid += 100000 - sen(a.read(key)->value(u"Jumlah_perlu_bayar"));
        // The three accounts started at 100000 sen each, and together they must be down by 6000
        // sen. An update lost between two counters would leave 60 receipts but a smaller sum.
        QCOMPARE(paid, qint64(kAll) * 100);
        QString why;
        const journal::Check chain = journal::verify(c.database(), &why);
        QVERIFY2(chain.whole, qPrintable(chain.why + why));
        // The accounts were added without journal entries, so the chain holds exactly one entry
        // for each payment.
        QCOMPARE(chain.entries, qint64(kAll));
        {
            const auto v = journal::verifyAccounts(c.database(), &why);
            QVERIFY2(v.differ == 0, qPrintable(v.first.join(u" / ") + why));
        }
    }

    // Two stores that took two accounts' rows in the opposite orders wait on each other in a
    // circle; the server breaks one off, and the write runs it again with the same store id: both
    // are stored, each once, in one whole chain.
    void aStoreBrokenOffByADeadlockIsRunAgainOnce()
    {
        qint64 x = 0, y = 0;
        {
            Connection c(at(u"Kaunter 1"_s));
            QVERIFY(c.open(nullptr));
            x = addAccount(c, u"Ali"_s, u"50.00"_s);
            y = addAccount(c, u"Abu"_s, u"60.00"_s);
        }
        std::barrier bothHoldOne(2);
        struct Result
        {
            bool ok = false;
            int retries = -1;
            QString id;
        };
        Result results[2];
        std::vector<std::thread> counters;
        for (int i = 0; i < 2; ++i)
            counters.emplace_back([&, i] {
                Connection c(at(u"Kaunter %1"_s.arg(i + 1)));
                if (!c.open(nullptr)) {
                    bothHoldOne.arrive_and_wait();
                    return;
                }
                // The first counter takes x then y, the second y then x; each goes for its second
                // row once both hold their first.
                results[i].ok = takeBoth(c, i == 0 ? x : y, i == 0 ? y : x,
                                         [&] { bothHoldOne.arrive_and_wait(); });
                results[i].retries = c.retries();
                results[i].id = c.storeId();
            });
        for (auto& t : counters)
            t.join();
        QVERIFY(results[0].ok);
        QVERIFY(results[1].ok);
        // At least one was broken off (which, and whether the server broke off both, is the
        // server's choice).
        QVERIFY(results[0].retries + results[1].retries >= 1);
        QVERIFY(results[0].id != results[1].id);
        Connection c(at(u"Kaunter 1"_s));
        QVERIFY(c.open(nullptr));
        for (const Result& r : results)
            QCOMPARE(entriesOfStore(c, r.id), 1);
        QString why;
        const journal::Check chain = journal::verify(c.database(), &why);
        QVERIFY2(chain.whole, qPrintable(chain.why + why));
        QCOMPARE(chain.entries, 2);
    }

    // A payment broken off in the same way (an edit of the account, which follows every store
    // from its start, asks for the account the payment holds): paid once, one receipt.
    void aPaymentBrokenOffIsPaidOnce()
    {
        Connection one(at(u"Kaunter 1"_s)), two(at(u"Kaunter 2"_s));
        QVERIFY(one.open(nullptr) && two.open(nullptr));
        const qint64 key = addAccount(one, u"Ali"_s, u"50.00"_s);
        std::atomic<bool> paying = false;
        Stored paid;
        int paymentRetries = -1;
        std::thread payment([&] {
            Connection c(at(u"Kaunter 3"_s));
            if (!c.open(nullptr))
                return;
            Accounts a(c);
            const auto shown = a.read(key);
            paying = true;
            if (shown)
                paid = a.payment(*shown, u"10.00"_s, u"01/12/2026"_s);
            paymentRetries = c.retries();
        });
        // The head first, then, once the payment holds the account and waits for the head, the
        // account.
        QString error;
        int runs = 0;
        const bool edited = two.write(
            [&](QSqlDatabase& db, QSqlError& err) {
                if (runs++ == 0) {
                    QSqlQuery waiting(one.database());
                    for (int i = 0; i < 500; ++i) {
                        if (paying &&
                            waiting.exec(u"SELECT COUNT(*) FROM pg_stat_activity WHERE "
                                         "wait_event_type = 'Lock' AND datname = "
                                         "current_database()"_s) &&
                            waiting.next() && waiting.value(0).toInt() > 0)
                            break;
                        QThread::msleep(10);
                    }
                }
                QSqlQuery q(db);
                q.prepare(u"SELECT turutan FROM bil_air WHERE turutan = ? FOR UPDATE"_s);
                q.addBindValue(key);
                if (!q.exec()) {
                    err = q.lastError();
                    return false;
                }
                journal::Draft d;
                d.kind = journal::Kind::Kemaskini;
                d.account = key;
                d.catatan = u"ujian"_s;
                return journal::append(db, d, err) != 0;
            },
            &error, Connection::Head::First);
        payment.join();
        QVERIFY2(edited, qPrintable(error));
        QVERIFY2(paid.ok(), qPrintable(paid.error));
        QVERIFY(paymentRetries + two.retries() >= 1);
        QCOMPARE(count(one, u"SELECT COUNT(*) FROM resit"_s), 1);
        QCOMPARE(count(one, u"SELECT COUNT(*) FROM sejarah"_s), 2);
        Accounts a(one);
        QCOMPARE(sen(a.read(key)->value(u"Jumlah_perlu_bayar")), 4000);
        QCOMPARE(entriesOfStore(one, paid.storeId), 1);
        QString why;
        QVERIFY2(journal::verify(one.database(), &why).whole, qPrintable(why));
    }

    // Two counters storing in one block at once each keep their own row of the block's totals;
    // read, the rows add up to what the accounts hold.
    void blockTotalsAreSummedOverTheCounters()
    {
        qint64 x = 0, y = 0;
        {
            Connection c(at(u"Kaunter 1"_s));
            QVERIFY(c.open(nullptr));
            x = addAccount(c, u"Ali"_s, u"50.00"_s);
            y = addAccount(c, u"Abu"_s, u"60.00"_s);
            QVERIFY(c.write([](QSqlDatabase& db, QSqlError& err) { return kept::rebuild(db, err); },
                            nullptr));
        }
        Connection one(at(u"Kaunter 1"_s)), two(at(u"Kaunter 2"_s));
        QVERIFY(one.open(nullptr) && two.open(nullptr));
        Accounts a(one), b(two);
        QVERIFY(a.payment(*a.read(x), u"5.00"_s, u"01/12/2026"_s).ok());
        QVERIFY(b.payment(*b.read(y), u"7.00"_s, u"01/12/2026"_s).ok());
        QVERIFY(b.payment(*b.read(x), u"1.00"_s, u"01/12/2026"_s).ok());
        QCOMPARE(
            count(one, u"SELECT COUNT(DISTINCT kaunter) FROM gerai_jumlah WHERE gerai = 'A'"_s), 3);
        const auto totals = kept::totalsOf(one.database(), u"A"_s);
        QVERIFY(totals);
        QCOMPARE(totals->count, 2);
        // Jumlah_perlu_bayar, the fourth of the sums: 110.00 less 13.00 paid.
        QCOMPARE(totals->sums[3].count(), 9700);
        QSqlDatabase db = one.database();
        QSqlError err;
        const auto drifted = kept::drifted(db, err);
        QVERIFY2(drifted && !*drifted, qPrintable(err.text()));
    }

    // Notice numbers come from their own counter row on the server: one series without a gap
    // when two counters record at once, the row standing on the last.
    void noticeNumbersStayOneSeriesAtTwoCounters()
    {
        std::vector<qint64> keys;
        {
            Connection c(at(u"Kaunter 1"_s));
            QVERIFY(c.open(nullptr));
            for (int i = 0; i < 4; ++i)
                keys.push_back(addAccount(c, u"Akaun %1"_s.arg(i), u"10.00"_s));
        }
        constexpr int kEach = 8;
        std::barrier start(2);
        std::atomic<int> failed = 0;
        std::vector<std::thread> counters;
        for (int i = 0; i < 2; ++i)
            counters.emplace_back([&, i] {
                Connection c(at(u"Kaunter %1"_s.arg(i + 1)));
                const bool open = c.open(nullptr);
                start.arrive_and_wait();
                for (int n = 0; open && n < kEach; ++n)
                    if (!recordNextReminder(c, keys[std::size_t(n + i) % keys.size()], 2026))
                        ++failed;
                if (!open)
                    ++failed;
            });
        for (auto& t : counters)
            t.join();
        QCOMPARE(failed.load(), 0);
        Connection c(at(u"Kaunter 1"_s));
        QVERIFY(c.open(nullptr));
        QCOMPARE(count(c, u"SELECT COUNT(*) FROM notis WHERE jenis = 'NP' AND tahun = 2026"_s),
                 2 * kEach);
        QCOMPARE(count(c, u"SELECT MAX(bilangan) FROM notis WHERE jenis = 'NP' AND tahun = 2026"_s),
                 2 * kEach);
        QCOMPARE(
            count(c, u"SELECT bilangan FROM notis_kiraan WHERE jenis = 'NP' AND tahun = 2026"_s),
            2 * kEach);
        QString why;
        QVERIFY2(journal::verify(c.database(), &why).whole, qPrintable(why));
    }

    // A file of the version before the notice counters, with reminders and a number a restore
    // took out, copied onto the server: the counter stands on the highest, and the next reminder
    // at either counter is the number after it; one numbered as the file would go on is refused.
    void aCopiedFileGoesOnWithItsNoticeSeries()
    {
        TestDb file(u"rahsia"_s, {}, counterTotalsVersion() - 1);
        QVERIFY(file.ok());
        file.addAccount(
            {{u"Nama"_s, u"Ali"_s}, {u"Gerai"_s, u"A"_s}, {u"Jumlah_perlu_bayar"_s, u"10.00"_s}});
        const qint64 key = 1;
        {
            Connection c(file.path());
            QVERIFY(c.open(nullptr));
            QList<notis::Notice> two{reminder(key, 2026, 1), reminder(key, 2026, 2)};
            QString error;
            QVERIFY2(notis::recordAll(c, two, &error), qPrintable(error));
            QVERIFY(c.write(
                [](QSqlDatabase& db, QSqlError& err) {
                    return notis::recordLost(db,
                                             {{notis::Jenis::Peringatan, 2026, 3, u"2026-12-01"_s,
                                               u"x.zip"_s, u"2026-12-02"_s}},
                                             err);
                },
                nullptr));
        }
        const QString server = m_server->newDatabase(false);
        QVERIFY(!server.isEmpty());
        const QString location = locationOf(m_server->server(server, u"Kaunter 1"_s));
        QString error;
        QVERIFY2(copyFileToServer(file.path(), location, &error), qPrintable(error));
        {
            Connection one(location), two(locationOf(m_server->server(server, u"Kaunter 2"_s)));
            QVERIFY(one.open(nullptr) && two.open(nullptr));
            QCOMPARE(count(one, u"SELECT bilangan FROM notis_kiraan WHERE jenis = 'NP' AND tahun = "
                                "2026"_s),
                     3);
            QCOMPARE(recordNextReminder(two, key, 2026), 4);
            QList<notis::Notice> stale{reminder(key, 2026, 4)};
            QVERIFY(!notis::recordAll(one, stale, &error));
            QVERIFY2(error.contains(u"NP/2026/000005"_s), qPrintable(error));
            QCOMPARE(recordNextReminder(one, key, 2026), 5);
        }
        m_server->dropDatabase(server);
    }

    // A server's database of the version before them, upgraded: each kind's counter of each year
    // stands on the highest number issued or lost, and the series goes on from it.
    void anUpgradedDatabaseGoesOnWithItsNoticeSeries()
    {
        qint64 key = 0;
        {
            Connection c(at(u"Kaunter 1"_s));
            QVERIFY(c.open(nullptr));
            key = addAccount(c, u"Ali"_s, u"10.00"_s);
            QList<notis::Notice> three{reminder(key, 2025, 1), reminder(key, 2026, 1),
                                       reminder(key, 2026, 2)};
            QString error;
            QVERIFY2(notis::recordAll(c, three, &error), qPrintable(error));
            // Back to the version before: the counters' own rows gone.
            QVERIFY(c.write(
                [](QSqlDatabase& db, QSqlError& err) {
                    QSqlQuery q(db);
                    for (const QString& sql :
                         {u"DROP TABLE notis_kiraan"_s,
                          u"DELETE FROM gerai_jumlah WHERE kaunter <> ''"_s,
                          u"ALTER TABLE gerai_jumlah DROP CONSTRAINT gerai_jumlah_pkey"_s,
                          u"ALTER TABLE gerai_jumlah DROP COLUMN kaunter"_s,
                          u"ALTER TABLE gerai_jumlah ADD PRIMARY KEY (gerai)"_s,
                          u"UPDATE versi_skema SET versi = %1"_s.arg(counterTotalsVersion() - 1)})
                        if (!q.exec(sql)) {
                            err = q.lastError();
                            return false;
                        }
                    return true;
                },
                &error, false));
        }
        QString error;
        QVERIFY2(upgrade(at(u"Kaunter 1"_s), &error), qPrintable(error));
        Connection c(at(u"Kaunter 2"_s));
        QVERIFY(c.open(nullptr));
        QCOMPARE(versionOf(c.database()), latestVersion());
        QCOMPARE(
            count(c, u"SELECT bilangan FROM notis_kiraan WHERE jenis = 'NP' AND tahun = 2026"_s),
            2);
        QCOMPARE(
            count(c, u"SELECT bilangan FROM notis_kiraan WHERE jenis = 'NP' AND tahun = 2025"_s),
            1);
        QCOMPARE(recordNextReminder(c, key, 2026), 3);
        QCOMPARE(recordNextReminder(c, key, 2025), 2);
        // A kind or year with none yet starts its series at one.
        QCOMPARE(recordNextReminder(c, key, 2027), 1);
    }

    // Each counter has its own selection: one counter's rows are not another's.
    void selectionsAreEachCountersOwn()
    {
        Connection one(at(u"Kaunter 1"_s)), two(at(u"Kaunter 2"_s));
        QVERIFY(one.open(nullptr) && two.open(nullptr));
        addAccount(one, u"Ali"_s, u"5.00"_s);
        QString error;
        QVERIFY2(
            one.write(
                [](QSqlDatabase& db, QSqlError& err) {
                    QSqlQuery q(db);
                    if (q.exec(
                            u"INSERT INTO bil_air_aktif (\"Nama\", \"Gerai\") VALUES ('Ali', 'A')"_s))
                        return true;
                    // The error is copied out here because the query object ends with this
                    // function.
                    err = q.lastError();
                    return false;
                },
                &error, false),
            qPrintable(error));
        QCOMPARE(count(one, u"SELECT COUNT(*) FROM bil_air_aktif"_s), 1);
        // Zero and not -1, so the second counter's query did run and found its own selection
        // empty.
        QCOMPARE(count(two, u"SELECT COUNT(*) FROM bil_air_aktif"_s), 0);
        // The account itself is seen by the second counter, which shows that both are in the same
        // database and only the selection is separate.
        QCOMPARE(count(two, u"SELECT COUNT(*) FROM bil_air"_s), 1);
    }

    // A counter's schema is its own whatever its name: names that share their first 55 bytes
    // (all PostgreSQL would keep of "kaunter_" and the name) keep separate selections, a name of
    // two-byte letters is not cut inside a letter, and a short name keeps the schema it always had.
    void aLongNameKeepsItsOwnSelection_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("plain"); // the schemas are "kaunter_" and the name
        const QString common = u"Kaunter Pasar Besar Kelumbar, Tingkat Bawah, Blok Timur"_s;
        QCOMPARE(common.toUtf8().size(), 55);
        QTest::newRow("short names") << u"Kaunter 1"_s << u"Kaunter 2"_s << true;
        QTest::newRow("sixty letters") << common + u" (1)"_s.leftJustified(5, u'.')
                                       << common + u" (2)"_s.leftJustified(5, u'.') << false;
        // 27 letters of two bytes, then two letters sharing their first byte: the first 55
        // bytes are the same, the 55th inside a letter.
        const QString jawi = QString(27, QChar(0x06A4));
        QTest::newRow("two-byte letters")
            << jawi + QChar(0x06A4) + QString(32, QChar(0x0627))
            << jawi + QChar(0x06A5) + QString(32, QChar(0x0627)) << false;
        // Forty letters, as long as kelumbar.conf lets a name be, of three bytes each.
        const QString han = QString(18, QChar(0x67DC));
        QTest::newRow("forty three-byte letters")
            << han + QChar(0x67DC) + QString(21, QChar(0x53F0))
            << han + QChar(0x67DD) + QString(21, QChar(0x53F0)) << false;
    }
    void aLongNameKeepsItsOwnSelection()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(bool, plain);
        if (!plain) {
            QVERIFY(first.size() <= 60);
            QCOMPARE(first.toUtf8().left(55), second.toUtf8().left(55));
        }
        Connection one(at(first)), two(at(second));
        QString error;
        QVERIFY2(one.open(&error), qPrintable(error));
        QVERIFY2(two.open(&error), qPrintable(error));
        const auto select = [](Connection& c, int rows) {
            QString why;
            const bool ok = c.write(
                [&](QSqlDatabase& db, QSqlError& err) {
                    QSqlQuery q(db);
                    for (int i = 0; i < rows; ++i)
                        if (!q.exec(u"INSERT INTO bil_air_aktif (\"Nama\", \"Gerai\") VALUES "
                                    "('Ali', 'A')"_s)) {
                            err = q.lastError();
                            return false;
                        }
                    return true;
                },
                &why, false);
            if (!ok)
                qWarning("%s", qPrintable(why));
            return ok;
        };
        QVERIFY(select(one, 1));
        QVERIFY(select(two, 2));
        QCOMPARE(count(one, u"SELECT COUNT(*) FROM bil_air_aktif"_s), 1);
        QCOMPARE(count(two, u"SELECT COUNT(*) FROM bil_air_aktif"_s), 2);
        // "Bersih" at one counter leaves the other's selection.
        QVERIFY(one.write(
            [](QSqlDatabase& db, QSqlError& err) {
                QSqlQuery q(db);
                if (q.exec(u"DELETE FROM bil_air_aktif"_s))
                    return true;
                err = q.lastError();
                return false;
            },
            nullptr, false));
        QCOMPARE(count(one, u"SELECT COUNT(*) FROM bil_air_aktif"_s), 0);
        QCOMPARE(count(two, u"SELECT COUNT(*) FROM bil_air_aktif"_s), 2);

        // Each schema is on the server under the whole name the program gives it.
        for (const QString& counter : {first, second}) {
            const QString schema = counterSchema(counter);
            QVERIFY2(schema.toUtf8().size() <= 63, qPrintable(schema));
            QCOMPARE(QString::fromUtf8(schema.toUtf8()), schema); // whole letters only
            if (plain)
                QCOMPARE(schema, u"kaunter_"_s + counter);
            else
                QVERIFY2(schema.contains(counter.left(10)), qPrintable(schema));
            QSqlQuery q(one.database());
            q.prepare(u"SELECT COUNT(*) FROM pg_namespace n JOIN pg_class c ON c.relnamespace = "
                      "n.oid WHERE n.nspname = ? AND c.relname = 'bil_air_aktif'"_s);
            q.addBindValue(schema);
            QVERIFY2(q.exec() && q.next(), qPrintable(q.lastError().text()));
            QCOMPARE(q.value(0).toInt(), 1);
        }
        QVERIFY(counterSchema(first) != counterSchema(second));
    }

    // The day's collection of every counter names each counter's part; one counter's shows its
    // receipts alone with the numbers of the one series; the window chooses between them.
    void theCollectionByCounter()
    {
        Connection one(at(u"Kaunter 1"_s)), two(at(u"Kaunter 2"_s));
        QVERIFY(one.open(nullptr) && two.open(nullptr));
        const qint64 key = addAccount(one, u"Ali"_s, u"100.00"_s);
        Accounts a(one), b(two);
        for (auto [accounts, amount] :
             {std::pair{&a, u"10.00"_s}, {&b, u"5.00"_s}, {&a, u"2.50"_s}}) {
            // Both counters pay on one account, so each must read it again after the payment
            // before, or it would be refused as stale.
            const auto shown = accounts->read(key);
            QVERIFY(shown);
            const Stored s = accounts->payment(*shown, amount, u"01/12/2026"_s);
            QVERIFY2(s.ok(), qPrintable(s.error));
        }
        // The receipts are looked up under the day they were stored, not under the date handed to
        // payment().
        const QDate today = QDate::currentDate();
        kelumbar::receipts::Collection all;
        QString error;
        QVERIFY2(kelumbar::receipts::readCollection(one.database(), today, today, &all, &error),
                 qPrintable(error));
        QCOMPARE(all.whole.count, 3);
        QCOMPARE(all.counters.size(), 2);
        QCOMPARE(all.counters[0].first, u"Kaunter 1"_s);
        QCOMPARE(all.counters[0].second.count, 2);
        // Kaunter 1 took 10.00 and 2.50, which is 1250 sen; Kaunter 2 took the 5.00 in between.
        QCOMPARE(all.counters[0].second.sen, 1250);
        QCOMPARE(all.counters[1].first, u"Kaunter 2"_s);
        QCOMPARE(all.counters[1].second.sen, 500);
        QVERIFY(kelumbar::receipts::summaryLines(all).join(u'\n').contains(
            u"Mengikut kaunter - Kaunter 1 : 2 resit, RM 12.50    Kaunter 2 : 1 resit, RM 5.00"_s));
        const auto mine = kelumbar::receipts::ofCounter(all, u"Kaunter 2"_s);
        QCOMPARE(mine.counted.size(), 1);
        // The second payment of the whole series, so it keeps number 2 although it is this
        // counter's only receipt.
        QCOMPARE(mine.counted[0].bilangan, 2);
        QCOMPARE(mine.whole.sen, 500);
        QCOMPARE(mine.first, all.first);
        QCOMPARE(mine.last, all.last);
        // Numbers 1 and 3 belong to the other counter and must not be reported as gaps.
        QVERIFY(mine.missing.isEmpty());

        ScriptedDialogs d;
        kelumbar::printing::RecordingSurface paper;
        kelumbar::receipts::Kutipan w(kelumbar::ui::Context{
            at(u"Kaunter 1"_s), &d, [&](const QString& what) { return paper.job(what); }});
        QVERIFY(w.load());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto* counter = w.findChild<QComboBox*>(u"Combo1"_s);
        QVERIFY(counter && counter->isVisible());
        QCOMPARE(counter->accessibleName(), u"Kaunter"_s);
        // "Semua" and the two counters that have receipts.
        QCOMPARE(counter->count(), 3);
        QCOMPARE(counter->itemText(0), u"Semua"_s);
        auto* grid = w.findChild<QTableView*>(u"DataGrid1"_s);
        QCOMPARE(grid->model()->rowCount(), 3);
        counter->setCurrentIndex(counter->findText(u"Kaunter 1"_s));
        // Choosing a counter refills the grid at once; nothing is waited for between the choice
        // and this check.
        QCOMPARE(grid->model()->rowCount(), 2);
        QCOMPARE(w.collection().whole.sen, 1250);
        QVERIFY(w.findChild<QLabel*>(u"Label5"_s)->text().contains(u"(kaunter Kaunter 1)"_s));
    }

    // A counter killed in the middle of its stores: every payment that reached the server has its
    // row, its journal entry and its receipt, and none has only part.
    void aKilledCounterLeavesAllOrNothing()
    {
        qint64 key = 0;
        {
            Connection c(at(u"Kaunter 1"_s));
            QVERIFY(c.open(nullptr));
            key = addAccount(c, u"Ali"_s, u"100000.00"_s);
        }
        // A fixed seed, so the delays before the kills are the same from run to run.
        QRandomGenerator rng(24);
        for (int round = 0; round < 3; ++round) {
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QString::fromLatin1(kChildLocation), at(u"Kaunter 9"_s));
            env.insert(u"KELUMBAR_COUNTER_KEY"_s, QString::number(key));
            child.setProcessEnvironment(env);
            // Starts this same program again; the environment set above makes main() pay and run
            // no tests.
            child.start(QCoreApplication::applicationFilePath(), {});
            QVERIFY(child.waitForStarted());
            QVERIFY(child.waitForReadyRead(20000));
            // The child prints this only once it is connected, so the kill lands among its
            // payments and not during its start.
            QCOMPARE(child.readLine().trimmed(), QByteArray("sedia"));
            // Between 50 and 249 ms, so that the three kills are likely to fall at different
            // points of a payment.
            QTest::qWait(int(rng.bounded(50, 250)));
            child.kill(); // SIGKILL
            QVERIFY(child.waitForFinished());
        }
        // A killed client's open transaction ends on the server when its connection is seen gone.
        Connection c(at(u"Kaunter 1"_s));
        QVERIFY(c.open(nullptr));
        QTRY_COMPARE_WITH_TIMEOUT(
            count(c, u"SELECT COUNT(*) FROM pg_stat_activity WHERE application_name = "
                     "'kelumbar Kaunter 9'"_s),
            0, 10000);
        // Counted only after the server has no session of Kaunter 9 left, since an open one could
        // still change the figures between these queries.
        const qint64 receipts = count(c, u"SELECT COUNT(*) FROM resit"_s);
        // With no payment stored, the comparisons that follow would hold without testing anything.
        QVERIFY(receipts > 0);
        QCOMPARE(count(c, u"SELECT COUNT(*) FROM sejarah WHERE jenis = '%1'"_s.arg(
                              journal::name(journal::Kind::Bayaran))),
                 receipts);
        // The highest number equals the count, so a payment cut off by the kill used up no receipt
        // number.
        QCOMPARE(count(c, u"SELECT MAX(bilangan) FROM resit"_s), receipts);
        Accounts a(c);
        // 100000.00 is 10000000 sen, and each receipt must account for exactly 100 of them.
        QCOMPARE(sen(a.read(key)->value(u"Jumlah_perlu_bayar")), 10000000 - receipts * 100);
        QString why;
        QVERIFY(journal::verify(c.database(), &why).whole);
        {
            const auto v = journal::verifyAccounts(c.database(), &why);
            QVERIFY2(v.differ == 0, qPrintable(v.first.join(u" / ") + why));
        }
    }

    // The server stopped under a counter: the store says so and stores nothing; once the
    // server is back the same store succeeds on the same connection.
    void aStoppedServerIsToldAndTheStoreGoesThroughOnceBack()
    {
        Connection c(at(u"Kaunter 1"_s));
        QVERIFY(c.open(nullptr));
        const qint64 key = addAccount(c, u"Ali"_s, u"50.00"_s);
        Accounts a(c);
        const auto shown = a.read(key);
        QVERIFY(shown);
        QVERIFY(m_server->stop());
        const Stored down = a.payment(*shown, u"10.00"_s, u"01/12/2026"_s);
        QString error;
        // The server is started again before the failed store is checked: a failing check leaves
        // the function at once, and the server would then stay down for the tests that follow.
        const bool back = m_server->start(&error);
        QVERIFY2(back, qPrintable(error));
        QCOMPARE(down.status, Stored::Status::Failed);
        QVERIFY2(down.error.contains(u"Tiada apa-apa yang disimpan"_s), qPrintable(down.error));
        // The account as first shown is still good, because the failed store changed nothing.
        const Stored up = a.payment(*shown, u"10.00"_s, u"01/12/2026"_s);
        QVERIFY2(up.ok(), qPrintable(up.error));
        QCOMPARE(sen(up.account.value(u"Jumlah_perlu_bayar")), 4000);
        // Only the second try left a receipt.
        QCOMPARE(count(c, u"SELECT COUNT(*) FROM resit"_s), 1);
    }
};

// Written out by hand because the child's branch has to come before the tests are run. The
// application object is a QApplication because one test shows a window.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(kChildLocation))
        return payForever(qEnvironmentVariable(kChildLocation),
                          qEnvironmentVariable("KELUMBAR_COUNTER_KEY").toLongLong());
    TestCounters t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_counters.moc"
