#include "accounts/senarai.h"
#include "checks/selection.h"
#include "groups.h"
#include "reports/form2.h"
#include "reports/selection.h"
#include "store/engine/server.h"
#include "store/journal/journal.h"
#include "store/operations/accounts.h"
#include "store/operations/blocks.h"
#include "store/operations/cursor.h"
#include "store/reads/kept.h"
#include "store/schema/connection.h"
#include "store/schema/schema.h"
#include "store/steps/transfer.h"
#include "support/pg_server.h"
#include "support/scripted_dialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QThread>
#include <QVariant>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;
using namespace kelumbar;

namespace bench {

namespace {

// Rounds of each counter process, handed to it as an argument: 8 counters make 8000 rounds between
// them.
constexpr int kStoresEach = 1000;
// The counters draw their keys from 1 to this number. A small range makes two of them meet on one
// account, which is what brings out stale stores.
constexpr int kShared = 50;

// The next reading of an account: a few units on its current one.
QString nextReading(const store::Account& a, int more)
{
    // A text that is no whole number reads as 0, so the next reading is then just `more`.
    return QString::number(a.value(u"Bacaan_semasa").toLongLong() + more);
}

// Gives the first column of the first row; -1 tells a failed query apart from a count of zero.
qint64 count(const QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql) || !q.next())
        return -1;
    return q.value(0).toLongLong();
}

// The nearest-rank percentile, a value that was really measured and not one interpolated. The list
// is taken by value because it is sorted here.
double percentile(QList<double> ms, double p)
{
    if (ms.isEmpty())
        return 0;
    std::sort(ms.begin(), ms.end());
    // The rank counts from 1 and the index from 0: of 50 values at p = 0.99 the rank is ceil(49.5)
    // = 50, so index 49, the largest. The clamp below keeps p = 0, which gives -1, on the first
    // value.
    const auto at = qsizetype(std::ceil(p * double(ms.size()))) - 1;
    return ms[std::clamp<qsizetype>(at, 0, ms.size() - 1)];
}

// The account screen's steps that go through the store, on one engine: its cursor, its
// connection's Accounts, the account it shows.
struct Screen
{
    explicit Screen(const QString& location) : location(location) {}
    // A file's path or a server's location; the cursor is opened the same way from either, so one
    // step serves both engines.
    QString location;
    std::unique_ptr<store::Cursor> cursor;
    // Works on the cursor's connection, so it may not outlive the cursor. Declared after it, it is
    // destroyed before it.
    std::unique_ptr<store::Accounts> accounts;

    void open()
    {
        // Dropped before the cursor is replaced, since its connection goes with the old cursor.
        // The next call of store() makes a new one on the new connection.
        accounts.reset();
        cursor = std::make_unique<store::Cursor>(location, store::bilAir());
        cursor->open(nullptr);
        // The first account as the screen shows it.
        Q_UNUSED(cursor->Fields(u"Nama"));
    }
    store::Accounts& store()
    {
        // Made at first use and not in open(), so the time of opening the cursor does not include
        // it.
        if (!accounts)
            accounts = std::make_unique<store::Accounts>(cursor->connection());
        return *accounts;
    }
    void goTo(const QString& block)
    {
        // The lookup's success and the key are separate answers: the query may succeed and still
        // find no account in the block. The cursor moves only when both are there.
        std::optional<qint64> key;
        if (accounts::firstOfBlock(cursor->connection(), store::blocks::key(block), &key,
                                   nullptr) &&
            key)
            cursor->MoveTo(*key);
        else
            std::printf("pg: the block %s was not found on %s\n", qPrintable(block),
                        qPrintable(location));
    }
    // The screen shows what was stored; a store that was not stored is said, as its time is
    // not a store's.
    void stored(const store::Stored& out)
    {
        // The row is read again within the timed step, so a store's time includes showing its
        // result.
        if (out.ok())
            cursor->refreshRow();
        else
            std::printf("pg: not stored on %s: %s\n", qPrintable(location), qPrintable(out.error));
    }
};

