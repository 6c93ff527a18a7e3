#include "import/run.h"
#include "store/operations/password.h"
#include "store/schema/schema.h"
#include "store/steps/database.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace kelumbar;

namespace {

QString fixture(const QString& name)
{
    return qEnvironmentVariable("KELUMBAR_FIXTURES") + u'/' + name;
}

// Taken before and after an import, this shows that a file was not changed by a single byte. A
// file that cannot be opened gives an empty array instead of the 32 bytes of a digest.
QByteArray digest(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Rows of a table as mdbtools' own mdb-export prints them: field names, then one list per row.
QList<QStringList> exported(const QString& mdb, const QString& table)
{
    QProcess p;
    p.start(u"mdb-export"_s, {u"-Q"_s, u"-d"_s, u"\x1f"_s, mdb, table});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    QList<QStringList> rows;
    const QStringList lines =
        QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    for (const QString& line : lines)
        rows << line.split(u'\x1f');
    return rows;
}

// The rows of a table of the new database in key order, the fields named as given.
QList<QStringList> stored(QSqlDatabase& db, const QString& table, const QStringList& fields)
{
    // The names are quoted because they are put into the SQL as they stand, whatever their case or
    // characters.
    QStringList quoted;
    for (const QString& f : fields)
        quoted << u"\"%1\""_s.arg(f);
    QSqlQuery q(db);
    q.exec(u"SELECT %1 FROM \"%2\" ORDER BY turutan"_s.arg(quoted.join(u", "), table));
    QList<QStringList> rows;
    while (q.next()) {
        QStringList row;
        // As text, a NULL becomes an empty string and a number its digits, which is how the values
        // compare with those printed by mdb-export.
        for (int i = 0; i < fields.size(); ++i)
            row << q.value(i).toString();
        rows << row;
    }
    return rows;
}

// A connection of the test's own to a database file, closed with the object.
struct Probe
{
    explicit Probe(const QString& path)
    {
        // The connection has a fixed name, so there can be just one Probe at a time: Qt replaces
        // an existing connection when the same name is added again.
        db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"probe"_s);
        db.setDatabaseName(path);
        db.open();
    }
    ~Probe()
    {
        db.close();
        // The handle has to be let go first, since Qt warns that a connection is still in use when
        // it is removed while a handle to it lives.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(u"probe"_s);
    }
    QSqlDatabase db;
};

// A stand-in for the helper: a shell script that misbehaves in a given way.
QString script(const QTemporaryDir& dir, const QByteArray& body)
{
    const QString path = dir.filePath(u"helper.sh"_s);
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write("#!/bin/sh\n" + body + "\n");
    // The script is closed before it is run, because Linux refuses to execute a file that is still
    // open for writing.
    f.close();
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

QStringList filesIn(const QString& folder)
{
    // Hidden and system files are listed too, so that a leftover working file with a dot in front
    // of its name is not missed. Subfolders are not listed.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

} // namespace

class TestImport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(QFile::exists(fixture(u"bil-air-sample.mdb"_s)),
                 "KELUMBAR_FIXTURES does not hold the samples");
        QVERIFY2(!QStandardPaths::findExecutable(u"mdb-export"_s).isEmpty(),
                 "mdb-export (mdbtools) is missing");
        QVERIFY(QFileInfo(import::helperPath()).isExecutable());
    }

