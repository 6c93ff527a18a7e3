// A child process keeps recording notices of arrears, a few at a time as "Cetak Notis" records a
// printed batch, and is killed with SIGKILL at random moments. After every kill each series (kind
// and year) runs 1, 2, 3... without a gap or a number twice, every notice has its journal entry of
// its kind and every notice entry its notice, the chain is whole, and every batch the child
// reported is there. The number of kills is KELUMBAR_NOTICE_KILLS (15, on a server 6).
#include "arrears.h"
#include "store/operations/notis.h"
#include "store/steps/database.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <csignal>
#include <cstdio>

using namespace Qt::StringLiterals;
using namespace kelumbar;
using store::notis::Jenis;

namespace {

constexpr int kAccounts = 200;

// The child: records batches forever, each reported once committed.
int child(const QString& path)
{
    store::Connection conn(path);
    QString why;
    if (!conn.open(&why)) {
        std::fprintf(stderr, "%s\n", qPrintable(why));
        return 2;
    }
    // Ready: the kills fall among the stores, not in the opening.
    std::printf("sedia\n");
    std::fflush(stdout);
    QRandomGenerator rng(quint32(QCoreApplication::applicationPid()));
    for (;;) {
        QList<store::notis::Notice> batch;
        QMap<Jenis, qint64> next;
        for (Jenis j : {Jenis::Peringatan, Jenis::Pemotongan})
            next[j] = store::notis::highest(conn.database(), j, 2026) + 1;
        const int n = int(rng.bounded(1, 4));
        for (int i = 0; i < n; ++i) {
            store::notis::Notice x;
            x.jenis = rng.bounded(3) ? Jenis::Peringatan : Jenis::Pemotongan;
            x.tahun = 2026;
            x.bilangan = next[x.jenis]++;
            x.account = qint64(rng.bounded(1, kAccounts + 1));
            x.nama = u"Pemilik %1"_s.arg(x.account);
            x.umur = {u"10.00"_s, u"0.00"_s, u"0.00"_s, u"0.00"_s, u"0.00"_s};
            x.jumlah = u"10.00"_s;
            x.tarikhBayar = QDate(2026, 12, 31);
            batch << x;
        }
        QString error;
        if (!store::notis::recordAll(conn, batch, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 3;
        }
        std::printf("NOTIS %lld\n", static_cast<long long>(batch.size()));
        std::fflush(stdout);
    }
}

int killsWanted()
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("KELUMBAR_NOTICE_KILLS", &ok);
    // On a server every round opens its connections there: fewer rounds by default.
    return ok && n > 0 ? n : TestDb::onServer() ? 6 : 15;
}

// Each series whole and every notice with its entry: the count of notices, or -1 (and why).
qint64 checkSeries(const QSqlDatabase& db, QString* why)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.exec(u"SELECT n.jenis, n.tahun, n.bilangan, s.jenis, s.turutan = n.turutan FROM notis n "
           "LEFT JOIN sejarah s ON s.id = n.sejarah ORDER BY n.jenis, n.tahun, n.bilangan"_s);
    QString series;
    qint64 expected = 1, count = 0;
    while (q.next()) {
        const QString s = q.value(0).toString() + q.value(1).toString();
        if (s != series) {
            series = s;
            expected = 1;
        }
        if (q.value(2).toLongLong() != expected) {
            *why = u"%1/%2: %3 where %4 was due"_s.arg(q.value(0).toString(), q.value(1).toString())
                       .arg(q.value(2).toLongLong())
                       .arg(expected);
            return -1;
        }
        const QString kind =
            q.value(0).toString() == u"NP" ? u"Notis peringatan"_s : u"Notis pemotongan"_s;
        if (q.value(3).toString() != kind || !q.value(4).toBool()) {
            *why = u"%1 %2 has no entry of its own"_s.arg(q.value(0).toString()).arg(expected);
            return -1;
        }
        ++expected;
        ++count;
    }
    q.exec(u"SELECT COUNT(*) FROM sejarah s WHERE jenis IN ('Notis peringatan', "
           "'Notis pemotongan') AND NOT EXISTS (SELECT 1 FROM notis n WHERE n.sejarah = s.id)"_s);
    q.next();
    if (const qint64 bare = q.value(0).toLongLong()) {
        *why = u"%1 notice entries without their notice"_s.arg(bare);
        return -1;
    }
    return count;
}

} // namespace

