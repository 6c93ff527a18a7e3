// The start on a file that SQLite finds damaged, and on one that another program changed.
#include "app/startup.h"
#include "backup/sandaran.h"
#include "store/journal/journal.h"
#include "store/operations/accounts.h"
#include "store/reads/kept.h"
#include "store/schema/connection.h"
#include "store/steps/database.h"
#include "support/scripted_dialogs.h"
#include "support/testdb.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace kelumbar;

namespace {

// Reads on a connection of the test's own, as a tool outside the program would.
template <typename F> auto outside(const QString& path, F f)
{
    static int n = 0;
    const QString name = u"luar-%1"_s.arg(++n);
    decltype(f(std::declval<QSqlDatabase&>())) out{};
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        db.setDatabaseName(path);
        if (db.open())
            out = f(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return out;
}

QStringList query(const QString& path, const QString& sql)
{
    return outside(path, [&](QSqlDatabase& db) {
        QSqlQuery q(db);
        QStringList out;
        if (!q.exec(sql))
            return QStringList{u"!"_s + q.lastError().text()};
        while (q.next())
            out << q.value(0).toString();
        return out;
    });
}

QByteArray bytesOf(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAt(const QString& file, qint64 offset, const QByteArray& bytes)
{
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.seek(offset));
    QCOMPARE(f.write(bytes), bytes.size());
}

QByteArray randomBytes(int n, quint32 seed)
{
    QRandomGenerator g(seed);
    QByteArray out(n, 0);
    for (char& c : out)
        c = char(g.bounded(256));
    return out;
}

// The folder of a database with accounts in several blocks over many pages, a journal of their
// payments, receipts, and one backup that passes its checks.
struct Made
{
    QTemporaryDir dir;
    QString path;
    QDateTime backupTime;
    qint64 accounts = 0;
};

void fill(const QString& folder, Made* made)
{
    TestDb db(u"rahsia"_s, folder);
    QVERIFY(db.ok());
    for (int i = 0; i < 240; ++i)
        db.addAccount(
            {{u"Gerai"_s, u"BLOK %1"_s.arg(i % 6)},
             {u"Nama"_s, u"Pemilik gerai nombor %1 dengan nama yang agak panjang"_s.arg(i)},
             {u"No"_s, QString::number(i)},
             {u"Jumlah_perlu_bayar"_s, u"25.00"_s},
             {u"Bil_semasa"_s, u"25.00"_s}});
    store::Connection conn(db.path());
    QVERIFY(conn.open(nullptr));
    store::Accounts accounts(conn);
    const QStringList keys = query(db.path(), u"SELECT turutan FROM bil_air ORDER BY turutan"_s);
    for (int i = 0; i < 120; ++i) {
        const auto a = accounts.read(keys[i].toLongLong());
        QVERIFY(a);
        QVERIFY(accounts.payment(*a, u"5.00"_s, u"04/01/2027"_s).ok());
    }
    conn.close();
    QString why;
    const auto b = backup::make(db.path(), &why);
    QVERIFY2(b, qPrintable(why));
    made->backupTime = b->backup.time;
    made->accounts = 240;
    made->path = db.path();
}

// The pages of a table or index, by dbstat.
QList<qint64> pagesOf(const QString& path, const QString& name, const QString& type)
{
    QList<qint64> out;
    for (const QString& p :
         query(path, u"SELECT pageno FROM dbstat WHERE name = '%1' AND pagetype = '%2' ORDER BY "
                     "pageno"_s.arg(name, type)))
        out << p.toLongLong();
    return out;
}

struct Damage
{
    const char* name;
    std::function<void(const QString& path)> apply;
};

// The file the damaged ones are copies of: their pages are found in it, so that no connection
// opens a damaged copy (one would take a WAL beside it in).
QString pristine;

// Random bytes over `length` bytes of the middle page of `name`'s pages of `type` from
// `offset` within it.
Damage overPage(const char* label, QString name, QString type, int offset, int length)
{
    return {label, [=](const QString& path) {
                const QList<qint64> pages = pagesOf(pristine, name, type);
                QVERIFY2(!pages.isEmpty(), qPrintable(name + u' ' + type));
                const qint64 page = pages[pages.size() / 2];
                writeAt(path, (page - 1) * 4096 + offset, randomBytes(length, quint32(page)));
            }};
}

QList<Damage> damages()
{
    return {
        overPage("bil_air leaf page, whole", u"bil_air"_s, u"leaf"_s, 0, 4096),
        overPage("bil_air leaf page, its header", u"bil_air"_s, u"leaf"_s, 0, 12),
        overPage("bil_air leaf page, its cell pointers", u"bil_air"_s, u"leaf"_s, 8, 40),
        overPage("bil_air interior page", u"bil_air"_s, u"internal"_s, 0, 4096),
        overPage("index on the block, leaf page", u"bil_air_gerai"_s, u"leaf"_s, 0, 4096),
        overPage("index of the kept order, leaf page", u"bil_air_susun"_s, u"leaf"_s, 0, 4096),
        overPage("sejarah leaf page", u"sejarah"_s, u"leaf"_s, 0, 4096),
        overPage("sejarah leaf page, its header", u"sejarah"_s, u"leaf"_s, 0, 8),
        overPage("resit leaf page", u"resit"_s, u"leaf"_s, 0, 4096),
        {"header's page count, larger",
         [](const QString& path) {
             const QByteArray h = bytesOf(path).left(100);
             const quint32 pages = qFromBigEndian<quint32>(h.constData() + 28);
             QByteArray b(4, 0);
             qToBigEndian<quint32>(pages + 7, b.data());
             writeAt(path, 28, b);
         }},
        {"header's page count, smaller",
         [](const QString& path) {
             const QByteArray h = bytesOf(path).left(100);
             const quint32 pages = qFromBigEndian<quint32>(h.constData() + 28);
             QByteArray b(4, 0);
             qToBigEndian<quint32>(pages - 5, b.data());
             writeAt(path, 28, b);
         }},
        {"sqlite_master page",
         [](const QString& path) { writeAt(path, 100 + 8, randomBytes(64, 7)); }},
    };
}

void copyFolder(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    const QDir src(from);
    for (const QFileInfo& f : src.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (f.isDir())
            copyFolder(f.absoluteFilePath(), QDir(to).filePath(f.fileName()));
        else
            QVERIFY(QFile::copy(f.absoluteFilePath(), QDir(to).filePath(f.fileName())));
    }
}

} // namespace

class TestDamaged : public QObject
{
    Q_OBJECT