    void samplesAreCopiedWhole_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("Access 2000") << u"bil-air-sample.mdb"_s;
        QTest::newRow("Access 2002-2003") << u"bil-air-sample-v2003.mdb"_s;
    }
    void samplesAreCopiedWhole()
    {
        QFETCH(QString, file);
        const QString source = fixture(file);
        const QByteArray before = digest(source);
        QTemporaryDir dir;
        const QString target = dir.filePath(u"data/bil air.db"_s);
        QList<std::pair<qint64, qint64>> steps;
        const QString message =
            import::importAccess(source, target, {}, [&](qint64 done, qint64 total) {
                steps.append({done, total});
            });
        QVERIFY2(message.isEmpty(), qPrintable(message));
        QCOMPARE(filesIn(dir.filePath(u"data"_s)), QStringList{u"bil air.db"_s});
        QVERIFY(store::checkDatabase(target).isEmpty());
        QCOMPARE(digest(source), before);
        // Progress runs up to every row of the four tables.
        QVERIFY(!steps.isEmpty());
        QCOMPARE(steps.last(), std::make_pair(qint64(52), qint64(52)));
        for (qsizetype i = 1; i < steps.size(); ++i)
            QVERIFY(steps[i].first >= steps[i - 1].first);

        Probe probe(target);
        QVERIFY(probe.db.isOpen());
        const QMap<QString, int> counts{
            {u"password"_s, 1}, {u"Harga"_s, 1}, {u"bil_air"_s, 40}, {u"bil_air_aktif"_s, 10}};
        for (const store::Table& t : store::schema()) {
            // Every field of every row, in the file's own order, as mdbtools prints it.
            const QList<QStringList> want = exported(source, t.name);
            QVERIFY2(!want.isEmpty(), qPrintable(t.name));
            const QStringList header = want.first();
            const QList<QStringList> got = stored(probe.db, t.name, header);
            QCOMPARE(got.size(), counts.value(t.name));
            QCOMPARE(got, want.mid(1));
        }

        QSqlQuery q(probe.db);
        // The whole numbers of Harga are stored as numbers.
        QVERIFY(q.exec(u"SELECT typeof(kiri), typeof(atas), typeof(jenis_kedudukan), "
                       u"jenis_kedudukan, tanda "
                       "FROM Harga"_s) &&
                q.next());
        QCOMPARE(q.value(0).toString(), u"integer"_s);
        QCOMPARE(q.value(1).toString(), u"integer"_s);
        QCOMPARE(q.value(2).toString(), u"integer"_s);
        QCOMPARE(q.value(3).toInt(), 1);
        QCOMPARE(q.value(4).toString(), u"Laporan Bil Air Gerai Majlis"_s);

        // Texts exactly as the old file held them.
        QVERIFY(
            q.exec(
                u"SELECT Nama, Tunggakan, Jumlah_perlu_bayar FROM bil_air WHERE Nama LIKE 'Kamal%'"_s) &&
            q.next());
        QCOMPARE(q.value(1).toString(), u"1,250.00"_s);
        QCOMPARE(q.value(2).toString(), u"1,262.98"_s);
        QVERIFY(
            q.exec(
                u"SELECT BTT, Tarikh_bacaan_semasa, Bacaan_semasa, Jumlah_perlu_bayar FROM bil_air "
                "WHERE Nama = 'Faridah Binti Mansor'"_s) &&
            q.next());
        QCOMPARE(q.value(0).toString(), u"18/02/2024"_s);
        QCOMPARE(q.value(1).toString(), u"18/02/2024"_s);
        QCOMPARE(q.value(2).toString(), u"0"_s);
        QCOMPARE(q.value(3).toString(), u"0"_s);
        QStringList names;
        for (const QStringList& row : stored(probe.db, u"bil_air"_s, {u"Nama"_s}))
            names << row.first();
        QVERIFY(names.contains(u"Jos\u00e9 D'Cruz"_s));
        QVERIFY(names.contains(u"Siti Nur'Aini Binti Hassan"_s));
        QVERIFY(q.exec(u"SELECT BTRM FROM bil_air_aktif WHERE BTRM = '1,200.00'"_s) && q.next());

        // Gerai Tamu stays split in two runs, as the rows were added.
        QStringList runs;
        for (const QStringList& row : stored(probe.db, u"bil_air"_s, {u"Gerai"_s}))
            if (runs.isEmpty() || runs.last() != row.first())
                runs << row.first();
        QCOMPARE(runs, (QStringList{u"Pasar Besar"_s, u"Gerai Tamu"_s, u"Medan Selera"_s,
                                    u"Gerai Tamu"_s, u"Pasar Malam"_s}));

        // The old plain password is kept as it is and still lets the clerk in.
        QVERIFY(q.exec(u"SELECT password FROM password"_s) && q.next());
        const QString password = q.value(0).toString();
        QCOMPARE(password, u"rahsia"_s);
        QVERIFY(store::checkPassword(u"rahsia"_s, password));
        QVERIFY(!store::checkPassword(u"Rahsia"_s, password));
    }

    void badFilesAreRefused_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<qint64>("cut"); // bytes of the sample kept, when not a fixture
        QTest::addColumn<QStringList>("named");
        QTest::newRow("another database (Jet 4)")
            << u"foreign/delTestV2000.mdb"_s << qint64(0)
            << QStringList{u"bukan pangkalan data bil air"_s, u"password"_s, u"Harga"_s,
                           u"bil_air_aktif"_s};
        QTest::newRow("another database (Access 97)")
            << u"foreign/testV1997.mdb"_s << qint64(0)
            << QStringList{u"bukan pangkalan data bil air"_s, u"bil_air"_s};
        QTest::newRow("cut at half") << QString() << qint64(86016) << QStringList{u"rosak"_s};
        QTest::newRow("last pages missing")
            << QString() << qint64(160000) << QStringList{u"rosak"_s, u"bil_air_aktif"_s};
        QTest::newRow("random bytes")
            << QString() << qint64(-1) << QStringList{u"bukan pangkalan data Access"_s};
        QTest::newRow("empty file")
            << QString() << qint64(-2) << QStringList{u"bukan pangkalan data Access"_s};
    }
    void badFilesAreRefused()
    {
        QFETCH(QString, file);
        QFETCH(qint64, cut);
        QFETCH(QStringList, named);
        QTemporaryDir work;
        QString source = fixture(file);
        if (file.isEmpty()) {
            source = work.filePath(u"bil air.mdb"_s);
            QByteArray bytes;
            if (cut > 0) {
                QFile sample(fixture(u"bil-air-sample.mdb"_s));
                QVERIFY(sample.open(QIODevice::ReadOnly));
                bytes = sample.read(cut);
            } else if (cut == -1) {
                bytes.resize(100 * 1024);
                QRandomGenerator gen(20240218);
                gen.fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
            }
            QFile f(source);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        const QByteArray before = digest(source);
        QTemporaryDir dir;
        const QString target = dir.filePath(u"bil air.db"_s);
        const QString message = import::importAccess(source, target);
        QVERIFY(!message.isEmpty());
        QVERIFY2(message.contains(source), qPrintable(message));
        for (const QString& n : std::as_const(named))
            QVERIFY2(message.contains(n), qPrintable(message));
        QCOMPARE(filesIn(dir.path()), QStringList());
        QCOMPARE(digest(source), before);
    }

    // A helper that hangs, runs on, crashes or leaves a bad result is ended and reported,
    // and nothing is left in the folder of the database.
    void misbehavingHelperIsEndedAndReported_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("quiet");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("named");
        QTest::newRow("hangs") << QByteArray("touch \"$2\"\nexec sleep 60") << 300 << 60000
                               << u"terlalu lama"_s;
        QTest::newRow("runs on")
            << QByteArray("touch \"$2\"\nwhile :; do echo progress 1 2; sleep 0.05; done") << 60000
            << 700 << u"terlalu lama"_s;
        QTest::newRow("crashes") << QByteArray("touch \"$2\"\nkill -SEGV $$") << 60000 << 60000
                                 << u"mungkin rosak"_s;
        QTest::newRow("ends without a word")
            << QByteArray("touch \"$2\"\nexit 0") << 60000 << 60000 << u"mungkin rosak"_s;
        QTest::newRow("says ok over a file that is no database")
            << QByteArray("echo 'not a database' > \"$2\"\necho ok 52") << 60000 << 60000
            << u"bukan pangkalan data"_s;
        QTest::newRow("its own message is shown")
            << QByteArray("touch \"$2\"\necho progress 0 5\nprintf 'fail\\nPesanan \\342\\200\\224 "
                          "dua baris\\nkedua\\n'\nexit 1")
            << 60000 << 60000 << u"Pesanan \u2014 dua baris\nkedua"_s;
    }
    void misbehavingHelperIsEndedAndReported()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, quiet);
        QFETCH(int, limit);
        QFETCH(QString, named);
        QTemporaryDir tools;
        QTemporaryDir dir;
        const QString target = dir.filePath(u"bil air.db"_s);
        import::RunOptions options;
        options.helper = script(tools, body);
        options.quietLimitMs = quiet;
        options.limitMs = limit;
        const QString message =
            import::importAccess(fixture(u"bil-air-sample.mdb"_s), target, options);
        QVERIFY2(message.contains(named), qPrintable(message));
        QCOMPARE(filesIn(dir.path()), QStringList());
    }

    void realHelperPastItsLimitIsEnded()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(u"bil air.db"_s);
        import::RunOptions options;
        options.limitMs = 1;
        const QString message =
            import::importAccess(fixture(u"bil-air-sample.mdb"_s), target, options);
        QVERIFY2(message.contains(u"terlalu lama"_s), qPrintable(message));
        QCOMPARE(filesIn(dir.path()), QStringList());
    }

    void missingHelperIsReported()
    {
        QTemporaryDir dir;
        import::RunOptions options;
        options.helper = dir.filePath(u"no-such-helper"_s);
        const QString message = import::importAccess(fixture(u"bil-air-sample.mdb"_s),
                                                     dir.filePath(u"x.db"_s), options);
        QVERIFY2(message.contains(u"tidak dijumpai"_s), qPrintable(message));
        QCOMPARE(filesIn(dir.path()), QStringList());
    }

    void existingDatabaseIsNeverReplaced()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(u"bil air.db"_s);
        // A valid database already stands at the target. The import has to refuse before writing,
        // so both its bytes and the list of files stay as they were.
        QVERIFY(store::createDatabase(target, store::hashPassword(u"baharu"_s), nullptr));
        const QByteArray before = digest(target);
        const QString message = import::importAccess(fixture(u"bil-air-sample.mdb"_s), target);
        QVERIFY2(message.contains(u"sudah ada"_s), qPrintable(message));
        QCOMPARE(digest(target), before);
        QCOMPARE(filesIn(dir.path()), QStringList{u"bil air.db"_s});
    }

    // The helper, run by hand the wrong way, says how it is used and writes nothing.
    void helperRefusesWrongArguments()
    {
        QProcess p;
        p.start(import::helperPath(), {u"only-one"_s});
        QVERIFY(p.waitForFinished(30000));
        // The exit code means something only after a normal exit, so that is checked first.
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QVERIFY(p.exitCode() != 0);
        // A refusal starts with the same "fail" line as a failed import, so whoever reads the
        // helper's output needs no second form for it.
        QVERIFY(p.readAllStandardOutput().startsWith("fail\n"));
    }
};

// The tests need no window, just processes, files and the database, so they also run where there
// is no display.
QTEST_GUILESS_MAIN(TestImport)
#include "test_import.moc"
