// The restore as one operation of the backup core, without a window: a recording Questions
// answers "Ya" / "Tidak" and notes every question, wait and hand-over of the database in order.
// A good backup is put in place; a refused or damaged file, an open window and another counter
// are told before any question; "Tidak" at either question changes nothing; a file gone after
// the questions fails with the file left as it was; a server's dump is swapped in.
#include "backup/dump_readback.h"
#include "backup/restoring.h"
#include "backup/sandaran.h"
#include "files.h"
#include "restored.h"
#include "store/engine/server.h"
#include "store/schema/connection.h"
#include "store/steps/steps.h"
#include "support/pg_server.h"
#include "support/testdb.h"

#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace kelumbar;
using Kind = backup::RestoreOutcome::Kind;

namespace {

// Answers from a script (none left: "Tidak") and notes every call, in order.
struct Recorder : backup::Questions
{
    QList<bool> answers;
    QStringList windows; // open on the database
    QStringList asked;   // the questions' texts
    QStringList calls;   // "tanya", "tunggu <label>", "lepas", "sambung <replaced>"
    std::function<void()> onRelease;

    bool ask(const QString& text) override
    {
        calls << u"tanya"_s;
        asked << text;
        return !answers.isEmpty() && answers.takeFirst();
    }
    QStringList openWindows() override
    {
        calls << u"tetingkap"_s;
        return windows;
    }
    QString whileWaiting(const QString& label,
                         const std::function<QString(const backup::Progress&)>& work) override
    {
        calls << u"tunggu "_s + label;
        return work([](int) {});
    }
    void release() override
    {
        calls << u"lepas"_s;
        if (onRelease)
            onRelease();
    }
    void resume(bool replaced) override { calls << u"sambung %1"_s.arg(replaced); }
};

const QString kChecking = u"tunggu Fail sedang disemak..."_s;
const QString kRestoring = u"tunggu Pangkalan data sedang dipulihkan..."_s;
const QString kDumpChecking = u"tunggu Sandaran sedang disemak..."_s;

std::optional<backup::Made> makeAt(const QString& path, const QString& time)
{
    backup::Options o;
    o.time = QDateTime::fromString(time, u"yyyy-MM-dd HH:mm:ss"_s);
    QString error;
    auto made = backup::make(path, &error, o);
    if (!made)
        qWarning("make: %s", qPrintable(error));
    return made;
}

// A database of three accounts with a backup of them, and a fourth account added since.
struct Fixture
{
    TestDb db;
    std::optional<backup::Made> chosen;
    Fixture()
    {
        db.addAccount(u"Pasar"_s, u"Ali"_s);
        db.addAccount(u"Pasar"_s, u"Bakar"_s);
        db.addAccount(u"Tamu"_s, u"Chong"_s);
        chosen = makeAt(db.path(), u"2026-12-21 09:15:00"_s);
        db.addAccount(u"Tamu"_s, u"Dewi"_s);
    }
};

const QString kFirstQuestion =
    u"Pulihkan sandaran bertarikh 21/12/2026 09:15:00?\r\nIa mengandungi 3 akaun; fail semasa "
    "mengandungi 4 akaun.\r\nSatu sandaran fail semasa akan dibuat dahulu."_s;
const QString kSecondQuestion = u"Anda pasti? Pangkalan data semasa (4 akaun) akan digantikan "
                                "dengan sandaran bertarikh 21/12/2026 09:15:00 (3 akaun)."_s;

qint64 accountsOn(const store::Server& server)
{
    const QString name = u"ujian-akaun"_s;
    qint64 n = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QPSQL"_s, name);
        if (store::openServer(db, server, nullptr)) {
            QSqlQuery q(db);
            if (q.exec(u"SELECT COUNT(*) FROM bil_air"_s) && q.next())
                n = q.value(0).toLongLong();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return n;
}

} // namespace

class TestRestoring : public QObject
{
    Q_OBJECT

