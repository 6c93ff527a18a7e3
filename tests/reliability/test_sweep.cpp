// The failure sweep. Every store operation of the program (a reading, a payment with its receipt,
// a cancellation, a new account, a deletion, "Harga Gerai", a bank's file, notices, a backup, a
// restore) runs in a child process whose Nth write, sync or truncate of the database's files
// fails (support/fault_calls.h), for N = 1, 2, ... until the operation needs fewer calls than N:
// as an I/O error, as a full disk, or as a write cut short by a full disk. After the failure the
// child ends at once (as a killed process would), or tries the same operation once more and
// closes, or closes. Then the file is opened afresh and checked: SQLite finds it whole, the
// journal's chain is whole, every account is what its journal says, the receipts and the notices
// are numbered without a gap or a number twice, the kept totals are what the rows sum to, every
// backup passes its checks, and the file holds the operation whole or not at all, as the child
// was told (a store told "unknown" may be either, never twice); what it was told of a store not
// made says why, and on a file names no server.
//
// On a server (the run test_sweep_pg) the Nth statement of the operation finds its connection
// ended by the server, before the statement or after it ran and before its answer came; the
// backup and the restore, dumps there, are left to their own tests.
//
// `make test` runs each way after the failure for each N, with one kind of failure in turn (on a
// server, every fifth statement and the last three with both kinds); `make soak`
// (KELUMBAR_SWEEP=full) every kind with every way after it for each N. KELUMBAR_SWEEP_VERBOSE
// names every run and what it was told.
#include "arrears/notices.h"
#include "backup/restore.h"
#include "backup/sandaran.h"
#include "bank/posting.h"
#include "bank/ref1.h"
#include "receipts/receipt.h"
#include "store/engine/server.h"
#include "store/figures/money.h"
#include "store/journal/journal.h"
#include "store/operations/accounts.h"
#include "store/operations/blocks.h"
#include "store/operations/notis.h"
#include "store/reads/kept.h"
#include "store/schema/connection.h"
#include "store/steps/database.h"
#include "support/fault_calls.h"
#include "support/pg_server.h"
#include "support/testdb.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <cstdio>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace kelumbar;

