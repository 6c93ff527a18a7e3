#include "app/form1.h"
#include "app/startup.h"
#include "backup/sandaran.h"
#include "store/journal/journal.h"
#include "store/operations/password.h"
#include "store/schema/connection.h"
#include "store/steps/database.h"
#include "store/steps/steps.h"
#include "support/scripted_dialogs.h"
#include "support/testdb.h"

#include <QFile>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>

using namespace Qt::StringLiterals;
using namespace kelumbar;

namespace {

QString fixture(const QString& name)
{
    // An unset KELUMBAR_FIXTURES gives an empty string, so the path would start at the root and
    // the import tests would fail on a file that is not there.
    return qEnvironmentVariable("KELUMBAR_FIXTURES") + u'/' + name;
}

QStringList filesIn(const QString& folder)
{
    // Hidden files count too, so a leftover whose name starts with a dot cannot slip past the
    // checks for an empty folder. The result holds bare names without the folder, and is empty for
    // a folder that does not exist.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden);
}

} // namespace

// QtTest runs each private slot as a test, and a slot ending in _data fills the table of rows for
// the slot of the same name.
class TestStartup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firstStartCreatesAfterTwoEqualPasswords()
    {
        QTemporaryDir dir;
        // The folder "data" does not exist yet, so a Ready result also means that the start made
        // it.
        const QString path = dir.filePath(u"data/bil air.db"_s);
        ScriptedDialogs d;
        // Button 0 is "Cipta Baharu". The first pair differs and the second is equal, so shown
        // holds the choice at 0, two password boxes at 1 and 2, the notice at 3, then two more
        // boxes. The notice uses up no scripted answer.
        d.pick(0).type(u"Satu"_s).type(u"Dua"_s).type(u"Rahsia1"_s).type(u"Rahsia1"_s);
        QCOMPARE(app::prepareDatabase(path, d), app::Start::Ready);
        QCOMPARE(d.shown[0].kind, ScriptedDialogs::Kind::Choice);
        QVERIFY(d.shown[0].text.contains(path));
        QVERIFY(d.shown[1].secret);
        // The two texts differ: the operator is told and asked again.
        QCOMPARE(d.shown[3].kind, ScriptedDialogs::Kind::Notice);
        QCOMPARE(d.shown[3].text, u"Kedua-dua kata laluan tidak sama. Sila cuba lagi."_s);
        // Nothing left in the queue means that the start asked as many questions as the script
        // answers; a skipped second password would leave one pending.
        QCOMPARE(d.pending(), 0);
        QVERIFY(store::checkDatabase(path).isEmpty());

        // The password is stored hashed, the Harga row holds the first values, the file is 0600.
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"probe"_s);
        // The file is read through a connection of the test's own, so the checks see what is on
        // disk and not what the program holds in memory.
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(u"SELECT password FROM password"_s) && q.next());
        const QString stored = q.value(0).toString();
        QVERIFY(store::isHashed(stored));
        QVERIFY(!stored.contains(u"Rahsia1"_s));
        QVERIFY(store::checkPassword(u"Rahsia1"_s, stored));
        QVERIFY(q.exec(u"SELECT kadar_tetap, kiri, atas, jenis_kedudukan, tanda FROM Harga"_s) &&
                q.next());
        QCOMPARE(q.value(0).toString(), u"3"_s);
        QCOMPARE(q.value(1).toInt(), 0);
        QCOMPARE(q.value(2).toInt(), 0);
        QCOMPARE(q.value(3).toInt(), 1);
        QCOMPARE(q.value(4).toString(), u"Laporan Bil Air"_s);
        db.close();
        // The handle is dropped before the name is removed, because Qt warns that a connection is
        // still in use while a copy of it exists.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(u"probe"_s);
        struct stat st
        {
        };
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
        // The mask 0777 strips the file type from st_mode and leaves the permission bits; 0600 is
        // read and write for the owner and nothing for group or others.
        QCOMPARE(st.st_mode & 0777, 0600u);
    }

    void cancelCreatesNothing_data()
    {
        QTest::addColumn<int>("step");
        QTest::newRow("at the choice") << 0;
        QTest::newRow("at the first password") << 1;
        QTest::newRow("at the second password") << 2;
    }
    // Cancels at one of three points and expects the same end each time: Cancelled, with no file
    // made. The database would sit directly in the temporary folder, so listing that folder shows
    // a stray temporary or lock file as well.
    void cancelCreatesNothing()
    {
        QFETCH(int, step);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"bil air.db"_s);
        ScriptedDialogs d;
        // The script grows with the step: 0 gives pick(2), the "Batal" button; 1 gives pick(0) and
        // cancel; 2 gives pick(0), "abc" and cancel, which closes the box for the repeated
        // password.
        if (step == 0)
            d.pick(2);
        else
            d.pick(0);
        if (step == 2)
            d.type(u"abc"_s);
        if (step > 0)
            d.cancel();
        QCOMPARE(app::prepareDatabase(path, d), app::Start::Cancelled);
        QVERIFY(!QFile::exists(path));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    void firstStartImportsTheOldAccessFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"data/bil air.db"_s);
        ScriptedDialogs d;
        d.pick(1).file(fixture(u"bil-air-sample.mdb"_s));
        QCOMPARE(app::prepareDatabase(path, d), app::Start::Ready);
        // Choice, file box and closing notice make three. No password box is among them, because
        // the imported file brings its own password.
        QCOMPARE(d.shown.size(), 3);
        QCOMPARE(d.shown[0].kind, ScriptedDialogs::Kind::Choice);
        QCOMPARE(d.shown[0].buttons,
                 (QStringList{u"Cipta Baharu"_s, u"Import Access"_s, u"Batal"_s}));
        QCOMPARE(d.shown[1].kind, ScriptedDialogs::Kind::OpenFile);
        QCOMPARE(d.shown[1].title, u"Pilih Pangkalan Data Access"_s);
        QCOMPARE(d.shown[1].text, u"Pangkalan data Access (*.mdb)"_s);
        QCOMPARE(d.shown[2].kind, ScriptedDialogs::Kind::Notice);
        QCOMPARE(d.shown[2].title, u"Mesej"_s);
        QCOMPARE(d.shown[2].icon, ui::Icon::Information);
        // The database is in place and its temporary file is gone.
        QVERIFY(filesIn(dir.filePath(u"data"_s)).contains(u"bil air.db"_s));
        QCOMPARE(filesIn(dir.filePath(u"data"_s)).filter(u".import"_s), QStringList());
        QVERIFY(store::checkDatabase(path).isEmpty());

        // The login window opens on the imported data, with the old plain password.
        ScriptedDialogs loginDialogs;
        // The form keeps working with loginDialogs through the pointer in its context, so the
        // dialogs are declared first and outlive it.
        app::Form1 form(ui::Context{path, &loginDialogs, {}}, app::Menu{});
        QVERIFY(form.load());
        auto* text1 = form.findChild<QLineEdit*>(u"Text1"_s);
        auto* command1 = form.findChild<QPushButton*>(u"Command1"_s);
        auto* command3 = form.findChild<QPushButton*>(u"Command3"_s);
        // findChild looks widgets up by object name and gives null when there is none, so this
        // check must come before the pointers are used.
        QVERIFY(text1 && command1 && command3);
        // The wrong try differs from the right one by its capital R alone, which shows that the
        // comparison minds case. Command3 is the sign of a login: disabled after the first click,
        // enabled after the second.
        text1->setText(u"Rahsia"_s);
        command1->click();
        QVERIFY(!command3->isEnabled());
        text1->setText(u"rahsia"_s);
        command1->click();
        QVERIFY(command3->isEnabled());

        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"probe"_s);
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(u"SELECT COUNT(*) FROM bil_air"_s) && q.next());
        QCOMPARE(q.value(0).toInt(), 40);
        // The pattern stops before the accented letter, so the row is found even if that letter
        // was imported wrongly; the comparison after it then checks both the accent and the
        // apostrophe.
        QVERIFY(q.exec(u"SELECT Nama FROM bil_air WHERE Nama LIKE 'Jos%'"_s) && q.next());
        QCOMPARE(q.value(0).toString(), u"Jos\u00e9 D'Cruz"_s);
        // Brought up to date: each account has its opening balance, in the file's order.
        QVERIFY(q.exec(u"PRAGMA user_version"_s) && q.next());
        QCOMPARE(q.value(0).toInt(), store::latestVersion());
        // An account counts here when an entry of its own has the same number and name. A missing
        // entry, or one numbered out of order, drops out of the join and brings the count below
        // 40.
        QVERIFY(q.exec(u"SELECT COUNT(*) FROM sejarah s JOIN bil_air b ON b.turutan = s.turutan "
                       "WHERE s.jenis = 'Baki awal' AND s.id = b.turutan AND s.Nama = b.Nama"_s) &&
                q.next());
        QCOMPARE(q.value(0).toInt(), 40);
        QVERIFY(store::journal::verify(db).whole);
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(u"probe"_s);
    }

    // A refused file is named in a notice, leaves nothing behind, and the choice comes again.
    void refusedImportAsksAgain_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("named");
        QTest::newRow("another database")
            << fixture(u"foreign/delTestV2000.mdb"_s) << u"bukan pangkalan data bil air"_s;
        QTest::newRow("Access 97, another database")
            << fixture(u"foreign/testV1997.mdb"_s) << u"bukan pangkalan data bil air"_s;
        // The empty file name tells the test to write its own file, since these bytes are made by
        // a formula and need no fixture.
        QTest::newRow("random bytes") << QString() << u"bukan pangkalan data Access"_s;
    }
    void refusedImportAsksAgain()
    {
        QFETCH(QString, file);
        QFETCH(QString, named);
        QTemporaryDir work;
        if (file.isEmpty()) {
            file = work.filePath(u"bil air.mdb"_s);
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QByteArray bytes(64 * 1024, '\0');
            // The bytes look random but are the same on each run: i = 0 gives 13, and i = 1 gives
            // 7932 % 251 = 151. A failure can therefore be repeated.
            for (qsizetype i = 0; i < bytes.size(); ++i)
                bytes[i] = char((i * 7919 + 13) % 251);
            // The file is closed and its last bytes written out when f leaves this block, before
            // the import opens it.
            f.write(bytes);
        }
        QTemporaryDir dir;
        const QString path = dir.filePath(u"bil air.db"_s);
        ScriptedDialogs d;
        // Import, the refused file, then "Batal". The last pick is needed because the choice comes
        // back after a refusal and would otherwise find no answer.
        d.pick(1).file(file).pick(2);
        QCOMPARE(app::prepareDatabase(path, d), app::Start::Cancelled);
        QCOMPARE(d.shown.size(), 4);
        QCOMPARE(d.shown[2].kind, ScriptedDialogs::Kind::Notice);
        QCOMPARE(d.shown[2].title, u"Mesej"_s);
        QCOMPARE(d.shown[2].icon, ui::Icon::Critical);
        QVERIFY2(d.shown[2].text.contains(named), qPrintable(d.shown[2].text));
        QVERIFY2(d.shown[2].text.contains(file), qPrintable(d.shown[2].text));
        QCOMPARE(d.shown[3].kind, ScriptedDialogs::Kind::Choice);
        QCOMPARE(filesIn(dir.path()), QStringList());
    }

    // A helper that never finishes is ended at the limit; the clerk may then create an empty
    // database.
    void stuckImportIsEndedThenCreateStillWorks()
    {
        QTemporaryDir tools;
        const QString helper = tools.filePath(u"stuck.sh"_s);
        QFile f(helper);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The script touches its second argument first, so there is a partial file to clean up.
        // With exec the sleep takes the shell's place, so ending the started process ends the
        // sleep too and leaves no child behind.
        f.write("#!/bin/sh\ntouch \"$2\"\nexec sleep 60\n");
        // Closing writes the script out and lets it be run; Linux refuses to execute a file that
        // is still open for writing.
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        app::StartOptions options;
        options.import.helper = helper;
        // The helper prints nothing and would sleep for 60 seconds, so a limit of 200 ms ends it
        // long before it could finish and keeps the test short.
        options.import.quietLimitMs = 200;
        options.progressWindow = false;

        QTemporaryDir dir;
        const QString path = dir.filePath(u"bil air.db"_s);
        ScriptedDialogs d;
        // The answers after the file belong to the second choice: the failed import leads back to
        // it, and button 0 with two equal passwords then creates the database at the same path.
        d.pick(1).file(fixture(u"bil-air-sample.mdb"_s)).pick(0).type(u"baru"_s).type(u"baru"_s);
        QCOMPARE(app::prepareDatabase(path, d, options), app::Start::Ready);
        QCOMPARE(d.shown[2].kind, ScriptedDialogs::Kind::Notice);
        QVERIFY2(d.shown[2].text.contains(u"terlalu lama"_s), qPrintable(d.shown[2].text));
        QCOMPARE(d.pending(), 0);
        QVERIFY(store::checkDatabase(path).isEmpty());
        QVERIFY(!QFile::exists(path + u".import"_s));
    }

    // A long import shows the busy pointer and a progress window that moves; both go at the end.
    void longImportShowsItsProgress()
    {
        QTemporaryDir tools;
        const QString helper = tools.filePath(u"slow.sh"_s);
        QFile f(helper);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Eight progress lines come 0.25 s apart, so the helper runs for about 2 s. It then prints
        // "fail" with a message on the next line and exits with 1, and that message becomes the
        // text of the notice.
        f.write("#!/bin/sh\nfor i in 1 2 3 4 5 6 7 8; do echo progress $i 10; sleep 0.25; done\n"
                "printf 'fail\\nBerhenti.\\n'\nexit 1\n");
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        app::StartOptions options;
        options.import.helper = helper;

        bool shown = false, busy = false;
        int value = -1;
        // The timer goes off inside prepareDatabase, while the helper still has about 0.3 s to
        // run, and so only if the import keeps the event loop turning. If the loop stood still,
        // busy and shown would stay false and the test would fail.
        QTimer::singleShot(1700, this, [&] {
            busy = QGuiApplication::overrideCursor() &&
                   QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor;
            // The start does not hand its progress window out, so it is looked for among the
            // application's top-level windows.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* p = qobject_cast<QProgressDialog*>(w); p && p->isVisible()) {
                    shown = true;
                    value = p->value();
                }
        });
        QTemporaryDir dir;
        ScriptedDialogs d;
        d.pick(1).file(fixture(u"bil-air-sample.mdb"_s)).pick(2);
        QCOMPARE(app::prepareDatabase(dir.filePath(u"bil air.db"_s), d, options),
                 app::Start::Cancelled);
        QVERIFY(busy);
        QVERIFY(shown);
        // How far the bar has come at 1.7 s depends on timing, so a range is checked and not one
        // number. The starting value -1 remains when no window was found, and fails here as well.
        QVERIFY2(value > 0 && value < 1000, qPrintable(QString::number(value)));
        QCOMPARE(d.shown[2].text, u"Berhenti."_s);
        QVERIFY(!QGuiApplication::overrideCursor());
        for (QWidget* w : QApplication::topLevelWidgets())
            QVERIFY(!qobject_cast<QProgressDialog*>(w) || !w->isVisible());
    }

    void cancelledFileChoiceAsksAgain()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"bil air.db"_s);
        ScriptedDialogs d;
        // Import is picked and its file box closed without a file. That is no error, so the third
        // dialog is the choice again with no notice between them.
        d.pick(1).cancel().pick(2);
        QCOMPARE(app::prepareDatabase(path, d), app::Start::Cancelled);
        QCOMPARE(d.shown.size(), 3);
        QCOMPARE(d.shown[1].kind, ScriptedDialogs::Kind::OpenFile);
        QCOMPARE(d.shown[2].kind, ScriptedDialogs::Kind::Choice);
        QCOMPARE(filesIn(dir.path()), QStringList());
    }

    void emptyFirstPasswordIsRefused()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"bil air.db"_s);
        ScriptedDialogs d;
        d.pick(0).type(QString(u""_s)).type(u"x"_s).type(u"x"_s);
        QCOMPARE(app::prepareDatabase(path, d), app::Start::Ready);
        // Index 2 follows the choice and the first password box, so the empty text is refused at
        // once, before the password is asked for a second time.
        QCOMPARE(d.shown[2].text, u"Kata laluan tidak boleh kosong."_s);
    }

    // A row damages a sound database either by SQL or by putting other bytes in place of the file;
    // the one not used stays empty. The last column is a word the notice must contain.
    void brokenFilesAreNamedAndLeftUnchanged_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("named");
        QTest::newRow("not a database")
            << QString() << QByteArray("this is a text file, not a database\n", 36)
            << u"bukan pangkalan data"_s;
        QTest::newRow("missing table")
            << u"DROP TABLE bil_air_aktif"_s << QByteArray() << u"bil_air_aktif"_s;
        // The trigger and the index that name every field go first, or SQLite keeps the column.
        QTest::newRow("missing field")
            << u"DROP TRIGGER bil_air_versi; DROP INDEX bil_air_susun; ALTER TABLE bil_air DROP COLUMN Tunggakan"_s
            << QByteArray() << u"Tunggakan"_s;
        QTest::newRow("no Harga row") << u"DELETE FROM Harga"_s << QByteArray() << u"Harga"_s;
        QTest::newRow("no password row")
            << u"DELETE FROM password"_s << QByteArray() << u"password"_s;
    }
    void brokenFilesAreNamedAndLeftUnchanged()
    {
        QFETCH(QString, sql);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, named);
        TestDb db;
        // The split is at every semicolon, so a row's SQL cannot hold one inside a statement, such
        // as a trigger body. "missing field" gives three statements, run in order; an empty text
        // gives none.
        for (const QString& statement : sql.split(u';', Qt::SkipEmptyParts))
            db.exec(statement.trimmed());
        if (!bytes.isEmpty()) {
            QFile f(db.path());
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(bytes);
        }
        QFile f(db.path());
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The copy is taken after the damage and before the start, so the comparison at the end
        // shows changes made by prepareDatabase alone, even a repair.
        const QByteArray before = f.readAll();
        f.close();

        ScriptedDialogs d;
        QCOMPARE(app::prepareDatabase(db.path(), d), app::Start::Failed);
        QCOMPARE(d.shown.size(), 1);
        QCOMPARE(d.shown[0].icon, ui::Icon::Critical);
        QVERIFY2(d.shown[0].text.contains(named), qPrintable(d.shown[0].text));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
    }

    // A file of an older version is brought up to date at start, a checked backup of it kept
    // in the backup folder first.
    void olderFileIsUpgradedWithABackupFirst()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"bil air.db"_s);
        QString error;
        // The tables made here are at version 0, as the version read from the backup confirms,
        // which makes the file an old one for the start.
        QVERIFY(store::createEmptyTables(path, &error));
        {
            // The block ends this connection before prepareDatabase opens the same file.
            store::Connection c(path);
            QVERIFY(c.open(nullptr));
            QSqlQuery q(c.database());
            // The password and Harga rows must be there: without either the start refuses the
            // file, as the rows of brokenFilesAreNamedAndLeftUnchanged show, and never gets to the
            // upgrade.
            QVERIFY(q.exec(u"INSERT INTO password (password) VALUES ('rahsia')"_s));
            QVERIFY(q.exec(u"INSERT INTO Harga (kadar_tetap, kiri, atas, jenis_kedudukan, tanda) "
                           "VALUES ('3', 0, 0, 1, 'Laporan')"_s));
            QVERIFY(q.exec(u"INSERT INTO bil_air (Nama, Gerai) VALUES ('Ali', 'Pasar')"_s));
        }
        ScriptedDialogs d;
        QCOMPARE(app::prepareDatabase(path, d), app::Start::Ready);
        QVERIFY(d.shown.isEmpty());
        QCOMPARE(filesIn(dir.path()).filter(u"versi"_s), QStringList());
        const auto backups = backup::list(path);
        QCOMPARE(backups.size(), 1);
        QVERIFY(backups[0].path.startsWith(dir.filePath(u"sandaran/bil air-"_s)));
        // Qt reports the owner's rights twice, as Owner and as User for whoever runs the program,
        // so mode 0600 comes back as these four flags.
        QCOMPARE(QFileInfo(backups[0].path).permissions(),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                     QFileDevice::WriteUser);
        const auto held = backup::inspect(backups[0].path);
        QVERIFY(held);
        // Version 0 in the backup, against the latest version in the live file, shows that the
        // copy was taken before the upgrade.
        QCOMPARE(held->version, 0);
        QCOMPARE(held->accounts(), 1);
        store::Connection now(path);
        QVERIFY(now.open(nullptr));
        QCOMPARE(store::versionOf(now.database()), store::latestVersion());
        // Ali is the first account and so has number 1. value(0) gives an empty entry when the
        // list has none, so a missing opening balance fails the comparison instead of reading past
        // the end.
        QCOMPARE(store::journal::entriesOf(now.database(), 1).value(0).jenis, u"Baki awal"_s);
    }

    // A file that is up to date starts without a backup.
    void currentFileStartsWithoutABackup()
    {
        TestDb db;
        ScriptedDialogs d;
        QCOMPARE(app::prepareDatabase(db.path(), d), app::Start::Ready);
        QVERIFY(!QFileInfo::exists(backup::folderOf(db.path())));
    }

    // A file of a newer program is named and left as it is.
    void newerFileIsRefused()
    {
        TestDb db;
        // 999 lies above the latest version, and reading it again at the end shows that the start
        // did not set the version back.
        db.exec(u"PRAGMA user_version = 999"_s);
        ScriptedDialogs d;
        QCOMPARE(app::prepareDatabase(db.path(), d), app::Start::Failed);
        QCOMPARE(d.shown.size(), 1);
        QVERIFY(d.shown[0].text.contains(u"lebih baharu"_s));
        store::Connection c(db.path());
        QVERIFY(c.open(nullptr));
        QCOMPARE(store::versionOf(c.database()), 999);
    }

    void soundFileStartsWithoutAQuestion()
    {
        TestDb db;
        ScriptedDialogs d;
        QCOMPARE(app::prepareDatabase(db.path(), d), app::Start::Ready);
        QVERIFY(d.shown.isEmpty());
    }

    void secondCopyIsKeptOff()
    {
        TestDb db;
        // Both locks are in one process, so the refusal holds between two lock objects and not
        // just between two programs. The first must stay alive while the second tries.
        store::InstanceLock first(db.path());
        QVERIFY(first.tryLock());
        store::InstanceLock second(db.path());
        QVERIFY(!second.tryLock());
    }

    void lockOfACrashedCopyDoesNotBlock()
    {
        TestDb db;
        // A lock file whose process is gone, as a crashed copy leaves it.
        QFile lock(db.path() + u".lock"_s);
        QVERIFY(lock.open(QIODevice::WriteOnly));
        // The lines are a process id, a program name and a host name, as Qt's QLockFile writes
        // them. The host must be this machine, since a process id can be looked up only where the
        // process ran.
        lock.write("999999\nkelumbar\n");
        lock.write(QSysInfo::machineHostName().toUtf8() + "\n");
        lock.close();
        store::InstanceLock next(db.path());
        QVERIFY(next.tryLock());
    }
};

// The macro sets up the application object that the login form, the progress window and the wait
// cursor need.
QTEST_MAIN(TestStartup)
#include "test_startup.moc"