// Runs one step on both engines in turn and reports the server's time with the file's as its
// baseline. The setup runs before each step, outside the time measured.
void sideBySide(const QString& what, int size, int runs, Screen& pg, Screen& lite,
                const std::function<void(Screen&)>& setup, const std::function<void(Screen&)>& step)
{
    // An empty setup is passed on as an empty function. Wrapped in a lambda it would look like a
    // real one, and calling it would throw std::bad_function_call.
    const auto [onServer, onFile] = measureInTurn(
        runs, setup ? std::function<void()>([&] { setup(pg); }) : std::function<void()>(),
        [&] { step(pg); },
        setup ? std::function<void()>([&] { setup(lite); }) : std::function<void()>(),
        [&] { step(lite); });
    report(u"pg %1 (postgresql; baseline sqlite)"_s.arg(what), size, onServer, onFile);
}

void benchScreen(const Generated& g, const QString& location, const QString& file, int size)
{
    const int runs = 15;
    // Neither screen has a cursor yet. The first step below opens both, and all later steps use
    // those cursors, so it has to stay first.
    Screen pg(location), lite(file);
    sideBySide(u"1 open the cursor, first account"_s, size, runs, pg, lite, {},
               [](Screen& s) { s.open(); });
    sideBySide(u"2 next account"_s, size, runs * 4, pg, lite, {},
               [](Screen& s) { s.cursor->MoveNext(); });
    // Goes back over the accounts that the step before went forward over, so it does not start at
    // the first account with nothing before it.
    sideBySide(u"2 previous account"_s, size, runs * 4, pg, lite, {},
               [](Screen& s) { s.cursor->MovePrevious(); });
    // Each run starts from the first account, otherwise every run after the first would ask for
    // the account already shown.
    sideBySide(
        u"2 last account"_s, size, runs * 2, pg, lite, [](Screen& s) { s.cursor->MoveFirst(); },
        [](Screen& s) { s.cursor->MoveLast(); });
    sideBySide(
        u"3 go to the last block"_s, size, runs * 2, pg, lite,
        [](Screen& s) { s.cursor->MoveFirst(); }, [&](Screen& s) { s.goTo(g.lastBlock); });

    // A store as "Simpan" makes it: the account shown, stored, and the screen showing what was
    // stored.
    std::optional<store::Account> shown;
    // One counter for both engines and both kinds of store, so each call of show moves on to
    // another account.
    int k = 0;
    const auto show = [&](Screen& s) {
        // Spreads the stores over the whole table within keys 1 to size. With 10,000 accounts k =
        // 0, 1, 2 gives keys 1, 7920 and 5839, the last from 15838 % 10000 + 1.
        s.cursor->MoveTo(qint64(1 + (k++ * 7919) % size));
        // Read afresh before each store, because the store compares the account it is given with
        // the stored one and answers stale if it has changed since. This read is part of the setup
        // and is not timed.
        shown = s.store().read(s.cursor->currentKey());
    };
    sideBySide(u"4 store a reading (Simpan)"_s, size, runs * 2, pg, lite, show, [&](Screen& s) {
        s.stored(s.store().reading(*shown, nextReading(*shown, 7), u"20/12/2026"_s));
    });
    sideBySide(u"4 store a payment with its receipt"_s, size, runs * 2, pg, lite, show,
               [&](Screen& s) { s.stored(s.store().payment(*shown, u"5.00"_s, u"22/12/2026"_s)); });

    // "Semak" of the report window: the checks before a batch on a selection of every block.
    for (Screen* s : {&pg, &lite})
        if (reports::salin(s->cursor->connection(), u"Semua"_s, false, nullptr) !=
            reports::Salin::Copied)
            std::printf("pg: Lihat of every block failed on %s\n", qPrintable(s->location));
    // The checks read the selection that was just copied through the same connection, so the
    // copying above has to come first.
    sideBySide(u"5 checks of the whole selection (Semak)"_s, size, 5, pg, lite, {}, [](Screen& s) {
        const QSqlDatabase db = s.cursor->connection().database();
        QString error;
        // A fixed day, so that runs made on different days check against the same date.
        if (!checks::checkSelection(db, checks::storedLimits(db), QDate(2026, 12, 22), &error))
            std::printf("pg: the checks failed on %s: %s\n", qPrintable(s.location),
                        qPrintable(error));
    });
}