namespace {

enum class Op
{
    Reading,
    Payment,
    Cancellation,
    NewAccount,
    Deletion,
    HargaGerai,
    BankFile,
    Notices,
    Backup,
    Restore,
};

struct OpInfo
{
    Op op;
    const char* name;
    // The parts the operation stores, each told apart: the rows of a bank's file; a restore's
    // file put in place, then its record of the numbers lost.
    int units;
};

constexpr OpInfo kOps[] = {
    {Op::Reading, "reading", 1},
    {Op::Payment, "payment", 1},
    {Op::Cancellation, "cancellation", 1},
    {Op::NewAccount, "new-account", 1},
    {Op::Deletion, "deletion", 1},
    {Op::HargaGerai, "harga-gerai", 1},
    {Op::BankFile, "bank-file", 3},
    {Op::Notices, "notices", 1},
    {Op::Backup, "backup", 1},
    {Op::Restore, "restore", 2},
};
constexpr int kBankRows = 3;

const OpInfo& infoOf(const QString& name)
{
    for (const OpInfo& i : kOps)
        if (QLatin1StringView(i.name) == name)
            return i;
    qFatal("no operation %s", qPrintable(name));
}

enum class After
{
    Exit,  // the process ends at once
    Retry, // the same operation once more, then a close
    Close, // a clean close
};
const char* afterName(After a)
{
    return a == After::Exit ? "exit" : a == After::Retry ? "retry" : "close";
}

constexpr faultcalls::Kind kKinds[] = {faultcalls::Kind::Io, faultcalls::Kind::Full,
                                       faultcalls::Kind::Short};
constexpr After kAfters[] = {After::Exit, After::Retry, After::Close};

faultcalls::Kind kindOf(const QString& name)
{
    for (faultcalls::Kind k : kKinds)
        if (faultcalls::name(k) == name)
            return k;
    return faultcalls::Kind::Io;
}

// The kinds of failure of the engine the tests run on, by name.
QStringList kindNames()
{
    if (TestDb::onServer())
        return {faultcalls::name(faultcalls::ServerKind::Before),
                faultcalls::name(faultcalls::ServerKind::After)};
    QStringList out;
    for (faultcalls::Kind k : kKinds)
        out << faultcalls::name(k);
    return out;
}

// The journal's clock in a child: a fixed day, a second further at each entry.
void fixedClock(const QDateTime& from)
{
    static QDateTime start;
    static qint64 tick = 0;
    start = from;
    tick = 0;
    store::journal::setClock([] { return start.addSecs(tick++); });
}

qint64 keyOf(const QSqlDatabase& db, const QString& nama)
{
    QSqlQuery q(db);
    q.prepare(u"SELECT turutan FROM bil_air WHERE \"Nama\" = ?"_s);
    q.addBindValue(nama);
    return q.exec() && q.next() ? q.value(0).toLongLong() : 0;
}

// What the child was told by one attempt.
struct Told
{
    QString status; // stored, failed, stale, refused, unknown; a restore also "replaced"
    int units = 0;  // the parts stored, as told
    QString detail; // the receipt's number, the error...
};

QString statusOf(store::Stored::Status s)
{
    switch (s) {
    case store::Stored::Status::Stored:
        return u"stored"_s;
    case store::Stored::Status::Stale:
        return u"stale"_s;
    case store::Stored::Status::Refused:
        return u"refused"_s;
    case store::Stored::Status::Failed:
        return u"failed"_s;
    default: // a store whose outcome could not be determined
        return u"unknown"_s;
    }
}

Told toldOf(const store::Stored& s)
{
    Told t{statusOf(s.status), s.ok() ? 1 : 0, s.error};
    if (s.receipt)
        t.detail = s.receipt->number();
    return t;
}

QByteArray bankFile(const QSqlDatabase& db, int rows)
{
    QByteArray out = "ID,Tarikh,Amaun,Ref\n";
    const QString names[] = {u"Akaun 1"_s, u"Akaun 3"_s, u"Akaun 5"_s};
    for (int n = 1; n <= rows; ++n)
        out += u"TX%1,%2,%3,%4\n"_s.arg(n)
                   .arg(QDateTime(QDate(2026, 12, 21), QTime(8, 0))
                            .addSecs(n)
                            .toString(u"dd/MM/yyyy HH:mm:ss"_s))
                   .arg(money::text(money::Sen::of(100 * n)))
                   .arg(bank::ref1(keyOf(db, names[n - 1])))
                   .toUtf8();
    return out;
}

void say(const QString& line)
{
    QString l = line;
    l.replace(u'\n', u' ').replace(u'\r', u' ');
    std::printf("%s\n", l.toUtf8().constData());
    std::fflush(stdout);
}

// The child: the operation once with its Nth call failed (n = 0: none), then what follows.
int child(const QString& opName, const QString& kindName, int n, After after, const QString& path,
          int bankRows)
{
    const Op op = infoOf(opName).op;
    fixedClock(QDateTime(QDate(2026, 12, 22), QTime(10, 0)));
    const QString folder = QFileInfo(path).absolutePath();
    std::optional<store::Connection> conn;
    std::optional<store::Accounts> accounts;
    if (op != Op::Backup && op != Op::Restore) {
        conn.emplace(path);
        QString why;
        if (!conn->open(&why)) {
            say(u"SETUP "_s + why);
            return 2;
        }
        accounts.emplace(*conn);
    }
    // What the clerk's window shows before the operation.
    const auto shown = [&](const QString& nama) {
        return accounts->read(keyOf(conn->database(), nama)).value_or(store::Account{});
    };
    store::Account account;
    std::optional<store::journal::Entry> payment;
    QList<store::notis::Notice> batch;
    QByteArray file;
    QString restoreFrom;
    switch (op) {
    case Op::Reading:
    case Op::Payment:
        account = shown(u"Akaun 1"_s);
        break;
    case Op::Deletion:
        account = shown(u"Akaun 3"_s);
        break;
    case Op::Cancellation: {
        account = shown(u"Akaun 2"_s);
        QSqlQuery q(conn->database());
        q.exec(u"SELECT MAX(id) FROM sejarah WHERE jenis = 'Bayaran' AND turutan = %1"_s.arg(
            account.key));
        if (q.next())
            payment = store::journal::entry(conn->database(), q.value(0).toLongLong());
        break;
    }
    case Op::Notices:
        for (const QString& nama : {u"Akaun 3"_s, u"Akaun 5"_s}) {
            const store::Account a = shown(nama);
            store::notis::Notice x;
            x.jenis = store::notis::Jenis::Peringatan;
            x.tahun = 2026;
            x.bilangan = store::notis::highest(conn->database(), x.jenis, 2026) + 1 + batch.size();
            x.account = a.key;
            x.no = a.value(u"No");
            x.gerai = a.value(u"Gerai");
            x.nama = nama;
            x.umur = {u"0.00"_s, u"50.00"_s, u"0.00"_s, u"0.00"_s, u"0.00"_s};
            x.jumlah = u"50.00"_s;
            x.tarikhBayar = QDate(2027, 1, 5);
            x.pegawai = u"Pegawai"_s;
            batch << x;
        }
        break;
    case Op::BankFile:
        file = bankFile(conn->database(), bankRows);
        break;
    case Op::Restore: {
        const auto backups = backup::list(path);
        if (!backups.isEmpty())
            restoreFrom = backups.last().path;
        break;
    }
    default:
        break;
    }
    const bool onAccount =
        op == Op::Reading || op == Op::Payment || op == Op::Deletion || op == Op::Cancellation;
    if ((onAccount && !account.isValid()) || (op == Op::Cancellation && !payment) ||
        (op == Op::Restore && restoreFrom.isEmpty())) {
        say(u"SETUP no account, payment or backup to work on"_s);
        return 2;
    }

    const auto attempt = [&]() -> Told {
        switch (op) {
        case Op::Reading:
            return toldOf(accounts->reading(account, u"160"_s, u"22/12/2026"_s));
        case Op::Payment:
            return toldOf(accounts->payment(account, u"10.00"_s, u"22/12/2026"_s));
        case Op::NewAccount: {
            auto a = store::Account::blank();
            a.set(u"Gerai", u"A"_s);
            a.set(u"Nama", u"Akaun Baru"_s);
            a.set(u"No", u"9"_s);
            a.set(u"harga", u"0.57"_s);
            a.set(u"Tunggakan", u"20.00"_s);
            a.set(u"Jumlah_perlu_bayar", u"20.00"_s);
            return toldOf(accounts->create(a));
        }
        case Op::Deletion:
            return toldOf(accounts->remove(account));
        case Op::Cancellation: {
            QString error;
            const qint64 e =
                receipts::cancel(*conn, *payment, u"Salah kunci"_s, &error, account.version);
            return {e ? u"stored"_s : u"failed"_s, e ? 1 : 0, error};
        }
        case Op::HargaGerai: {
            QString error;
            const int changed = store::blocks::setPrice(*conn, u"A"_s, u"0.65"_s, true, &error);
            return {changed >= 0 ? u"stored"_s : u"failed"_s, changed >= 0 ? 1 : 0,
                    changed >= 0 ? QString::number(changed) : error};
        }
        case Op::BankFile: {
            bank::Profile profile;
            profile.nama = u"Ujian"_s;
            const auto p = bank::preview(conn->database(), bank::csv::read(file), profile,
                                         u"ujian.csv"_s, QDate(2026, 12, 31));
            const auto posted = bank::post(*accounts, p, u"Bank"_s);
            QStringList numbers;
            for (const auto& r : posted.receipts)
                numbers << r.number();
            const int units = int(posted.rows.size());
            return {posted.failed < 0 ? u"stored"_s : (posted.unknown ? u"unknown"_s : u"failed"_s),
                    units, numbers.join(u","_s) + u' ' + posted.error};
        }
        case Op::Notices: {
            QList<store::notis::Notice> again = batch;
            QString error;
            const bool ok = store::notis::recordAll(*conn, again, &error);
            return {ok ? u"stored"_s : u"failed"_s, ok ? 1 : 0, error};
        }
        case Op::Backup: {
            QString error;
            const auto made = backup::make(path, &error);
            return {made ? u"stored"_s : u"failed"_s, made ? 1 : 0,
                    made ? QFileInfo(made->backup.path).fileName() : error};
        }
        case Op::Restore: {
            QString error;
            bool replaced = false;
            const auto done = backup::restore(path, restoreFrom, &error, {}, &replaced);
            if (done)
                return {u"stored"_s, 2, {}};
            // Put in place, its folder not synced: the whole restore, numbers lost included, is
            // in the file renamed into place.
            return {replaced ? u"replaced"_s : u"failed"_s, replaced ? 2 : 0, error};
        }
        }
        return {};
    };

    const bool server = store::isServer(path);
    if (server)
        faultcalls::armServer(n, kindName == u"after" ? faultcalls::ServerKind::After
                                                      : faultcalls::ServerKind::Before);
    else
        faultcalls::arm(folder, n, kindOf(kindName));
    // What a window tells of a store whose outcome is not known, whichever core gave it.
    const auto asTold = [&] {
        Told t = attempt();
        if (t.status == u"failed"_s && t.detail.contains(u"Tidak dapat dipastikan sama ada"_s))
            t.status = u"unknown"_s;
        return t;
    };
    const Told first = asTold();
    const faultcalls::Report r = server ? faultcalls::disarmServer() : faultcalls::disarm();
    say(u"FAULT %1 %2 %3"_s.arg(r.counted).arg(r.fired ? 1 : 0).arg(r.what));
    say(u"TOLD %1 %2 %3"_s.arg(first.status).arg(first.units).arg(first.detail));
    if (after == After::Exit)
        ::_exit(0);
    if (after == After::Retry && first.status != u"stored") {
        const Told again = asTold();
        say(u"TOLD %1 %2 %3"_s.arg(again.status).arg(again.units).arg(again.detail));
    }
    return 0;
}

// --- The parent's checks ---------------------------------------------------------------------

// A series of numbers without a gap or a number twice: `sql` gives the series' name and its
// numbers (issued or lost), ordered. Empty when whole, else what is wrong.
QString checkSeries(const QSqlDatabase& db, const QString& what, const QString& sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        return u"%1 cannot be read: %2"_s.arg(what, q.lastError().text());
    QString series;
    qint64 expected = 1;
    while (q.next()) {
        if (q.value(0).toString() != series) {
            series = q.value(0).toString();
            expected = 1;
        }
        const qint64 got = q.value(1).toLongLong();
        if (got != expected)
            return got < expected
                       ? u"%1 %2/%3 twice"_s.arg(what, series).arg(got)
                       : u"%1 %2: %3 where %4 was due"_s.arg(what, series).arg(got).arg(expected);
        ++expected;
    }
    return {};
}

// The first count of `sql` (a number of rows that must be none), named.
QString none(const QSqlDatabase& db, const QString& what, const QString& sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql) || !q.next())
        return u"%1 cannot be read: %2"_s.arg(what, q.lastError().text());
    return q.value(0).toLongLong() ? u"%1: %2"_s.arg(what).arg(q.value(0).toLongLong()) : QString();
}

