// Installs the build into a temporary prefix and starts the installed program headless.
#include "store/operations/password.h"
#include "store/steps/database.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace kelumbar;

class TestInstall : public QObject
{
    Q_OBJECT

    QTemporaryDir m_prefix;
    // Output of the install step, kept so that a later slot that misses a file can show what was
    // installed and where.
    QString m_installLog;

    QString installed(const QString& relative) const { return m_prefix.filePath(relative); }

    // The [Desktop Entry] group of the installed menu entry, key by key.
    QMap<QString, QString> desktopEntry() const
    {
        // The map stays empty when the file cannot be opened as well as when the group is missing,
        // so a caller tests for empty before it looks at single keys.
        QMap<QString, QString> entry;
        QFile file(installed(u"share/applications/kelumbar.desktop"_s));
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            return entry;
        bool inGroup = false;
        while (!file.atEnd()) {
            const QString line = QString::fromUtf8(file.readLine()).trimmed();
            // Any other group header ends the wanted group, so a Name or Exec further down, in an
            // action's group for instance, cannot replace the main one. The value is all that
            // follows the first '=': "Exec=a --b=c" gives the key Exec and the value "a --b=c".
            if (line.startsWith(u'['))
                inGroup = line == u"[Desktop Entry]"_s;
            else if (inGroup && line.contains(u'='))
                entry.insert(line.section(u'=', 0, 0), line.section(u'=', 1));
        }
        return entry;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_prefix.isValid());
        QProcess install;
        install.setProcessChannelMode(QProcess::MergedChannels);
        install.start(
            QStringLiteral(KELUMBAR_CMAKE),
            {u"--install"_s, QStringLiteral(KELUMBAR_BUILD_DIR), u"--prefix"_s, m_prefix.path()});
        QVERIFY(install.waitForFinished(120000));
        m_installLog = QString::fromLocal8Bit(install.readAll());
        QVERIFY2(install.exitStatus() == QProcess::NormalExit && install.exitCode() == 0,
                 qPrintable(m_installLog));
    }

    void installsTheProgram()
    {
        const QFileInfo program(installed(u"bin/kelumbar"_s));
        QVERIFY2(program.isFile(), qPrintable(m_installLog));
        QVERIFY(program.isExecutable());
    }

    void installsTheHelperBesideTheProgram()
    {
#ifdef KELUMBAR_IMPORT_HELPER
        const QFileInfo helper(installed(u"bin/"_s + QStringLiteral(KELUMBAR_IMPORT_HELPER)));
        QVERIFY2(helper.isFile(), qPrintable(m_installLog));
        QVERIFY(helper.isExecutable());
        // absolutePath() is the folder without the file name, so this compares the two folders.
        QCOMPARE(helper.absolutePath(), QFileInfo(installed(u"bin/kelumbar"_s)).absolutePath());
#else
        QSKIP("this build has no import helper");
#endif
    }

    void installsTheMenuEntry()
    {
        const auto entry = desktopEntry();
        QVERIFY2(!entry.isEmpty(), qPrintable(m_installLog));
        QCOMPARE(entry.value(u"Type"_s), u"Application"_s);
        QCOMPARE(entry.value(u"Name"_s), u"Kelumbar"_s);
        QCOMPARE(entry.value(u"Exec"_s), u"kelumbar"_s);
        QCOMPARE(entry.value(u"Icon"_s), u"kelumbar"_s);
        QVERIFY(!entry.value(u"Comment"_s).isEmpty());
        // Such lists usually end with a semicolon: "Office;Finance;" must give two parts, not an
        // empty third one.
        const QStringList categories = entry.value(u"Categories"_s).split(u';', Qt::SkipEmptyParts);
        QVERIFY(categories.contains(u"Office"_s));
        QVERIFY(categories.contains(u"Finance"_s));
        // The entry's Exec names the installed program.
        QVERIFY(QFileInfo::exists(installed(u"bin/"_s + entry.value(u"Exec"_s))));

        // The validator is optional. The checks above have already run by the time the slot is
        // skipped for want of it.
        const QString validator = QStandardPaths::findExecutable(u"desktop-file-validate"_s);
        if (validator.isEmpty())
            QSKIP("desktop-file-validate is not installed");
        QProcess validate;
        validate.setProcessChannelMode(QProcess::MergedChannels);
        validate.start(validator, {installed(u"share/applications/kelumbar.desktop"_s)});
        QVERIFY(validate.waitForFinished(30000));
        const QString said = QString::fromLocal8Bit(validate.readAll());
        // Any output fails the test, so a mere warning with exit code 0 is not let through.
        QVERIFY2(validate.exitCode() == 0 && said.trimmed().isEmpty(), qPrintable(said));
    }

    void installsTheIcons_data()
    {
        QTest::addColumn<int>("size");
        // One row for each size in the comma-separated list the build passes in, so a size added
        // there is tested without a change here.
        for (const QString& size : QStringLiteral(KELUMBAR_ICON_SIZES).split(u','))
            QTest::newRow(qPrintable(size)) << size.toInt();
    }

    void installsTheIcons()
    {
        QFETCH(int, size);
        const QString file = installed(u"share/icons/hicolor/%1x%1/apps/kelumbar.png"_s.arg(size));
        const QImage icon(file);
        QVERIFY2(!icon.isNull(), qPrintable(file));
        QCOMPARE(icon.size(), QSize(size, size));
        QVERIFY(icon.hasAlphaChannel());
        // A drawn icon, not an empty square: the centre column has opaque pixels.
        int opaque = 0;
        // Each comparison adds 0 or 1. For size 48 the column is x = 24 and more than 16 of its 48
        // pixels must be nearly opaque.
        for (int y = 0; y < size; ++y)
            opaque += qAlpha(icon.pixel(size / 2, y)) > 200;
        QVERIFY(opaque > size / 3);
    }

    void installsTheScalableIcon()
    {
        const QString file = installed(u"share/icons/hicolor/scalable/apps/kelumbar.svg"_s);
        QFile svg(file);
        QVERIFY2(svg.open(QIODevice::ReadOnly), qPrintable(file));
        QVERIFY(svg.readAll().contains("<svg"));
        // Loading the file as an image makes Qt parse and draw it, which the search for the tag
        // above does not.
        QVERIFY(!QImage(file).isNull());
    }

    // The installed program, with an empty home folder (first start: it asks whether to create
    // the database) and with a database there (it opens the login window). It must come up,
    // take its data folder's lock and keep running until ended.
    void startsHeadless_data()
    {
        QTest::addColumn<bool>("withDatabase");
        QTest::newRow("first start") << false;
        QTest::newRow("existing database") << true;
    }

    void startsHeadless()
    {
        QFETCH(bool, withDatabase);
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QString dataFolder = home.filePath(u".local/share/kelumbar"_s);
        const QString database = dataFolder + u"/bil air.db"_s;
        if (withDatabase) {
            QVERIFY(QDir().mkpath(dataFolder));
            QString error;
            QVERIFY2(store::createDatabase(database, store::hashPassword(u"rahsia"_s), &error),
                     qPrintable(error));
        }

        QProcessEnvironment env;
        env.insert(u"PATH"_s, u"/usr/bin:/bin"_s);
        env.insert(u"HOME"_s, home.path());
        env.insert(u"XDG_RUNTIME_DIR"_s, home.path());
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        for (const char* passOn : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
            if (qEnvironmentVariableIsSet(passOn))
                env.insert(QString::fromLatin1(passOn), qEnvironmentVariable(passOn));
        QProcess program;
        program.setProcessEnvironment(env);
        program.setWorkingDirectory(home.path());
        program.start(installed(u"bin/kelumbar"_s), {});
        QVERIFY2(program.waitForStarted(10000), qPrintable(program.errorString()));

        // Up by the time its lock is taken; then it must still be running a moment later.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(database + u".lock"_s), 20000);
        QTest::qWait(1500);
        const QString said = QString::fromLocal8Bit(program.readAllStandardError());
        QVERIFY2(program.state() == QProcess::Running, qPrintable(u"ended early: "_s + said));
        program.kill();
        QVERIFY(program.waitForFinished(10000));

        for (const QString& failure :
             {u"Could not load the Qt platform plugin"_s, u"driver not loaded"_s,
              u"Cannot load library"_s, u"QSqlDatabase"_s, u"ERROR"_s})
            QVERIFY2(!said.contains(failure), qPrintable(said));
        // The first start creates nothing before the first password is given.
        QCOMPARE(QFileInfo::exists(database), withDatabase);
    }
};

QTEST_MAIN(TestInstall)
#include "test_install.moc"