    PgServer* pg = nullptr;

private Q_SLOTS:
    // "Ya" to both questions: the backup is in place, the file as it was kept as the safety
    // backup the clerk is told of; the database is let go before the restore and taken up
    // again as replaced.
    void aGoodBackupIsPutInPlace()
    {
        Fixture f;
        QVERIFY(f.chosen);
        const auto before = backup::contentsOf(f.db.path());
        QVERIFY(before);
        Recorder r;
        r.answers = {true, true};
        const auto done = backup::restoreChosen(f.db.path(), f.chosen->backup.path, r);

        QCOMPARE(r.calls, (QStringList{u"tetingkap"_s, kChecking, u"tanya"_s, u"tanya"_s,
                                       u"lepas"_s, kRestoring, u"sambung 1"_s}));
        QCOMPARE(r.asked, (QStringList{kFirstQuestion, kSecondQuestion}));
        QCOMPARE(done.kind, Kind::Restored);
        QVERIFY(done.replaced);
        const auto backups = backup::list(f.db.path());
        QCOMPARE(backups.size(), 2);
        QCOMPARE(done.keptAs, backups[0].path);
        QCOMPARE(*backup::inspect(backups[0].path), *before);
        QCOMPARE(done.text, u"Pangkalan data telah dipulihkan daripada sandaran bertarikh "
                            "21/12/2026 09:15:00.\r\nFail sebelumnya disimpan sebagai sandaran "
                            "\"%1\".\r\nSila log masuk semula."_s.arg(
                                QDir::toNativeSeparators(backups[0].path)));
        QCOMPARE(restoredFrom(f.db.path(), f.chosen->contents), QString());
        QCOMPARE(f.db.count(u"bil_air"_s), 3);
    }

    // The questions come in order, the second only after "Ya" to the first; "Tidak" to either
    // ends the restore there: the database is never let go, no safety backup is made and the
    // file is as it was.
    void tidakAtEitherQuestionChangesNothing_data()
    {
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<QStringList>("asked");
        QTest::newRow("Tidak at the first") << QList<bool>{false} << QStringList{kFirstQuestion};
        QTest::newRow("Tidak at the second")
            << QList<bool>{true, false} << QStringList{kFirstQuestion, kSecondQuestion};
    }
    void tidakAtEitherQuestionChangesNothing()
    {
        QFETCH(QList<bool>, answers);
        QFETCH(QStringList, asked);
        Fixture f;
        QVERIFY(f.chosen);
        const QByteArray before = hashOf(f.db.path());
        Recorder r;
        r.answers = answers;
        const auto done = backup::restoreChosen(f.db.path(), f.chosen->backup.path, r);
        QCOMPARE(done.kind, Kind::Declined);
        QCOMPARE(done.text, QString());
        QVERIFY(!done.replaced);
        QCOMPARE(r.asked, asked);
        QStringList calls{u"tetingkap"_s, kChecking};
        for (qsizetype i = 0; i < asked.size(); ++i)
            calls << u"tanya"_s;
        QCOMPARE(r.calls, calls);
        QCOMPARE(hashOf(f.db.path()), before);
        QCOMPARE(backup::list(f.db.path()).size(), 1);
    }

    // A file no restore may put in place is refused with its reason before any question, and
    // a window open on the database before the file is even read; nothing changes, not even a
    // safety backup.
    void aRefusedFileIsToldBeforeAnyQuestion_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("named");
        QTest::newRow("random bytes") << u"bytes"_s << u"bukan pangkalan data"_s;
        QTest::newRow("a damaged backup") << u"damaged"_s << u"rosak"_s;
        QTest::newRow("a history rewritten") << u"rewritten"_s << u"tidak lengkap"_s;
        QTest::newRow("a window open") << u"window"_s << QString();
    }
    void aRefusedFileIsToldBeforeAnyQuestion()
    {
        QFETCH(QString, kind);
        QFETCH(QString, named);
        Fixture f;
        QVERIFY(f.chosen);
        QTemporaryDir elsewhere;
        QString file = elsewhere.filePath(u"pilihan.db"_s);
        Recorder r;
        r.answers = {true, true};
        if (kind == u"bytes") {
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            for (int i = 0; i < 8192; ++i)
                out.putChar(char((i * 7919 + 13) % 251));
        } else if (kind == u"damaged") {
            for (int i = 0; i < 300; ++i)
                f.db.addAccount(u"Blok"_s, u"Nama %1"_s.arg(i));
            const auto made = makeAt(f.db.path(), u"2026-12-22 10:00:00"_s);
            QVERIFY(made);
            QVERIFY(QFile::copy(made->backup.path, file));
            QFile out(file);
            QVERIFY(out.open(QIODevice::ReadWrite));
            QVERIFY(out.seek(out.size() / 2));
            out.write(QByteArray(8192, '\x5a'));
        } else if (kind == u"rewritten") {
            // A row of the journal rewritten, its protections put back as the program makes
            // them.
            TestDb other;
            fillAccounts(other.path(), 3, u"Jumlah_perlu_bayar"_s, [](int) { return u"500.00"_s; });
            other.tamper(u"sejarah"_s, u"UPDATE sejarah SET \"Nama\" = 'Lain' WHERE id = 2"_s);
            const auto own = store::triggersOfVersion(store::latestVersion());
            for (const QString& t : {u"sejarah_tiada_ubah"_s, u"sejarah_tiada_padam"_s})
                if (own.contains(t))
                    other.exec(own.value(t));
            QVERIFY(QFile::copy(other.path(), file));
        } else {
            file = f.chosen->backup.path;
            r.windows = {u"Maklumat Bil Pengguna"_s, u"Laporan Dan Cetakan"_s};
        }
        const QByteArray before = hashOf(f.db.path());
        const auto backups = backup::list(f.db.path()).size();
        const auto done = backup::restoreChosen(f.db.path(), file, r);
        if (kind == u"window") {
            QCOMPARE(done.kind, Kind::Refused);
            QCOMPARE(done.text,
                     u"Sila tutup tetingkap Maklumat Bil Pengguna dan Laporan Dan Cetakan dahulu. "
                     "Pangkalan data hanya boleh dipulihkan apabila tetingkap itu ditutup."_s);
            QCOMPARE(r.calls, QStringList{u"tetingkap"_s});
        } else {
            QCOMPARE(done.kind, Kind::Unreadable);
            QVERIFY2(done.text.startsWith(u"Fail ini tidak dapat dipulihkan. "_s) &&
                         done.text.contains(named) &&
                         done.text.endsWith(u"\r\nPangkalan data tidak diubah."_s),
                     qPrintable(done.text));
            QCOMPARE(r.calls, (QStringList{u"tetingkap"_s, kChecking}));
        }
        QVERIFY(!done.replaced);
        QVERIFY(r.asked.isEmpty());
        QCOMPARE(hashOf(f.db.path()), before);
        QCOMPARE(backup::list(f.db.path()).size(), backups);
    }