// What a run found wrong, each with the name of its check.
using Problems = QList<std::pair<QString, QString>>;

// The checks of a file opened afresh, as the program's next start opens it.
Problems checkFile(const QString& path)
{
    Problems out;
    const auto add = [&](const char* check, const QString& why) {
        if (!why.isEmpty())
            out.append({QString::fromLatin1(check), why});
    };
    {
        store::Connection conn(path);
        QString why;
        if (!conn.open(&why)) {
            add("open", why);
            return out;
        }
        QSqlDatabase db = conn.database();
        QSqlQuery q(db);
        if (!conn.onServer() &&
            (!q.exec(u"PRAGMA integrity_check"_s) || !q.next() || q.value(0).toString() != u"ok"))
            add("integrity", q.value(0).toString() + q.lastError().text());
        QString error;
        const auto chain = store::journal::verify(db, &error);
        add("chain", error.isEmpty() ? (chain.whole ? QString() : chain.why) : error);
        const auto accounts = store::journal::verifyAccounts(db, &error);
        add("accounts",
            error.isEmpty() ? (accounts.differ ? accounts.first.join(u' ') : QString()) : error);
        add("receipts",
            checkSeries(db, u"receipt"_s,
                        u"SELECT tahun, bilangan FROM resit UNION ALL SELECT tahun, bilangan "
                        "FROM resit_hilang ORDER BY 1, 2"_s));
        add("receipts",
            none(
                db, u"receipts of no payment entry"_s,
                u"SELECT COUNT(*) FROM resit r LEFT JOIN sejarah s ON s.id = r.sejarah "
                "WHERE s.jenis IS DISTINCT FROM 'Bayaran' OR s.turutan IS DISTINCT FROM r.turutan"_s));
        add("receipts", none(db, u"payment entries without one receipt"_s,
                             u"SELECT COUNT(*) FROM sejarah s WHERE jenis = 'Bayaran' AND "
                             "(SELECT COUNT(*) FROM resit r WHERE r.sejarah = s.id) <> 1"_s));
        add("receipts",
            none(db, u"cancellations of no cancellation entry"_s,
                 u"SELECT COUNT(*) FROM resit_batal b LEFT JOIN sejarah s ON s.id = b.sejarah "
                 "WHERE s.jenis IS DISTINCT FROM 'Batal bayaran'"_s));
        add("notices",
            checkSeries(
                db, u"notice"_s,
                u"SELECT jenis || '/' || tahun, bilangan FROM notis UNION ALL "
                "SELECT jenis || '/' || tahun, bilangan FROM notis_hilang ORDER BY 1, 2"_s));
        add("notices",
            none(
                db, u"notices without their entry"_s,
                u"SELECT COUNT(*) FROM notis n LEFT JOIN sejarah s ON s.id = n.sejarah "
                "WHERE s.turutan IS DISTINCT FROM n.turutan OR s.jenis NOT IN ('Notis peringatan', "
                "'Notis pemotongan')"_s));
        add("notices",
            none(
                db, u"notice entries without their notice"_s,
                u"SELECT COUNT(*) FROM sejarah s WHERE jenis IN ('Notis peringatan', "
                "'Notis pemotongan') AND NOT EXISTS (SELECT 1 FROM notis n WHERE n.sejarah = s.id)"_s));
        add("bank",
            none(db, u"bank transactions without their payment"_s,
                 u"SELECT COUNT(*) FROM bayaran_bank b LEFT JOIN sejarah s ON s.id = b.sejarah "
                 "WHERE s.jenis IS DISTINCT FROM 'Bayaran'"_s));
        if (store::kept::available(db) && db.transaction()) {
            QSqlError err;
            const QString mended = store::kept::check(db, err);
            add("kept", err.isValid() ? err.text() : mended);
            db.rollback();
        }
    }
    add("database", store::checkDatabase(path));
    if (store::isServer(path))
        return out;
    for (const auto& b : backup::list(path)) {
        QString error;
        if (!backup::inspect(b.path, &error))
            add("backups", QFileInfo(b.path).fileName() + u": "_s + error);
    }
    return out;
}