// The report window's steps, driven through its controls on each engine in turn: "Lihat" with
// "Semua" (every account into this counter's selection), the totals of the largest block, and
// the window opened with the whole selection in its grid.
void benchReportWindow(const Generated& g, const QString& location, const QString& file, int size)
{
    const int runs = 7;
    // The windows' context holds the address of this object, so it is declared before them and
    // outlives them all.
    ScriptedDialogs dialogs;
    // Handling one event can queue another, such as a paint after a layout. Several passes bring
    // that work into the time measured.
    const auto settle = [] {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    };
    // The form owns its controls; the plain pointers are good only as long as it lives. Moving a
    // Window moves the form's pointer and not the form, so they stay valid when open() returns
    // one.
    struct Window
    {
        std::unique_ptr<reports::Form2> form;
        QComboBox *combo1 = nullptr, *combo2 = nullptr;
        QPushButton* lihat = nullptr;
    };
    const auto open = [&](const QString& at) {
        Window w;
        w.form = std::make_unique<reports::Form2>(ui::Context{at, &dialogs, {}});
        w.form->load();
        w.form->show();
        w.form->activateWindow();
        settle();
        // The controls are found by their object names, and findChild gives null for a name that
        // no child has. Renaming a control in the form means changing it here too.
        w.combo1 = w.form->findChild<QComboBox*>(u"Combo1"_s);
        w.combo2 = w.form->findChild<QComboBox*>(u"Combo2"_s);
        w.lihat = w.form->findChild<QPushButton*>(u"Command1"_s);
        return w;
    };
    {
        // The scope closes both windows before the opening of the window is measured below.
        Window pg = open(location), lite = open(file);
        const auto lihat = [&](Window& w) {
            w.lihat->click();
            settle();
        };
        // The text is set in the setup, so the time of "Lihat" is that of the click and what
        // follows it.
        const auto semua = [](Window& w) { w.combo1->setEditText(u"Semua"_s); };
        const auto [onServer, onFile] = measureInTurn(
            runs, [&] { semua(pg); }, [&] { lihat(pg); }, [&] { semua(lite); },
            [&] { lihat(lite); });
        report(u"pg 5 Lihat Semua (postgresql; baseline sqlite)"_s, size, onServer, onFile);
        // setCurrentIndex does not emit activated, which Qt sends only when the user chooses an
        // item. It is emitted by hand so that the window reacts as to a clerk's choice.
        const auto totals = [&](Window& w) {
            const int idx = w.combo2->findText(g.largestBlock);
            w.combo2->setCurrentIndex(idx);
            Q_EMIT w.combo2->activated(idx);
            settle();
        };
        const auto [blockOnServer, blockOnFile] = measureInTurn(
            runs * 2, {}, [&] { totals(pg); }, {}, [&] { totals(lite); });
        report(u"pg 6 totals of the largest block (postgresql; baseline sqlite)"_s, size,
               blockOnServer, blockOnFile);
    }
    std::optional<Window> shown;
    // The window of the run before is closed in the setup, so each time covers opening alone and
    // never two windows at once.
    const auto [onServer, onFile] = measureInTurn(
        runs, [&] { shown.reset(); }, [&] { shown = open(location); }, [&] { shown.reset(); },
        [&] { shown = open(file); });
    shown.reset();
    report(u"pg 7 open report window, whole selection (postgresql; baseline sqlite)"_s, size,
           onServer, onFile);
}

// What one counter process said.
struct Counter
{
    // One time for each attempt, stale ones included, so there can be more times than stores.
    QList<double> ms;
    // `stored` counts readings and payments together; `payments` is the part of it that were
    // payments.
    qint64 stored = 0, payments = 0, stale = 0, refused = 0, failed = 0;
    qint64 end = 0; // ms since the epoch
    // Set only by the line "end", which a counter prints last: output cut short does not pass for
    // a finished counter.
    bool ok = false;
};

