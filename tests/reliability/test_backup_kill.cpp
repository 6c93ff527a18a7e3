// A child process makes backup after backup of a database and is killed with SIGKILL: at
// random moments, in the middle of writing a copy, and just after a copy was written, while it
// is being checked. After every kill each file counted as a backup passes its checks and holds the
// database; what the killed backup left behind is no backup, and the next backup removes it.
// The number of kills is KELUMBAR_BACKUP_KILLS (20).
#include "backup/sandaran.h"
#include "store/journal/journal.h"
#include "store/schema/connection.h"
#include "support/testdb.h"

#include <QCoreApplication>
#include <QDir>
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

void say(const char* what)
{
    std::printf("%s\n", what);
    std::fflush(stdout);
}

// The child: backups for ever, saying when a copy is half written, when it is written and
// when a backup is made; it lingers at the first two as a larger database would.
int child(const QString& path)
{
    backup::Options o;
    o.progress = [](int permille) {
        if (permille > 0 && permille < 900) {
            say("COPYING");
            QThread::msleep(20);
        }
    };
    o.afterWrite = [](const QString&) {
        say("WRITTEN");
        QThread::msleep(20);
    };
    for (;;) {
        QString error;
        if (!backup::make(path, &error, o)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 3;
        }
        say("MADE");
    }
}

int killsWanted()
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("KELUMBAR_BACKUP_KILLS", &ok);
    return ok && n > 0 ? n : 20;
}

} // namespace

class TestBackupKill : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void killedBackupIsNeverCounted()
    {
        TestDb db;
        {
            store::Connection c(db.path());
            QVERIFY(c.open(nullptr));
            QVERIFY(c.write(
                [](QSqlDatabase& d, QSqlError& err) {
                    QSqlQuery q(d);
                    q.prepare(u"INSERT INTO bil_air (Nama, Gerai) VALUES (?, ?)"_s);
                    store::journal::Writer out(d);
                    for (int i = 0; i < 40000; ++i) {
                        q.addBindValue(u"Nama %1"_s.arg(i));
                        q.addBindValue(u"Blok %1"_s.arg(i / 100));
                        if (!q.exec())
                            return false;
                        const store::journal::Row row{{u"Nama"_s, u"Nama %1"_s.arg(i)}};
                        if (!out.append(store::journal::accountEntry(
                                            store::journal::Kind::AkaunBaru,
                                            q.lastInsertId().toLongLong(), {}, row),
                                        err))
                            return false;
                    }
                    return true;
                },
                nullptr));
        }
        const auto contents = backup::contentsOf(db.path());
        QVERIFY(contents);
        const QString folder = backup::folderOf(db.path());
        auto* rng = QRandomGenerator::global();
        int kills = 0, made = 0, leftBehind = 0;
        for (; kills < killsWanted(); ++kills) {
            QProcess p;
            p.start(QCoreApplication::applicationFilePath(), {u"--child"_s, db.path()});
            QVERIFY(p.waitForStarted());
            if (kills % 3 == 0) {
                QTest::qWait(int(rng->bounded(20, 400)));
            } else {
                // In the middle of the copy, or while it is checked.
                const QByteArray moment = kills % 3 == 1 ? "COPYING" : "WRITTEN";
                while (!p.canReadLine() || !p.readLine().startsWith(moment))
                    QVERIFY2(p.canReadLine() || p.waitForReadyRead(10000),
                             "the child wrote no copy");
            }
            ::kill(pid_t(p.processId()), SIGKILL);
            QVERIFY(p.waitForFinished(10000));
            QCOMPARE(p.exitStatus(), QProcess::CrashExit);
            made += int(p.readAllStandardOutput().count("MADE"));

            // Every backup counted is whole and holds the database; the rest is what a cut-off
            // backup left, under its temporary name.
            const auto backups = backup::list(db.path());
            QStringList counted;
            for (const auto& b : backups) {
                QString error;
                const auto held = backup::inspect(b.path, &error);
                QVERIFY2(held, qPrintable(error));
                QCOMPARE(*held, *contents);
                counted << QFileInfo(b.path).fileName();
            }
            bool left = false;
            for (const QString& f : QDir(folder).entryList(QDir::Files | QDir::Hidden))
                if (!counted.contains(f)) {
                    QVERIFY2(f.contains(u".db.baru"_s), qPrintable(f));
                    left = true;
                }
            leftBehind += int(left);
        }
        qInfo("kills: %d, backups made: %d, kills that left a copy under way: %d", kills, made,
              leftBehind);
        QVERIFY(leftBehind > 0);

        // The next backup passes and takes away what the killed ones left.
        QString error;
        QVERIFY2(backup::make(db.path(), &error), qPrintable(error));
        const auto backups = backup::list(db.path());
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), backups.size());
    }
};

int main(int argc, char** argv)
{
    if (argc == 3 && qstrcmp(argv[1], "--child") == 0) {
        QCoreApplication app(argc, argv);
        return child(QString::fromLocal8Bit(argv[2]));
    }
    QCoreApplication app(argc, argv);
    TestBackupKill t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_backup_kill.moc"