// What a file holds, to be held against the states an operation may leave: the rows of every
// table, their last keys, the journal's end and the version (not the chain value, which holds
// the entries' times), and for a backup the backups listed.
struct State
{
    backup::Contents contents;
    qsizetype backups = 0;
    bool operator==(const State& o) const
    {
        return contents.rows == o.contents.rows && contents.lastKeys == o.contents.lastKeys &&
               contents.journalEnd == o.contents.journalEnd &&
               contents.version == o.contents.version && backups == o.backups;
    }
};

std::optional<State> stateOf(const QString& path, Op op, QString* error)
{
    if (store::isServer(path)) {
        // The rows of every table and the journal's end, as the server holds them.
        store::Connection conn(path);
        if (!conn.open(error))
            return std::nullopt;
        QSqlQuery q(conn.database());
        QStringList tables;
        q.exec(u"SELECT table_name FROM information_schema.tables WHERE table_schema = "
               u"current_schema() "
               "AND table_type = 'BASE TABLE'"_s);
        while (q.next())
            tables << q.value(0).toString();
        State s;
        for (const QString& t : tables) {
            if (!q.exec(u"SELECT COUNT(*) FROM \"%1\""_s.arg(t)) || !q.next()) {
                *error = q.lastError().text();
                return std::nullopt;
            }
            s.contents.rows[t] = q.value(0).toLongLong();
        }
        if (q.exec(u"SELECT MAX(id) FROM sejarah"_s) && q.next())
            s.contents.journalEnd = q.value(0).toLongLong();
        return s;
    }
    auto c = backup::contentsOf(path, error);
    if (!c)
        return std::nullopt;
    return State{*c, op == Op::Backup ? backup::list(path).size() : 0};
}