// Each line is a word followed by its numbers: "stored 998" sets stored to 998. Unknown words and
// lines of a single word are passed over, so a counter without any times leaves ms empty.
Counter readCounter(const QByteArray& out)
{
    Counter c;
    for (const QByteArray& line : out.split('\n')) {
        const QList<QByteArray> w = line.trimmed().split(' ');
        if (w.size() < 2)
            continue;
        if (w[0] == "ms")
            for (qsizetype i = 1; i < w.size(); ++i)
                c.ms << w[i].toDouble();
        else if (w[0] == "stored")
            c.stored = w[1].toLongLong();
        else if (w[0] == "payments")
            c.payments = w[1].toLongLong();
        else if (w[0] == "stale")
            c.stale = w[1].toLongLong();
        else if (w[0] == "refused")
            c.refused = w[1].toLongLong();
        else if (w[0] == "failed")
            c.failed = w[1].toLongLong();
        else if (w[0] == "end") {
            c.end = w[1].toLongLong();
            c.ok = true;
        }
    }
    return c;
}

// Only prints the outcome; a failed check stops nothing, and the checks after it still run.
void check(const QString& what, bool good, const QString& detail)
{
    std::printf("pg check: %-44s %s  %s\n", qPrintable(what), good ? "ok" : "GAGAL",
                qPrintable(detail));
    std::fflush(stdout);
}

// Where the load's accounts lie: the first kShared accounts, of the first block; or kShared
// accounts spread over every block, one in each stretch of size / kShared keys.
enum class Spread
{
    OneBlock,
    Blocks,
};

QString spreadName(Spread spread)
{
    return spread == Spread::OneBlock ? u"one block"_s : u"across blocks"_s;
}

// What a load of counter processes storing at once did.
struct Load
{
    int finished = 0;
    Counter all;
    QList<double> ms;
    double seconds = 0;
    double perSecond = 0;
};

// `counters` counter processes at once on kShared accounts of `location` (the server's, one
// location per counter, or a file's).
Load runLoad(const std::function<QString(int)>& locationOf, int counters, int size, Spread spread)
{
    const int stride = spread == Spread::OneBlock ? 1 : std::max(1, size / kShared);
    // Every counter starts its first store at the same moment, its connection already open.
    const qint64 start = QDateTime::currentMSecsSinceEpoch() + 5000;
    std::vector<std::unique_ptr<QProcess>> children;
    for (int n = 1; n <= counters; ++n) {
        auto p = std::make_unique<QProcess>();
        p->start(QCoreApplication::applicationFilePath(),
                 {u"--pg-counter"_s, locationOf(n), QString::number(kStoresEach),
                  QString::number(n * 7717), QString::number(kShared), QString::number(start),
                  QString::number(stride)});
        children.push_back(std::move(p));
    }
    Load out;
    qint64 end = start;
    for (auto& p : children) {
        p->waitForFinished(600000);
        const Counter one = readCounter(p->readAllStandardOutput());
        if (!one.ok) {
            std::printf("pg load: a counter did not finish: %s\n",
                        p->readAllStandardError().constData());
            continue;
        }
        ++out.finished;
        out.ms << one.ms;
        out.all.stored += one.stored;
        out.all.payments += one.payments;
        out.all.stale += one.stale;
        out.all.refused += one.refused;
        out.all.failed += one.failed;
        end = std::max(end, one.end);
    }
    out.seconds = double(end - start) / 1000.0;
    out.perSecond = out.seconds > 0 ? double(out.all.stored) / out.seconds : 0;
    return out;
}

