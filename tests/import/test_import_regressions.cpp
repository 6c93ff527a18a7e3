// Files on which the Access reader once hung or crashed, kept from fuzzing: the program
// must end the helper, say why in Malay and leave no database behind.
#include "import/run.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace kelumbar;

class TestImportRegressions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void refusedWithinTheLimit_data()
    {
        QTest::addColumn<QString>("file");
        const QDir dir(QStringLiteral(KELUMBAR_IMPORT_REGRESSIONS));
        QStringList files = dir.entryList(QDir::Files);
        files.removeAll(u"README.md"_s); // where the files come from
        for (const QString& f : std::as_const(files))
            QTest::newRow(qPrintable(f)) << dir.filePath(f);
        QVERIFY(!files.isEmpty());
    }
    void refusedWithinTheLimit()
    {
        QFETCH(QString, file);
        QTemporaryDir dir;
        const QString target = dir.filePath(u"bil air.db"_s);
        import::RunOptions options;
        options.quietLimitMs = 2000;
        options.limitMs = 8000;
        QElapsedTimer t;
        t.start();
        const QString error = import::importAccess(file, target, options);
        QVERIFY(t.elapsed() < 20000);
        QVERIFY(!error.isEmpty());
        QVERIFY(!QFile::exists(target));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestImportRegressions)
#include "test_import_regressions.moc"