// How a state differs from the one told.
QString describe(const State& s, const State& told)
{
    QStringList parts;
    if (s.contents.journalEnd != told.contents.journalEnd)
        parts
            << u"journal end %1, not %2"_s.arg(s.contents.journalEnd).arg(told.contents.journalEnd);
    if (s.backups != told.backups)
        parts << u"%1 backups, not %2"_s.arg(s.backups).arg(told.backups);
    for (auto it = told.contents.rows.cbegin(); it != told.contents.rows.cend(); ++it)
        if (s.contents.rows.value(it.key()) != it.value())
            parts << u"%1 %2 rows, not %3"_s.arg(it.key())
                         .arg(s.contents.rows.value(it.key()))
                         .arg(it.value());
    if (s.contents.lastKeys != told.contents.lastKeys)
        parts << u"other last keys"_s;
    return u"against the state told: "_s + parts.join(u"; "_s);
}

bool copyFolder(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    for (const QFileInfo& f :
         QDir(from).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const QString target = to + u'/' + f.fileName();
        if (f.isDir() ? !copyFolder(f.filePath(), target) : !QFile::copy(f.filePath(), target))
            return false;
    }
    return true;
}

struct Outcome
{
    bool ran = false;
    QString why; // when it did not run as a child should
    faultcalls::Report fault;
    QList<Told> told;
};

Outcome runChild(const QString& op, const QString& kind, int n, After after, const QString& path,
                 int bankRows = kBankRows)
{
    Outcome o;
    QProcess p;
    // The child works on the location it is given: it starts no server of its own.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(u"KELUMBAR_TEST_ENGINE"_s);
    p.setProcessEnvironment(env);
    p.start(QCoreApplication::applicationFilePath(),
            {u"--child"_s, op, kind, QString::number(n), QString::fromLatin1(afterName(after)),
             path, QString::number(bankRows)});
    if (!p.waitForStarted()) {
        o.why = u"the child did not start: "_s + p.errorString();
        return o;
    }
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        o.why = u"the child did not end"_s;
        return o;
    }
    bool faultSaid = false;
    for (const QByteArray& raw : p.readAllStandardOutput().split('\n')) {
        const QString line = QString::fromUtf8(raw);
        const QStringList w = line.split(u' ');
        if (w.size() >= 3 && w[0] == u"FAULT") {
            o.fault.counted = w[1].toInt();
            o.fault.fired = w[2] == u"1";
            o.fault.what = w.mid(3).join(u' ');
            faultSaid = true;
        } else if (w.size() >= 3 && w[0] == u"TOLD") {
            o.told.append({w[1], w[2].toInt(), w.mid(3).join(u' ')});
        } else if (w[0] == u"SETUP") {
            o.why = line;
        }
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0 || !faultSaid ||
        o.told.isEmpty()) {
        if (o.why.isEmpty())
            o.why = u"the child ended with %1 (%2): %3"_s.arg(p.exitCode())
                        .arg(p.exitStatus() == QProcess::NormalExit ? u"exit"_s : u"crash"_s)
                        .arg(QString::fromUtf8(p.readAllStandardError()).left(400));
        return o;
    }
    o.ran = true;
    return o;
}

bool fullSweep()
{
    return qEnvironmentVariable("KELUMBAR_SWEEP") == u"full";
}

} // namespace

class TestSweep : public QObject
{
    Q_OBJECT

    QTemporaryDir m_work;
    QString m_template; // the folder of the database every run starts from
    // On a server: the database every run starts from, a copy of it for each run.
    std::unique_ptr<TestDb> m_start;
    QString m_startName;
    PgServer* m_server = nullptr;
    int m_copies = 0;