    // A backup gone after the questions (its stick pulled out) fails the restore: the clerk is
    // told why, the database is taken up again as not replaced and holds what it held.
    void aFileGoneAfterTheQuestionsFails()
    {
        Fixture f;
        QVERIFY(f.chosen);
        QTemporaryDir stick;
        const QString file = stick.filePath(u"pilihan.db"_s);
        QVERIFY(QFile::copy(f.chosen->backup.path, file));
        const auto before = backup::contentsOf(f.db.path());
        Recorder r;
        r.answers = {true, true};
        r.onRelease = [&] { QVERIFY(QFile::remove(file)); };
        const auto done = backup::restoreChosen(f.db.path(), file, r);
        QCOMPARE(done.kind, Kind::Failed);
        QVERIFY(!done.replaced);
        QVERIFY2(done.text.startsWith(u"Fail ini tidak dapat dipulihkan; pangkalan data tidak "
                                      "diubah."_s),
                 qPrintable(done.text));
        QCOMPARE(r.calls, (QStringList{u"tetingkap"_s, kChecking, u"tanya"_s, u"tanya"_s,
                                       u"lepas"_s, kRestoring, u"sambung 0"_s}));
        QCOMPARE(backup::contentsOf(f.db.path()), before);
        QCOMPARE(f.db.count(u"bil_air"_s), 4);
    }