// `counters` counter processes at once on kShared accounts of the server, then the checks of what
// they left. Their stores per second.
double benchLoad(PgServer& server, const QString& database, int counters, int size, Spread spread)
{
    const QString first = store::locationOf(server.server(database, u"Kaunter 1"_s));
    store::Connection c(first);
    if (!c.open(nullptr)) {
        std::printf("pg load: skipped, the database cannot be opened\n");
        return 0;
    }
    const QSqlDatabase& db = c.database();
    const QString payments = u"SELECT COUNT(*) FROM sejarah WHERE jenis = 'Bayaran'"_s;
    const qint64 entriesBefore = count(db, u"SELECT COUNT(*) FROM sejarah"_s);
    const qint64 paymentsBefore = count(db, payments);
    const qint64 receiptsBefore = count(db, u"SELECT COUNT(*) FROM resit"_s);

    const Load load = runLoad(
        [&](int n) { return store::locationOf(server.server(database, u"Kaunter %1"_s.arg(n))); },
        counters, size, spread);
    const Counter& all = load.all;
    const QString what = u"pg load, %1 counter%2, %3"_s.arg(counters)
                             .arg(counters > 1 ? u"s"_s : QString())
                             .arg(spreadName(spread));
    report(what + u": stores per second"_s, size, summarise({load.perSecond}), std::nullopt,
           u"/s"_s);
    report(what + u": latency, median"_s, size, summarise(load.ms));
    report(what + u": latency, 99th pct"_s, size, summarise({percentile(load.ms, 0.99)}));
    report(what + u": stale stores"_s, size, summarise({double(all.stale)}), std::nullopt,
           u"stores"_s);
    std::printf(
        "pg load: %d of %d counters finished; %lld stored (%lld payments) in %.2f s; %lld stale, "
        "%lld refused, %lld failed\n",
        load.finished, counters, qlonglong(all.stored), qlonglong(all.payments), load.seconds,
        qlonglong(all.stale), qlonglong(all.refused), qlonglong(all.failed));

    // What the counters left.
    // The generated file holds no opening entries: an account that no store touched has no
    // journal to be matched against, and is named as such; every other account must match.
    QString error;
    const qint64 unjournaled = count(
        db,
        u"SELECT COUNT(*) FROM bil_air WHERE turutan NOT IN (SELECT turutan FROM sejarah WHERE turutan IS NOT NULL)"_s);
    const auto accounts = store::journal::verifyAccounts(db, &error);
    check(u"every journaled account matches its journal"_s,
          error.isEmpty() && accounts.differ == unjournaled,
          u"%1 accounts, %2 differ, %3 of them without any entry %4"_s.arg(accounts.accounts)
              .arg(accounts.differ)
              .arg(unjournaled)
              .arg(error));
    error.clear();
    const auto chain = store::journal::verify(db, &error);
    check(u"the journal's chain is whole"_s, error.isEmpty() && chain.whole,
          u"%1 entries %2"_s.arg(chain.entries).arg(chain.why + error));
    QSqlQuery years(db);
    years.exec(
        u"SELECT tahun, COUNT(*), MIN(bilangan), MAX(bilangan) FROM resit GROUP BY tahun ORDER BY tahun"_s);
    bool gapless = true;
    QStringList series;
    while (years.next()) {
        const qint64 n = years.value(1).toLongLong(), lo = years.value(2).toLongLong(),
                     hi = years.value(3).toLongLong();
        gapless = gapless && n == hi - lo + 1;
        series << u"%1: %2 (%3..%4)"_s.arg(years.value(0).toString()).arg(n).arg(lo).arg(hi);
    }
    check(u"receipts one series without a gap"_s, gapless && !series.isEmpty(),
          series.join(u", "_s));
    const qint64 entries = count(db, u"SELECT COUNT(*) FROM sejarah"_s) - entriesBefore;
    check(u"one journal entry for each store"_s, entries == all.stored,
          u"%1 entries, %2 stores"_s.arg(entries).arg(all.stored));
    const qint64 paid = count(db, payments) - paymentsBefore,
                 receipts = count(db, u"SELECT COUNT(*) FROM resit"_s) - receiptsBefore;
    check(u"one receipt for each payment"_s, paid == all.payments && receipts == all.payments,
          u"%1 payment entries, %2 receipts, %3 payments stored"_s.arg(paid).arg(receipts).arg(
              all.payments));
    // The blocks' totals the counters kept, summed over their rows, against the accounts.
    QSqlDatabase writable = c.database();
    QSqlError keptErr;
    const auto drifted = store::kept::drifted(writable, keptErr);
    check(u"the blocks' totals match their accounts"_s, drifted && !*drifted,
          keptErr.isValid() ? keptErr.text() : QString());
    return load.perSecond;
}

