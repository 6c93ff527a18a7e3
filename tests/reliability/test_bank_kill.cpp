// A child process posts a bank's file of payments and is killed with SIGKILL at random moments.
// After every kill the file must be sound and hold whole payments only: each bank transaction
// posted has its payment entry dated by the bank, its receipt and its account's figures, each
// payment entry of the bank its transaction, the receipts numbered without a gap, no transaction
// twice. A last run without a kill posts the rest: every row of the file once.
#include "bank/posting.h"
#include "bank/ref1.h"
#include "store/figures/money.h"
#include "store/journal/journal.h"
#include "store/operations/accounts.h"
#include "store/schema/connection.h"
#include "store/steps/database.h"
#include "support/testdb.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QThread>
#include <QtTest>
#include <csignal>
#include <cstdio>

using namespace Qt::StringLiterals;
using namespace kelumbar;

namespace {

constexpr int kAccounts = 40;
constexpr int kRows = 600;

// Row n pays n sen into account n % kAccounts + 1, at 08:00 and n seconds.
QByteArray bankFile()
{
    QByteArray out = "ID,Tarikh,Amaun,Ref\n";
    for (int n = 1; n <= kRows; ++n)
        out += u"TX%1,%2,%3,%4\n"_s.arg(n)
                   .arg(QDateTime(QDate(2026, 12, 21), QTime(8, 0))
                            .addSecs(n)
                            .toString(u"dd/MM/yyyy HH:mm:ss"_s))
                   .arg(money::text(money::Sen::of(n)))
                   .arg(bank::ref1(n % kAccounts + 1))
                   .toUtf8();
    return out;
}

bank::Profile profile()
{
    bank::Profile p;
    p.nama = u"Ujian"_s;
    return p;
}

// The child: previews the file against the database and posts what is left.
int child(const QString& path, const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return 2;
    store::Connection conn(path);
    if (!conn.open(nullptr))
        return 2;
    store::Accounts accounts(conn);
    const auto p = bank::preview(conn.database(), bank::csv::read(f.readAll()), profile(),
                                 u"ujian.csv"_s, QDate(2026, 12, 31));
    // Each payment told once it is stored, so that the parent kills in the middle of the file.
    const auto posted = bank::post(accounts, p, u"Bank"_s, [](int done, int) {
        std::printf("%d\n", done);
        std::fflush(stdout);
    });
    return posted.failed < 0 ? 0 : 3;
}

// Whole payments only; the count of transactions posted, or -1 with why.
int check(const QString& path, QString* why)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"check"_s);
    db.setDatabaseName(path);
    int posted = -1;
    [&] {
        if (!db.open()) {
            *why = u"cannot open"_s;
            return;
        }
        QSqlQuery q(db);
        if (!q.exec(u"PRAGMA integrity_check"_s) || !q.next() || q.value(0).toString() != u"ok") {
            *why = u"integrity_check"_s;
            return;
        }
        // Every transaction with its receipt and its payment entry, dated as the bank dated it.
        q.exec(u"SELECT b.id_bank, b.masa, r.masa, s.masa, s.jenis, r.amaun, s.catatan FROM "
               u"bayaran_bank b "
               "LEFT JOIN resit r ON r.sejarah = b.sejarah AND r.tahun = b.tahun AND r.bilangan = "
               "b.bilangan "
               "LEFT JOIN sejarah s ON s.id = b.sejarah"_s);
        int n = 0;
        while (q.next()) {
            ++n;
            const int row = q.value(0).toString().mid(2).toInt();
            const QString masa = q.value(1).toString();
            if (q.value(2).toString() != masa || q.value(3).toString() != masa ||
                q.value(4).toString() != u"Bayaran" ||
                !masa.startsWith(QDateTime(QDate(2026, 12, 21), QTime(8, 0))
                                     .addSecs(row)
                                     .toString(Qt::ISODate)) ||
                q.value(5).toString() != money::text(money::Sen::of(row)) ||
                !q.value(6).toString().contains(q.value(0).toString())) {
                *why = u"transaction %1 is not whole"_s.arg(q.value(0).toString());
                return;
            }
        }
        q.exec(u"SELECT COUNT(*) FROM sejarah s WHERE jenis = 'Bayaran' AND NOT EXISTS "
               "(SELECT 1 FROM bayaran_bank b WHERE b.sejarah = s.id)"_s);
        q.next();
        if (q.value(0).toInt() != 0) {
            *why = u"a payment entry without its transaction"_s;
            return;
        }
        q.exec(u"SELECT COUNT(*), MIN(bilangan), MAX(bilangan) FROM resit"_s);
        q.next();
        if (q.value(0).toInt() != n ||
            (n && (q.value(1).toInt() != 1 || q.value(2).toInt() != n))) {
            *why = u"receipts %1 for %2 transactions"_s.arg(q.value(0).toInt()).arg(n);
            return;
        }
        // Each account's total payable is what it owed less what its transactions paid.
        q.exec(
            u"SELECT a.turutan, a.\"Jumlah_perlu_bayar\", (SELECT COUNT(*) FROM sejarah s WHERE "
            u"s.turutan = a.turutan), "
            "(SELECT GROUP_CONCAT(r.amaun, '|') FROM resit r WHERE r.turutan = a.turutan) FROM bil_air a"_s);
        while (q.next()) {
            qint64 paid = 0;
            for (const QString& a : q.value(3).toString().split(u'|', Qt::SkipEmptyParts))
                paid += money::stored(a)->count();
            if (money::stored(q.value(1).toString())->count() != 100000 - paid) {
                *why = u"account %1 holds %2"_s.arg(q.value(0).toLongLong())
                           .arg(q.value(1).toString());
                return;
            }
        }
        const auto chain = store::journal::verify(db);
        if (!chain.whole) {
            *why = chain.why;
            return;
        }
        posted = n;
    }();
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(u"check"_s);
    return posted;
}

} // namespace

