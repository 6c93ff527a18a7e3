// Passwords never reach the database in plain text, the file is the owner's alone, and
// nothing the program logs holds a typed password.
#include "app/form1.h"
#include "app/startup.h"
#include "settings/form4.h"
#include "support/scripted_dialogs.h"
#include "support/testdb.h"

#include <QDirIterator>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;
using namespace kelumbar;

namespace {

// Shared by the tests: capture() appends to it, and init() empties it so that one test's messages
// cannot fail the next.
QString logged;

// Ignores the message type, so debug output is recorded as well as warnings. While installed it
// replaces Qt's own handler.
void capture(QtMsgType, const QMessageLogContext&, const QString& message) { logged += message + u'\n'; }

// Every byte of every file in the folder (the database with its journal files).
QByteArray folderBytes(const QString& folder)
{
    QByteArray all;
    QDirIterator it(folder, QDir::Files | QDir::Hidden);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly))
            all += f.readAll();
    }
    return all;
}

// Looks for the text as UTF-8 and as UTF-16 in the machine's byte order, since SQLite can keep
// text in either encoding. The size is doubled because each UTF-16 unit takes two bytes: the 14
// characters of "Pertama-QX7731" give 28.
bool holds(const QByteArray& bytes, const QString& secret)
{
    return bytes.contains(secret.toUtf8()) || bytes.contains(QByteArray(
               reinterpret_cast<const char*>(secret.utf16()), secret.size() * 2));
}

} // namespace

class TestSecrets : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        logged.clear();
        qInstallMessageHandler(capture);
    }
    void cleanup() { qInstallMessageHandler(nullptr); }

    void firstPasswordIsStoredHashedInAPrivateFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"bil air.db"_s);
        const QString secret = u"Pertama-QX7731"_s;
        ScriptedDialogs d;
        // The answers are scripted before the call that uses them: a pick, then the password
        // twice.
        d.pick(0).type(secret).type(secret);
        QCOMPARE(app::prepareDatabase(path, d), app::Start::Ready);
        QVERIFY(!holds(folderBytes(dir.path()), secret));
        QDirIterator it(dir.path(), QDir::Files | QDir::Hidden);
        while (it.hasNext()) {
            struct stat st{};
            QCOMPARE(::stat(QFile::encodeName(it.next()).constData(), &st), 0);
            // The mask keeps the group and other bits: 0600 gives 0, while 0644 would give 0044
            // and fail.
            QCOMPARE(st.st_mode & 0077, 0u); // nobody but the owner
        }
        QVERIFY(!logged.contains(secret));
    }

    void changedPasswordIsStoredHashedAndNeverLogged()
    {
        const QString old = u"Lama-PW5521"_s, fresh = u"Baru-ZK9043"_s;
        TestDb db(old);
        ScriptedDialogs d;
        {
            settings::Form4 form(ui::Context{db.path(), &d, {}});
            QVERIFY(form.load());
            form.findChild<QLineEdit*>(u"Text4"_s)->setText(old);
            form.findChild<QLineEdit*>(u"Text5"_s)->setText(fresh);
            // Must come before the click, which runs the button's handler before it returns.
            d.type(fresh); // typed again
            form.findChild<QPushButton*>(u"Command3"_s)->click();
            QCOMPARE(d.last().text, u"Kata Laluan Baru Di Set"_s);
        }
        // Checkpoint the journal into the file as well, then look at every byte.
        db.exec(u"PRAGMA wal_checkpoint(TRUNCATE)"_s);
        // Deleted or overwritten text can linger in free space of an SQLite file; VACUUM rebuilds
        // it from the live content.
        db.exec(u"VACUUM"_s);
        QVERIFY(!holds(folderBytes(db.folder()), fresh));
        QVERIFY(!holds(folderBytes(db.folder()), old));

        // Logging in, wrongly and then rightly, logs neither text.
        {
            app::Form1 login(ui::Context{db.path(), &d, {}}, app::Menu{});
            QVERIFY(login.load());
            auto* text1 = login.findChild<QLineEdit*>(u"Text1"_s);
            auto* ok = login.findChild<QPushButton*>(u"Command1"_s);
            // The password was changed above, so the old one now serves as the wrong attempt.
            text1->setText(old);
            ok->click();
            text1->setText(fresh);
            ok->click();
            // Shows that the second attempt got in, so the checks below cover a refused and an
            // accepted login.
            QVERIFY(login.findChild<QPushButton*>(u"Command3"_s)->isEnabled());
        }
        QVERIFY(!logged.contains(old));
        QVERIFY(!logged.contains(fresh));
        // Both windows share these dialogs, so messages from the password change are checked too.
        for (const auto& shown : std::as_const(d.shown))
            QVERIFY(!shown.text.contains(fresh) && !shown.text.contains(old));
    }
};

QTEST_MAIN(TestSecrets)
#include "test_secrets.moc"