// One counter storing one store after another, on the file and on the server the same way: a
// counter process of its own on kShared accounts of one block.
void benchOneCounter(PgServer& server, const QString& database, const QString& file, int size)
{
    const Load onServer = runLoad(
        [&](int n) { return store::locationOf(server.server(database, u"Kaunter %1"_s.arg(n))); },
        1, size, Spread::OneBlock);
    const Load onFile = runLoad([&](int) { return file; }, 1, size, Spread::OneBlock);
    report(u"pg load, 1 counter: latency, median (postgresql; baseline sqlite)"_s, size,
           summarise(onServer.ms), summarise(onFile.ms));
    report(u"pg load, 1 counter: stores per second (postgresql; baseline sqlite)"_s, size,
           summarise({onServer.perSecond}), summarise({onFile.perSecond}), u"/s"_s);
}

// pgbench's simple-update on the same server, the yardstick of the counters' stores.
void benchYardstick(PgServer& server, double stores, int size)
{
    const QString pgbench = server.binFolder() + u"/pgbench"_s;
    if (!QFile::exists(pgbench)) {
        std::printf("pg pgbench: skipped, %s not found\n", qPrintable(pgbench));
        return;
    }
    QString error;
    // pgbench makes its own tables, so it gets a database apart from the accounts.
    if (!server.sql(u"postgres"_s, u"CREATE DATABASE tolok_ukur"_s, &error)) {
        std::printf("pg pgbench: skipped, %s\n", qPrintable(error));
        return;
    }
    // A folder given to -h makes the client connect through the Unix socket in it instead of over
    // TCP.
    const QStringList common{u"-h"_s, server.socketFolder(), u"-U"_s, PgServer::superuser()};
    QProcess init;
    // Fills the tables at scale 1. Should this fail, the run below finds no tables, prints no tps,
    // and is reported as such.
    init.start(pgbench, common + QStringList{u"-i"_s, u"-s"_s, u"1"_s, u"-q"_s, u"tolok_ukur"_s});
    init.waitForFinished(120000);
    QProcess run;
    // Eight clients to match the eight counters, on two threads for ten seconds.
    run.start(pgbench, common + QStringList{u"-c"_s, u"8"_s, u"-j"_s, u"2"_s, u"-T"_s, u"10"_s,
                                            u"-b"_s, u"simple-update"_s, u"tolok_ukur"_s});
    run.waitForFinished(120000);
    const QString out = QString::fromLocal8Bit(run.readAllStandardOutput());
    const auto m = QRegularExpression(u"tps = ([0-9.]+)"_s).match(out);
    if (!m.hasMatch()) {
        std::printf("pg pgbench: no tps in its output: %s %s\n", qPrintable(out),
                    run.readAllStandardError().constData());
        return;
    }
    const double tps = m.captured(1).toDouble();
    report(u"pg pgbench simple-update, 8 clients: tps"_s, size, summarise({tps}), std::nullopt,
           u"/s"_s);
    report(u"pg 8 counters' stores/s (baseline pgbench tps)"_s, size, summarise({stores}),
           summarise({tps}), u"/s"_s);
    server.dropDatabase(u"tolok_ukur"_s);
}

} // namespace