    Made m_made;

private Q_SLOTS:
    void initTestCase()
    {
        if (TestDb::onServer())
            QSKIP("SQLite's own check of a file: a server has its own");
        fill(m_made.dir.path(), &m_made);
        pristine = m_made.path;
        QVERIFY(!QFileInfo::exists(m_made.path + u"-wal"_s));
        QVERIFY(store::damageOf(m_made.path).isEmpty());
    }

    void damagedFileIsRefusedAndItsBackupRestored_data()
    {
        QTest::addColumn<int>("which");
        const QList<Damage> all = damages();
        for (int i = 0; i < all.size(); ++i)
            QTest::newRow(all[i].name) << i;
    }
    void damagedFileIsRefusedAndItsBackupRestored()
    {
        QFETCH(int, which);
        // Once refused (the clerk says no), once restored.
        for (const bool restore : {false, true}) {
            QTemporaryDir dir;
            copyFolder(m_made.dir.path(), dir.path());
            const QString path = dir.filePath(u"bil air.db"_s);
            damages()[which].apply(path);
            if (QTest::currentTestFailed())
                return;
            const QByteArray damaged = bytesOf(path);
            const QStringList before = QDir(dir.path()).entryList(QDir::Files);
            QVERIFY(!store::damageOf(path).isEmpty());

            ScriptedDialogs d;
            restore ? d.yes() : d.no();
            const app::Start started = app::prepareDatabase(path, d);
            QVERIFY(!d.shown.isEmpty());
            QCOMPARE(d.shown[0].kind, ScriptedDialogs::Kind::Question);
            QVERIFY2(d.shown[0].text.startsWith(u"Fail pangkalan data rosak: "_s),
                     qPrintable(d.shown[0].text));
            QVERIFY2(d.shown[0].text.endsWith(u"Pulihkan sandaran %1?"_s.arg(
                         m_made.backupTime.toString(u"dd/MM/yyyy HH:mm:ss"_s))),
                     qPrintable(d.shown[0].text));
            if (!restore) {
                QCOMPARE(started, app::Start::Failed);
                // Nothing written: the file's bytes, and no file beside it.
                QVERIFY(bytesOf(path) == damaged);
                QCOMPARE(QDir(dir.path()).entryList(QDir::Files), before);
                continue;
            }
            QCOMPARE(started, app::Start::Ready);
            QCOMPARE(d.shown.last().kind, ScriptedDialogs::Kind::Notice);
            // The damaged file is kept aside, byte for byte as it was.
            const QStringList kept =
                QDir(dir.path()).entryList({u"bil air-rosak-*.db"_s}, QDir::Files);
            QCOMPARE(kept.size(), 1);
            QVERIFY(bytesOf(dir.filePath(kept[0])) == damaged);
            QVERIFY(d.shown.last().text.contains(kept[0]));
            // The file in place is the backup's, whole, with the restore's entry.
            QVERIFY(store::damageOf(path).isEmpty());
            QVERIFY(store::checkDatabase(path).isEmpty());
            QCOMPARE(query(path, u"SELECT COUNT(*) FROM bil_air"_s),
                     QStringList{QString::number(m_made.accounts)});
            QCOMPARE(query(path, u"SELECT jenis FROM sejarah ORDER BY id DESC LIMIT 1"_s),
                     QStringList{store::journal::name(store::journal::Kind::Pemulihan)});
            QVERIFY(query(path, u"SELECT catatan FROM sejarah ORDER BY id DESC LIMIT 1"_s)
                        .value(0)
                        .contains(kept[0]));
            // A second start finds nothing to say.
            ScriptedDialogs again;
            QCOMPARE(app::prepareDatabase(path, again), app::Start::Ready);
            QCOMPARE(again.shown.size(), 0);
        }
    }