class TestBankKill : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void killedWhilePostingLeavesWholePayments()
    {
        TestDb db;
        for (int i = 0; i < kAccounts; ++i)
            db.addAccount({{u"Nama"_s, u"Akaun %1"_s.arg(i + 1)},
                           {u"Gerai"_s, u"Pasar"_s},
                           {u"Jumlah_perlu_bayar"_s, u"1,000.00"_s}});
        const QString file = db.folder() + u"/ujian.csv"_s;
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bankFile());
        f.close();

        auto* rng = QRandomGenerator::global();
        int kills = 0, last = 0;
        for (int round = 0; round < 6; ++round) {
            QProcess p;
            p.start(QCoreApplication::applicationFilePath(), {u"--child"_s, db.path(), file});
            QVERIFY(p.waitForStarted());
            // Killed once it has told of a number of payments stored, and a moment after: in the
            // middle of a payment or between two. A child that has ended is not killed.
            const int wanted = int(rng->bounded(20, 80));
            int told = 0;
            while (told < wanted && p.state() == QProcess::Running && p.waitForReadyRead(10000))
                while (p.canReadLine()) {
                    p.readLine();
                    ++told;
                }
            QThread::usleep(rng->bounded(0, 2000));
            if (p.state() == QProcess::Running && p.processId() > 0) {
                ::kill(pid_t(p.processId()), SIGKILL);
                QVERIFY(p.waitForFinished(10000));
            }
            if (p.exitStatus() == QProcess::NormalExit)
                QCOMPARE(p.exitCode(), 0);
            kills += p.exitStatus() == QProcess::CrashExit;
            QString why;
            const int posted = check(db.path(), &why);
            QVERIFY2(posted >= 0, qPrintable(why));
            QVERIFY(posted >= last);
            last = posted;
            QVERIFY2(store::checkDatabase(db.path()).isEmpty(),
                     qPrintable(store::checkDatabase(db.path())));
        }
        QVERIFY(kills >= 3);
        // The rest, without a kill: every row once.
        QProcess p;
        p.start(QCoreApplication::applicationFilePath(), {u"--child"_s, db.path(), file});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        QString why;
        QCOMPARE(check(db.path(), &why), kRows);
        qInfo("kills: %d, transactions posted before the last run: %d of %d", kills, last, kRows);
    }
};

int main(int argc, char** argv)
{
    if (argc == 4 && qstrcmp(argv[1], "--child") == 0) {
        QCoreApplication app(argc, argv);
        return child(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    QCoreApplication app(argc, argv);
    TestBankKill t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_bank_kill.moc"