int pgCounter(const QStringList& args)
{
    const QString location = args.value(0);
    const int stores = args.value(1).toInt();
    const int shared = args.value(3).toInt();
    const qint64 start = args.value(4).toLongLong();
    const int stride = std::max(1, args.value(5).toInt());
    QRandomGenerator rng(args.value(2).toUInt());
    store::Connection conn(location);
    QString error;
    if (!conn.open(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    store::Accounts accounts(conn);
    while (QDateTime::currentMSecsSinceEpoch() < start)
        QThread::msleep(1);

    QList<double> ms;
    qint64 stored = 0, payments = 0, stale = 0, refused = 0, failed = 0;
    for (int i = 0; i < stores; ++i) {
        const qint64 key = 1 + qint64(rng.bounded(shared)) * stride;
        const bool payment = rng.bounded(2) == 0;
        const QString amount =
            u"%1.%2"_s.arg(1 + rng.bounded(9)).arg(rng.bounded(100), 2, 10, QChar(u'0'));
        const int more = 1 + int(rng.bounded(20));
        // The account as the screen shows it, read again after a stale store: another counter
        // may store it between this read and the store.
        for (;;) {
            const auto shown = accounts.read(key);
            if (!shown) {
                ++failed;
                break;
            }
            QElapsedTimer t;
            t.start();
            const store::Stored out =
                payment ? accounts.payment(*shown, amount, u"22/12/2026"_s)
                        : accounts.reading(*shown, nextReading(*shown, more), u"20/12/2026"_s);
            ms << double(t.nsecsElapsed()) / 1e6;
            if (out.status == store::Stored::Status::Stale) {
                ++stale;
                continue;
            }
            if (out.ok()) {
                ++stored;
                payments += payment;
            } else if (out.status == store::Stored::Status::Refused) {
                ++refused;
            } else {
                ++failed;
                std::fprintf(stderr, "%s\n", qPrintable(out.error));
            }
            break;
        }
    }
    const qint64 end = QDateTime::currentMSecsSinceEpoch();
    QByteArray line = "ms";
    for (double m : std::as_const(ms))
        line += ' ' + QByteArray::number(m, 'f', 3);
    std::printf("%s\nstored %lld\npayments %lld\nstale %lld\nrefused %lld\nfailed %lld\nend %lld\n",
                line.constData(), qlonglong(stored), qlonglong(payments), qlonglong(stale),
                qlonglong(refused), qlonglong(failed), qlonglong(end));
    return 0;
}

void benchPg(const Generated& g, int size)
{
    PgServer* server = PgServer::shared();
    if (!server) {
        std::printf("pg: skipped, no PostgreSQL server can be started here: %s\n",
                    qPrintable(PgServer::whyNot()));
        return;
    }
    const QString database = server->newDatabase(false);
    if (database.isEmpty()) {
        std::printf("pg: skipped, no database can be made on the server\n");
        return;
    }
    const QString location = store::locationOf(server->server(database, u"Kaunter 1"_s));
    QString error;
    QElapsedTimer t;
    t.start();
    if (!store::copyFileToServer(g.path, location, &error)) {
        std::printf("pg: skipped, the file cannot be copied onto the server: %s\n",
                    qPrintable(error));
        return;
    }
    report(u"pg 0 copy the file onto the server"_s, size,
           summarise({double(t.nsecsElapsed()) / 1e6}));

    // The file's steps on a copy of it, so that other groups find the file as generated.
    const QString file = g.path + u".pg"_s;
    for (const auto& s : {u""_s, u"-wal"_s, u"-shm"_s})
        QFile::remove(file + s);
    QFile::copy(g.path, file);
    benchScreen(g, location, file, size);
    benchReportWindow(g, location, file, size);

    // One store on the file and on the server, each by a counter process of its own.
    benchOneCounter(*server, database, file, size);
    // One counter alone first: what the server gives one store after another; then eight at
    // once, on accounts of one block and on accounts spread over the blocks.
    double stores = 0;
    for (const Spread spread : {Spread::Blocks, Spread::OneBlock}) {
        const double one = benchLoad(*server, database, 1, size, spread);
        const double eight = benchLoad(*server, database, 8, size, spread);
        report(u"pg load, 8 counters' stores/s, %1 (baseline 1 counter)"_s.arg(spreadName(spread)),
               size, summarise({eight}), summarise({one}), u"/s"_s);
        if (spread == Spread::Blocks)
            stores = eight;
    }
    benchYardstick(*server, stores, size);
    server->dropDatabase(database);
}

} // namespace bench