    void damagedFileLeftWithItsWalKeepsBoth()
    {
        // A program killed with a store in the WAL: the WAL goes with the damaged file, and the
        // file put in place never reads its pages.
        QTemporaryDir live, dir;
        copyFolder(m_made.dir.path(), live.path());
        copyFolder(m_made.dir.path(), dir.path());
        const QString path = dir.filePath(u"bil air.db"_s);
        QVERIFY(QFile::remove(path));
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"terbunuh"_s);
            db.setDatabaseName(live.filePath(u"bil air.db"_s));
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec(u"UPDATE bil_air SET \"Nama\" = 'DALAM WAL' WHERE \"No\" = '1'"_s));
            // Copied while the connection holds the WAL, as a kill leaves it.
            QVERIFY(QFile::copy(live.filePath(u"bil air.db"_s), path));
            QVERIFY(QFile::copy(live.filePath(u"bil air.db-wal"_s), path + u"-wal"_s));
            db.close();
        }
        QSqlDatabase::removeDatabase(u"terbunuh"_s);
        damages()[6].apply(path); // a page of the journal, which the WAL does not hold
        const QByteArray damaged = bytesOf(path), wal = bytesOf(path + u"-wal"_s);
        QVERIFY(!wal.isEmpty());

        ScriptedDialogs refused;
        refused.no();
        QCOMPARE(app::prepareDatabase(path, refused), app::Start::Failed);
        QVERIFY(refused.shown[0].text.startsWith(u"Fail pangkalan data rosak: "_s));
        QVERIFY(bytesOf(path) == damaged);
        QVERIFY(bytesOf(path + u"-wal"_s) == wal);

        ScriptedDialogs d;
        d.yes();
        QCOMPARE(app::prepareDatabase(path, d), app::Start::Ready);
        const QStringList kept = QDir(dir.path()).entryList({u"bil air-rosak-*.db"_s}, QDir::Files);
        QCOMPARE(kept.size(), 1);
        QVERIFY(bytesOf(dir.filePath(kept[0])) == damaged);
        QVERIFY(bytesOf(dir.filePath(kept[0]) + u"-wal"_s) == wal);
        QVERIFY(store::damageOf(path).isEmpty());
        QCOMPARE(query(path, u"SELECT COUNT(*) FROM bil_air WHERE \"Nama\" = 'DALAM WAL'"_s),
                 QStringList{u"0"_s});
        QCOMPARE(query(path, u"SELECT COUNT(*) FROM bil_air"_s),
                 QStringList{QString::number(m_made.accounts)});
    }

    void receiptsIssuedAfterTheBackupAreNamedAndRecordedLost()
    {
        QTemporaryDir dir;
        copyFolder(m_made.dir.path(), dir.path());
        const QString path = dir.filePath(u"bil air.db"_s);
        {
            store::Connection conn(path);
            QVERIFY(conn.open(nullptr));
            store::Accounts accounts(conn);
            const qint64 key =
                query(path, u"SELECT turutan FROM bil_air ORDER BY turutan DESC LIMIT 1"_s)
                    .value(0)
                    .toLongLong();
            const auto a = accounts.read(key);
            QVERIFY(a);
            QVERIFY(accounts.payment(*a, u"2.00"_s, u"04/01/2027"_s).ok());
            conn.close();
        }
        const QString number =
            query(path, u"SELECT tahun || '/' || substr('000000' || bilangan, -6) FROM resit "
                        "ORDER BY tahun DESC, bilangan DESC LIMIT 1"_s)
                .value(0);
        damages()[0].apply(path);
        ScriptedDialogs d;
        d.yes();
        QCOMPARE(app::prepareDatabase(path, d), app::Start::Ready);
        QVERIFY2(d.shown[0].text.contains(
                     u"1 resit (%1) dikeluarkan selepas sandaran ini."_s.arg(number)),
                 qPrintable(d.shown[0].text));
        // The restored file's series goes on after it.
        QCOMPARE(query(path, u"SELECT tahun || '/' || substr('000000' || bilangan, -6) FROM "
                             "resit_hilang"_s),
                 QStringList{number});
    }

    void damagedFileWithoutABackupIsToldAndLeft()
    {
        QTemporaryDir dir;
        copyFolder(m_made.dir.path(), dir.path());
        QVERIFY(QDir(dir.filePath(u"sandaran"_s)).removeRecursively());
        const QString path = dir.filePath(u"bil air.db"_s);
        damages()[0].apply(path);
        const QByteArray damaged = bytesOf(path);
        const QStringList before = QDir(dir.path()).entryList(QDir::Files);

        ScriptedDialogs d;
        QCOMPARE(app::prepareDatabase(path, d), app::Start::Failed);
        QCOMPARE(d.shown.size(), 1);
        QCOMPARE(d.shown[0].kind, ScriptedDialogs::Kind::Notice);
        QVERIFY2(d.shown[0].text.startsWith(u"Fail pangkalan data rosak: "_s),
                 qPrintable(d.shown[0].text));
        QVERIFY(!d.shown[0].text.contains(u"Pulihkan"_s));
        QVERIFY(bytesOf(path) == damaged);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), before);
    }

    void aBackupThatFailsItsChecksIsNotOffered()
    {
        // Two backups: the newer one damaged too; the older, sound one is offered.
        QTemporaryDir dir;
        copyFolder(m_made.dir.path(), dir.path());
        const QString path = dir.filePath(u"bil air.db"_s);
        const QString newer = dir.filePath(u"sandaran/bil air-%1.db"_s.arg(
            m_made.backupTime.addSecs(60).toString(u"yyyyMMdd-HHmmss"_s)));
        QVERIFY(QFile::copy(path, newer));
        damages()[0].apply(newer);
        damages()[0].apply(path);
        ScriptedDialogs d;
        d.no();
        QCOMPARE(app::prepareDatabase(path, d), app::Start::Failed);
        QVERIFY(d.shown[0].text.endsWith(
            u"Pulihkan sandaran %1?"_s.arg(m_made.backupTime.toString(u"dd/MM/yyyy HH:mm:ss"_s))));
    }

    // --- Changed by another program ---------------------------------------------------------

    void changeOutsideTheProgramIsFoundAtStart_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("block"); // a block the go-to must find
        QTest::newRow("a new block") << u"INSERT INTO bil_air (\"Gerai\", \"Nama\", \"No\", "
                                        "\"Bil_semasa\", \"Jumlah_perlu_bayar\") VALUES ('BLOK "
                                        "BARU', 'Ali', '1', '7.00', '7.00')"_s
                                     << u"BLOK BARU"_s;
        QTest::newRow("an amount changed")
            << u"UPDATE bil_air SET \"Jumlah_perlu_bayar\" = '99.99' WHERE \"No\" = '3'"_s
            << u"BLOK 3"_s;
        QTest::newRow("a row deleted")
            << u"DELETE FROM bil_air WHERE \"No\" = '4'"_s << u"BLOK 4"_s;
        QTest::newRow("a block renamed")
            << u"UPDATE bil_air SET \"Gerai\" = 'BLOK LAIN' WHERE \"Gerai\" = 'BLOK 5'"_s
            << u"BLOK LAIN"_s;
    }
    void changeOutsideTheProgramIsFoundAtStart()
    {
        QFETCH(QString, sql);
        QFETCH(QString, block);
        QTemporaryDir dir;
        copyFolder(m_made.dir.path(), dir.path());
        const QString path = dir.filePath(u"bil air.db"_s);
        {
            ScriptedDialogs d;
            QCOMPARE(app::prepareDatabase(path, d), app::Start::Ready);
            QCOMPARE(d.shown.size(), 0);
        }
        QVERIFY(outside(path, [&](QSqlDatabase& db) { return QSqlQuery(db).exec(sql); }));

        ScriptedDialogs d;
        QCOMPARE(app::prepareDatabase(path, d), app::Start::Ready);
        QCOMPARE(d.shown.size(), 1);
        QCOMPARE(d.shown[0].text, u"Fail pangkalan data telah diubah di luar program; susunan "
                                  "dan jumlah gerai telah dikira semula."_s);

        store::Connection conn(path);
        QVERIFY(conn.open(nullptr));
        std::optional<qint64> first;
        QVERIFY(store::kept::firstOfBlock(conn.database(), block, &first));
        QVERIFY2(first.has_value(), qPrintable(block));
        QCOMPARE(QString::number(*first),
                 query(path, u"SELECT turutan FROM bil_air WHERE \"Gerai\" = '%1' ORDER BY "
                             "susunan LIMIT 1"_s.arg(block))
                     .value(0));
        // Every block's totals are its rows'.
        for (const QString& g : query(path, u"SELECT DISTINCT \"Gerai\" FROM bil_air"_s)) {
            const auto t = store::kept::totalsOf(conn.database(), g);
            QVERIFY(t);
            QCOMPARE(QString::number(t->count),
                     query(path, u"SELECT COUNT(*) FROM bil_air WHERE \"Gerai\" = '%1'"_s.arg(g))
                         .value(0));
            const QString owed =
                query(path, u"SELECT CAST(ROUND(SUM(CAST(\"Jumlah_perlu_bayar\" AS REAL)) * 100) "
                            "AS INTEGER) FROM bil_air WHERE \"Gerai\" = '%1'"_s.arg(g))
                    .value(0);
            QCOMPARE(QString::number(t->sums[3].count()), owed);
        }
        conn.close();
        // Made again once: the next start has nothing to say.
        ScriptedDialogs again;
        QCOMPARE(app::prepareDatabase(path, again), app::Start::Ready);
        QCOMPARE(again.shown.size(), 0);
    }
};

QTEST_MAIN(TestDamaged)
#include "test_damaged.moc"