    // On a server the chosen dump is swapped in after its two questions: the clerk is told the
    // name the old database now has, which still holds what it held; "Tidak" to either
    // question leaves the server as it was.
    void aServersDumpIsSwappedIn_data()
    {
        QTest::addColumn<QList<bool>>("answers");
        QTest::newRow("Ya, Ya") << QList<bool>{true, true};
        QTest::newRow("Tidak at the first") << QList<bool>{false};
        QTest::newRow("Tidak at the second") << QList<bool>{true, false};
    }
    void aServersDumpIsSwappedIn()
    {
        QFETCH(QList<bool>, answers);
        KELUMBAR_SERVER_OR_SKIP(pg);
        const QString name = pg->newDatabase(true);
        const QString location = store::locationOf(pg->server(name));
        addAccounts(location, {u"Ali"_s, u"Bakar"_s});
        const auto made = makeAt(location, u"2026-12-21 09:15:00"_s);
        QVERIFY(made);
        addAccounts(location, {u"Chong"_s});
        Recorder r;
        r.answers = answers;
        const auto done = backup::restoreChosen(location, made->backup.path, r);

        const QString first = u"Pulihkan sandaran bertarikh 21/12/2026 09:15:00 ke pelayan?\r\nIa "
                              "mengandungi 2 akaun.\r\nPangkalan data semasa di pelayan tidak "
                              "dibuang: ia disimpan di pelayan dengan nama lain."_s;
        const QString second = u"Anda pasti? Pangkalan data pelayan akan digantikan dengan "
                               "sandaran bertarikh 21/12/2026 09:15:00 (2 akaun)."_s;
        QCOMPARE(r.asked, (QStringList{first, second}.mid(0, qMin(answers.size(), 2))));
        if (answers != QList<bool>{true, true}) {
            QCOMPARE(done.kind, Kind::Declined);
            QVERIFY(!r.calls.contains(u"lepas"_s));
            QCOMPARE(accountsOn(pg->server(name)), 3);
            pg->dropDatabase(name);
            return;
        }
        QCOMPARE(r.calls, (QStringList{u"tetingkap"_s, kDumpChecking, u"tanya"_s, u"tanya"_s,
                                       u"lepas"_s, kRestoring, u"sambung 1"_s}));
        QCOMPARE(done.kind, Kind::Restored);
        QVERIFY(done.replaced);
        QVERIFY2(done.keptAs.startsWith(name + u"_lama_"_s), qPrintable(done.keptAs));
        QCOMPARE(done.text,
                 u"Pangkalan data pelayan telah dipulihkan daripada sandaran bertarikh "
                 "21/12/2026 09:15:00.\r\nPangkalan data sebelumnya disimpan di pelayan sebagai "
                 "\"%1\".\r\nSila log masuk semula."_s.arg(done.keptAs));
        QCOMPARE(accountsOn(pg->server(name)), 2);
        QCOMPARE(accountsOn(pg->server(done.keptAs)), 3);
        pg->dropDatabase(done.keptAs);
        pg->dropDatabase(name);
    }

    // A dump that cannot be read whole, and one restored while another counter holds its
    // share of the counters' lock, are told before any question; the server is as it was.
    void aDumpRefusedIsToldBeforeAnyQuestion_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("cut short") << u"cut"_s;
        QTest::newRow("another counter") << u"counter"_s;
    }
    void aDumpRefusedIsToldBeforeAnyQuestion()
    {
        QFETCH(QString, kind);
        KELUMBAR_SERVER_OR_SKIP(pg);
        const QString name = pg->newDatabase(true);
        const QString location = store::locationOf(pg->server(name));
        addAccounts(location, {u"Ali"_s, u"Bakar"_s});
        const auto made = makeAt(location, u"2026-12-21 09:15:00"_s);
        QVERIFY(made);
        QTemporaryDir elsewhere;
        QString file = made->backup.path;
        const QString other = u"ujian-kaunter-lain"_s;
        if (kind == u"cut") {
            file = elsewhere.filePath(u"pilihan.dump"_s);
            QVERIFY(QFile::copy(made->backup.path, file));
            QFile f(file);
            QVERIFY(f.resize(f.size() / 2));
        } else {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QPSQL"_s, other);
            QVERIFY(store::openServer(db, pg->server(name, u"Kaunter Dua"_s), nullptr));
            QSqlQuery q(db);
            QVERIFY(q.exec(u"SELECT pg_advisory_lock_shared(hashtext('kelumbar'))"_s));
        }
        Recorder r;
        r.answers = {true, true};
        const auto done = backup::restoreChosen(location, file, r);
        if (kind == u"cut") {
            QCOMPARE(done.kind, Kind::Unreadable);
            QVERIFY2(done.text.startsWith(u"Sandaran ini tidak dapat dipulihkan. Sandaran \""_s) &&
                         done.text.endsWith(u"\r\nPangkalan data tidak diubah."_s),
                     qPrintable(done.text));
        } else {
            QCOMPARE(done.kind, Kind::Refused);
            QCOMPARE(done.text,
                     u"Pangkalan data pelayan tidak dapat dipulihkan kerana kaunter Kaunter Dua "
                     "masih menggunakannya. Pemulihan memerlukan pangkalan data itu tanpa kaunter "
                     "lain: minta kaunter itu menutup program Kelumbar dahulu. Tiada apa-apa yang "
                     "diubah."_s);
            QSqlDatabase::database(other, false).close();
            QSqlDatabase::removeDatabase(other);
        }
        QCOMPARE(r.calls, (QStringList{u"tetingkap"_s, kDumpChecking}));
        QVERIFY(r.asked.isEmpty());
        QVERIFY(!done.replaced);
        QCOMPARE(accountsOn(pg->server(name)), 2);
        pg->dropDatabase(name);
    }
};

QTEST_GUILESS_MAIN(TestRestoring)
#include "test_restoring.moc"