    // A copy of the start for a run: its path, or its location on the server; empty on failure.
    QString fresh(const QString& op)
    {
        if (m_server) {
            const QString name = u"sapu_%1"_s.arg(++m_copies);
            // The sessions of the connections closed on the start may end in the server's time.
            QString error;
            for (int i = 0; i < 100; ++i) {
                if (m_server->sql(u"postgres"_s,
                                  u"CREATE DATABASE %1 TEMPLATE %2"_s.arg(name, m_startName),
                                  &error))
                    return store::locationOf(m_server->server(name));
                QThread::msleep(50);
            }
            qWarning("%s", qPrintable(error));
            return {};
        }
        const QString folder = m_work.filePath(u"run-%1-%2"_s.arg(op).arg(++m_copies));
        QDir(folder).removeRecursively();
        if (!copyFolder(m_template, folder))
            return {};
        return folder + u"/bil air.db"_s;
    }
    void discard(const QString& path)
    {
        if (m_server)
            m_server->dropDatabase(store::serverAt(path)->name);
        else
            QDir(QFileInfo(path).absolutePath()).removeRecursively();
    }

    // The accounts every run starts from: five in two blocks, each with a reading; a payment;
    // a backup, and after it a payment (the last entry of its account) and a notice.
    static void fill(const TestDb& db)
    {
        fixedClock(QDateTime(QDate(2026, 12, 20), QTime(9, 0)));
        const auto withAccounts =
            [&](const std::function<void(store::Connection&, store::Accounts&)>& work) {
                store::Connection conn(db.path());
                QVERIFY(conn.open(nullptr));
                store::Accounts a(conn);
                work(conn, a);
            };
        withAccounts([&](store::Connection&, store::Accounts& a) {
            for (int i = 1; i <= 5; ++i) {
                auto x = store::Account::blank();
                x.set(u"Gerai", i <= 3 ? u"A"_s : u"B"_s);
                x.set(u"Nama", u"Akaun %1"_s.arg(i));
                x.set(u"No", QString::number(i));
                x.set(u"harga", u"0.57"_s);
                x.set(u"Tunggakan", u"50.00"_s);
                x.set(u"Jumlah_perlu_bayar", u"50.00"_s);
                const auto s = a.create(x);
                QVERIFY2(s.ok(), qPrintable(s.error));
                const auto r = a.reading(s.account, u"100"_s, u"01/12/2026"_s);
                QVERIFY2(r.ok(), qPrintable(r.error));
            }
            const auto paid = a.payment(*a.read(4), u"5.00"_s, u"20/12/2026"_s);
            QVERIFY2(paid.ok(), qPrintable(paid.error));
        });
        // The backup a restore puts back; then a receipt and a notice it does not know.
        QString error;
        backup::Options at;
        at.time = QDateTime(QDate(2026, 12, 20), QTime(12, 0));
        if (!TestDb::onServer())
            QVERIFY2(backup::make(db.path(), &error, at), qPrintable(error));
        withAccounts([&](store::Connection& conn, store::Accounts& a) {
            const auto paid = a.payment(*a.read(2), u"10.00"_s, u"20/12/2026"_s);
            QVERIFY2(paid.ok(), qPrintable(paid.error));
            const store::Account five = *a.read(5);
            store::notis::Notice n;
            n.tahun = 2026;
            n.bilangan = 1;
            n.account = five.key;
            n.nama = five.value(u"Nama");
            n.umur = {u"50.00"_s, u"0.00"_s, u"0.00"_s, u"0.00"_s, u"0.00"_s};
            n.jumlah = u"50.00"_s;
            n.tarikhBayar = QDate(2027, 1, 3);
            QList<store::notis::Notice> one{n};
            QVERIFY2(store::notis::recordAll(conn, one, &error), qPrintable(error));
        });
        store::journal::setClock({});
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_work.isValid());
        if (TestDb::onServer()) {
            KELUMBAR_SERVER_OR_SKIP(m_server);
            m_start = std::make_unique<TestDb>();
            QVERIFY(m_start->ok());
            fill(*m_start);
            if (QTest::currentTestFailed())
                return;
            const Problems problems = checkFile(m_start->path());
            QVERIFY2(problems.isEmpty(), qPrintable(problems.value(0).second));
            m_startName = store::serverAt(m_start->path())->name;
            return;
        }
        m_template = m_work.filePath(u"template"_s);
        QDir().mkpath(m_template);
        TestDb db(u"rahsia"_s, m_template);
        QVERIFY(db.ok());
        fill(db);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(!QFile::exists(db.path() + u"-wal"_s));
        const Problems problems = checkFile(db.path());
        QVERIFY2(problems.isEmpty(), qPrintable(problems.value(0).second));
        // The TestDb's folder is the template's: what it removes with it is only the template.
        QVERIFY(copyFolder(m_template, m_work.filePath(u"start"_s)));
        m_template = m_work.filePath(u"start"_s);
    }

    // Each check of a run finds what it is there for, in a file changed outside the program.
    void checksFindFaults_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("check");
        QTest::newRow("a receipt number skipped")
            << u"resit"_s << u"UPDATE resit SET bilangan = 3 WHERE bilangan = 2"_s << u"receipts"_s;
        QTest::newRow("a receipt without its payment")
            << u"sejarah"_s << u"UPDATE sejarah SET jenis = 'Kemaskini' WHERE jenis = 'Bayaran'"_s
            << u"receipts"_s;
        QTest::newRow("a notice taken away")
            << u"notis"_s << u"DELETE FROM notis"_s << u"notices"_s;
        QTest::newRow("an entry altered")
            << u"sejarah"_s << u"UPDATE sejarah SET catatan = 'x' WHERE id = 3"_s << u"chain"_s;
        QTest::newRow("an account changed without its entry")
            << u"bil_air"_s << u"UPDATE bil_air SET \"Nama\" = 'Lain' WHERE \"Nama\" = 'Akaun 1'"_s
            << u"accounts"_s;
        QTest::newRow("a block's totals drifted")
            << u"gerai_jumlah"_s << u"DELETE FROM gerai_jumlah WHERE gerai = 'B'"_s << u"kept"_s;
    }

    void checksFindFaults()
    {
        QFETCH(QString, table);
        QFETCH(QString, sql);
        QFETCH(QString, check);
        QTemporaryDir dir;
        TestDb db(u"rahsia"_s, dir.path());
        fill(db);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(checkFile(db.path()).isEmpty());
        db.tamper(table, sql);
        QStringList found;
        for (const auto& [name, why] : checkFile(db.path()))
            found << name;
        QVERIFY2(found.contains(check), qPrintable(found.join(u", "_s)));
    }

    void sweep_data()
    {
        QTest::addColumn<QString>("op");
        for (const OpInfo& i : kOps)
            if (!TestDb::onServer() || (i.op != Op::Backup && i.op != Op::Restore))
                QTest::newRow(i.name) << QString::fromLatin1(i.name);
    }

    void sweep()
    {
        QFETCH(QString, op);
        const OpInfo& info = infoOf(op);
        const QStringList kinds = kindNames();
        const auto fresh = [&] { return this->fresh(op); };

        // The states the operation may leave: before it, and after each part of it, from runs
        // without a fault.
        QString error;
        QList<State> states;
        int statements = 0; // of a run without a failure
        {
            const QString path = fresh();
            QVERIFY(!path.isEmpty());
            const auto before = stateOf(path, info.op, &error);
            QVERIFY2(before, qPrintable(error));
            states << *before;
            discard(path);
        }
        for (int k = 1; k <= (info.op == Op::BankFile ? kBankRows : 1); ++k) {
            const QString path = fresh();
            const Outcome o = runChild(op, kinds.first(), 0, After::Close, path, k);
            QVERIFY2(o.ran, qPrintable(o.why));
            QCOMPARE(o.told.value(0).status, u"stored"_s);
            statements = std::max(statements, o.fault.counted);
            const Problems p = checkFile(path);
            QVERIFY2(p.isEmpty(), qPrintable(p.value(0).first + u": "_s + p.value(0).second));
            const auto after = stateOf(path, info.op, &error);
            QVERIFY2(after, qPrintable(error));
            if (info.op == Op::Restore) {
                // Put in place but its record of the numbers lost not made: what the backup holds.
                const QString from = backup::list(m_template + u"/bil air.db"_s).last().path;
                const auto put = stateOf(from, info.op, &error);
                QVERIFY2(put, qPrintable(error));
                states << *put;
            }
            states << *after;
            QVERIFY2(!(states[states.size() - 2] == *after), "the operation stored nothing");
            discard(path);
        }

        const bool full = fullSweep();
        QMap<QString, int> counts;     // findings by what they are
        QStringList first;             // the first few, as they were found
        QMap<QString, int> toldCounts; // what the first attempts were told
        int runs = 0, fired = 0;
        qint64 spent[3] = {}; // copies, children, checks
        QSet<QString> calls;
        for (int n = 1;; ++n) {
            QVERIFY2(n <= 2000, "the operation never got past its failed calls");
            // The short sweep on a server, where each run costs a database of its own: every
            // fifth statement, and the last three (the commit among them) with every kind.
            const bool last = n > statements - 3;
            if (m_server && !full && n % 5 != 1 && !last)
                continue;
            bool anyFired = false;
            for (int c = 0; c < kinds.size() * 3; ++c) {
                // The short sweep: each way after the failure for each N, with one kind in turn.
                if (!full && c % kinds.size() != n % kinds.size() && !(m_server && last))
                    continue;
                const QString kind = kinds[c % kinds.size()];
                const After after = kAfters[c / kinds.size()];
                QElapsedTimer clock;
                clock.start();
                const QString path = fresh();
                QVERIFY(!path.isEmpty());
                spent[0] += clock.restart();
                const Outcome o = runChild(op, kind, n, after, path);
                spent[1] += clock.restart();
                ++runs;
                const QString run = u"%1 N=%2 %3 (%4), then %5"_s.arg(op)
                                        .arg(n)
                                        .arg(kind, o.fault.fired ? o.fault.what : u"not reached"_s)
                                        .arg(QString::fromLatin1(afterName(after)));
                QStringList toldText;
                if (o.ran)
                    ++toldCounts[o.told.first().status];
                for (const Told& t : o.told)
                    toldText << t.status + (t.detail.trimmed().isEmpty()
                                                ? QString()
                                                : u" \"%1\""_s.arg(t.detail.trimmed()));
                const auto found = [&](const QString& what, const QString& detail) {
                    ++counts[what];
                    const QString line = u"%1: told %2: %3: %4"_s.arg(
                        run, toldText.join(u", then "_s), what, detail);
                    qWarning("%s", qPrintable(line));
                    if (first.size() < 8)
                        first << line;
                };
                if (!o.ran) {
                    found(u"child"_s, o.why);
                    discard(path);
                    continue;
                }
                anyFired = anyFired || o.fault.fired;
                fired += o.fault.fired;
                if (o.fault.fired)
                    calls << o.fault.what.section(u' ', 0, 0);

                for (const auto& [check, why] : checkFile(path))
                    found(check, why);
                // What the clerk reads: why it was not stored, in words, as the failure was (the
                // figures given are sound, so a refusal of them is no answer), and on a file no
                // word of a server.
                for (const Told& t : o.told) {
                    if (t.status == u"refused")
                        found(u"told refused"_s, t.detail);
                    else if (t.status != u"stored" && t.detail.trimmed().isEmpty())
                        found(u"told no reason"_s, t.status);
                    if (!m_server && t.detail.contains(u"pelayan"_s))
                        found(u"told of a server on a file"_s, t.detail);
                }

                // The parts stored, as told: each attempt's count; a restore retried is the same
                // restore again, not a second one.
                int low = 0, high = 0;
                for (const Told& t : o.told) {
                    const bool unknown = t.status == u"unknown";
                    const int l = unknown ? 0 : t.units, h = unknown ? info.units : t.units;
                    if (info.op == Op::Restore) {
                        low = std::max(low, l);
                        high = std::max(high, h);
                    } else {
                        low += l;
                        high += h;
                    }
                }
                const auto now = stateOf(path, info.op, &error);
                if (!now) {
                    found(u"state"_s, error);
                } else {
                    int held = -1;
                    for (int k = 0; k < states.size(); ++k)
                        if (states[k] == *now)
                            held = k;
                    if (held < 0)
                        found(u"neither none nor whole"_s,
                              describe(*now, states[std::clamp(high, 0, int(states.size()) - 1)]));
                    else if (held > high)
                        found(
                            u"told not stored but stored"_s,
                            u"%1 of %2 parts held, %3 told"_s.arg(held).arg(info.units).arg(high));
                    else if (held < low)
                        found(u"told stored but not stored"_s,
                              u"%1 of %2 parts held, %3 told"_s.arg(held).arg(info.units).arg(low));
                }
                if (qEnvironmentVariableIsSet("KELUMBAR_SWEEP_VERBOSE"))
                    qInfo("%s: told %s", qPrintable(run), qPrintable(toldText.join(u", then "_s)));
                spent[2] += clock.restart();
                discard(path);
                spent[0] += clock.elapsed();
            }
            if (!anyFired)
                break;
        }
        QStringList summary;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            summary << u"%1: %2"_s.arg(it.key()).arg(it.value());
        QStringList toldSummary;
        for (auto it = toldCounts.cbegin(); it != toldCounts.cend(); ++it)
            toldSummary << u"%1 %2"_s.arg(it.key()).arg(it.value());
        QStringList callList(calls.begin(), calls.end());
        callList.sort();
        qInfo("%s: %.1f s making and taking away copies, %.1f s in children, %.1f s checking",
              qPrintable(op), spent[0] / 1000.0, spent[1] / 1000.0, spent[2] / 1000.0);
        qInfo("%s: %d runs, %d with the failure reached (%s), told %s; findings: %s",
              qPrintable(op), runs, fired, qPrintable(callList.join(u", "_s)),
              qPrintable(toldSummary.join(u", "_s)),
              summary.isEmpty() ? "none" : qPrintable(summary.join(u"; "_s)));
        QVERIFY2(fired > 0, "no failure was reached");
        QVERIFY2(counts.isEmpty(), qPrintable(summary.join(u"; "_s) + u"\n"_s + first.join(u'\n')));
    }
};

int main(int argc, char** argv)
{
    if (argc == 8 && qstrcmp(argv[1], "--child") == 0) {
        QCoreApplication app(argc, argv);
        const QString after = QString::fromLatin1(argv[5]);
        After a = After::Close;
        for (After x : kAfters)
            if (QLatin1StringView(afterName(x)) == after)
                a = x;
        return child(QString::fromLatin1(argv[2]), QString::fromLatin1(argv[3]),
                     QString::fromLatin1(argv[4]).toInt(), a, QString::fromLocal8Bit(argv[6]),
                     QString::fromLatin1(argv[7]).toInt());
    }
    QCoreApplication app(argc, argv);
    TestSweep t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_sweep.moc"