class TestNoticeKill : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void killedAtRandomNumbersNothingTwice()
    {
        Office o;
        for (int i = 0; i < kAccounts; ++i)
            QVERIFY(o.open(u"Blok %1"_s.arg(i / 50), u"Pemilik %1"_s.arg(i + 1),
                           QString::number(i % 50 + 1), u"10.00"_s));
        store::journal::setClock({}); // the child writes at its own time
        qint64 reported = 0, recorded = 0;
        int kills = 0;
        const int wanted = killsWanted();
        QElapsedTimer clock;
        clock.start();
        auto* rng = QRandomGenerator::global();
        while (kills < wanted && clock.elapsed() < 4000LL * wanted) {
            QProcess p;
            p.start(QCoreApplication::applicationFilePath(), {u"--child"_s, o.db.path()});
            QVERIFY(p.waitForStarted());
            QVERIFY2(p.waitForReadyRead(20000) && p.readLine().trimmed() == "sedia",
                     p.readAllStandardError().constData());
            QTest::qWait(int(rng->bounded(30, 300)));
            ::kill(pid_t(p.processId()), SIGKILL);
            QVERIFY(p.waitForFinished(10000));
            QCOMPARE(p.exitStatus(), QProcess::CrashExit);
            ++kills;
            for (const QByteArray& line : p.readAllStandardOutput().split('\n'))
                if (line.startsWith("NOTIS "))
                    reported += line.mid(6).toLongLong();

            // On a server, a connection of the store's; the file is looked at as it lies.
            std::optional<store::Connection> onServer;
            QSqlDatabase check;
            if (TestDb::onServer()) {
                onServer.emplace(o.db.path());
                QVERIFY(onServer->open(nullptr));
                check = onServer->database();
            } else {
                check = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"check"_s);
                check.setDatabaseName(o.db.path());
                QVERIFY(check.open());
            }
            {
                QSqlQuery q(check);
                if (!onServer) {
                    QVERIFY(q.exec(u"PRAGMA integrity_check"_s) && q.next());
                    QCOMPARE(q.value(0).toString(), u"ok"_s);
                }
                QString why;
                recorded = checkSeries(check, &why);
                QVERIFY2(recorded >= 0, qPrintable(why));
                QVERIFY2(recorded >= reported,
                         qPrintable(u"%1 recorded, %2 reported"_s.arg(recorded).arg(reported)));
                const auto chain = store::journal::verify(check);
                QVERIFY2(chain.whole, qPrintable(chain.why));
            }
            check = QSqlDatabase();
            if (onServer) {
                onServer.reset();
            } else {
                QSqlDatabase::database(u"check"_s, false).close();
                QSqlDatabase::removeDatabase(u"check"_s);
            }
            QVERIFY2(store::checkDatabase(o.db.path()).isEmpty(),
                     qPrintable(store::checkDatabase(o.db.path())));
        }
        qInfo("kills survived: %d, notices reported: %lld, recorded: %lld", kills,
              qlonglong(reported), qlonglong(recorded));
        QVERIFY(kills >= wanted * 5 / 6);
        QVERIFY(reported > 0);
    }
};

int main(int argc, char** argv)
{
    if (argc == 3 && qstrcmp(argv[1], "--child") == 0) {
        QCoreApplication app(argc, argv);
        return child(QString::fromLocal8Bit(argv[2]));
    }
    QCoreApplication app(argc, argv);
    TestNoticeKill t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_notice_kill.moc"
