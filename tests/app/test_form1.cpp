#include "app/form1.h"
#include "app/logo.h"
#include "app/windows.h"
#include "store/operations/password.h"
#include "support/scripted_dialogs.h"
#include "support/testdb.h"

#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace kelumbar;

class TestForm1 : public QObject
{
    Q_OBJECT

    struct Login
    {
        // Declared before the form's pointer and destroyed after the destructor body has deleted
        // the form, so the path and the dialogs' address given to the form stay valid for its
        // whole life.
        TestDb db;
        ScriptedDialogs dialogs;
        // Counts the windows built, which tells a window brought back from a second one made.
        int made = 0;
        // Becomes null by itself when the window is deleted, so tests can wait for that and the
        // destructor never deletes twice.
        QPointer<QWidget> made1;
        QPointer<app::Form1> form;

        explicit Login(const QString& stored) : db(stored)
        {
            app::Menu menu;
            // The lambda keeps this Login's address, so a Login must stay where it was built. No
            // other menu entry is filled, which is why tests using Login press only Command3 among
            // the menu buttons.
            menu.akaun = [this]() -> QWidget* {
                ++made;
                made1 = new QWidget(nullptr, Qt::Window);
                // Closing then deletes the window through the event loop, a moment after close()
                // returns.
                made1->setAttribute(Qt::WA_DeleteOnClose);
                return made1;
            };
            form = new app::Form1(ui::Context{db.path(), &dialogs, {}}, menu);
            form->load();
            form->show();
        }
        ~Login()
        {
            // The form may already have closed and deleted itself; its pointer is then null and
            // delete does nothing.
            delete form;
            delete made1;
        }
        // Gives null when no child has both this type and this name; the tests use the result at
        // once, so a renamed widget stops them with a crash.
        template <typename T> T* get(const QString& name) { return form->findChild<T*>(name); }
        // setText replaces whatever the box held, so one try never runs into the next.
        void login(const QString& typed)
        {
            get<QLineEdit>(u"Text1"_s)->setText(typed);
            get<QPushButton>(u"Command1"_s)->click();
        }
        // True only when all seven are enabled. A false result therefore says that at least one is
        // locked, not that all are.
        bool menuEnabled()
        {
            return get<QPushButton>(u"Command3"_s)->isEnabled() &&
                   get<QPushButton>(u"Command6"_s)->isEnabled() &&
                   get<QPushButton>(u"Command7"_s)->isEnabled() &&
                   get<QPushButton>(u"Command4"_s)->isEnabled() &&
                   get<QPushButton>(u"Command5"_s)->isEnabled() &&
                   get<QPushButton>(u"Command8"_s)->isEnabled() &&
                   get<QPushButton>(u"Command9"_s)->isEnabled();
        }
    };

private Q_SLOTS:
    void startsLocked()
    {
        Login w(u"rahsia"_s);
        QCOMPARE(w.form->windowTitle(), u"Kelumbar 1.0"_s);
        // A child of a window not yet shown is never visible, so the check of Text1 next proves
        // that Text2 is hidden on its own account.
        QVERIFY(!w.get<QLineEdit>(u"Text2"_s)->isVisible());
        QVERIFY(w.get<QLineEdit>(u"Text1"_s)->isVisible());
        QCOMPARE(w.get<QLineEdit>(u"Text1"_s)->echoMode(), QLineEdit::Password);
        QVERIFY(!w.get<QPushButton>(u"Command3"_s)->isEnabled());
        QVERIFY(!w.get<QPushButton>(u"Command6"_s)->isEnabled());
        QVERIFY(!w.get<QPushButton>(u"Command4"_s)->isEnabled());
        QVERIFY(!w.get<QPushButton>(u"Command5"_s)->isEnabled());
        QVERIFY(!w.get<QPushButton>(u"Command7"_s)->isEnabled());
        QVERIFY(w.get<QPushButton>(u"Command2"_s)->isEnabled());
        QCOMPARE(w.get<QLabel>(u"Label2"_s)->text(), QString());
    }

    // The logo drawn at build time is the SVG logo as the icon engine draws it, and the
    // login window shows it.
    void logoAsTheSvgDrawsIt_data()
    {
        QTest::addColumn<int>("size");
        for (int size : {16, 32, 48, 56, 64})
            QTest::addRow("%d", size) << size;
    }
    void logoAsTheSvgDrawsIt()
    {
        QFETCH(int, size);
        // QImage counts images of different formats as unequal, so both are brought to one format
        // before their pixels are compared.
        const QImage drawn =
            app::logoPixmap(size).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const QImage svg = QIcon(QStringLiteral(KELUMBAR_LOGO_SVG))
                               .pixmap(size, size)
                               .toImage()
                               .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QCOMPARE(drawn.size(), QSize(size, size));
        QCOMPARE(drawn, svg);
        // The icon must hold this size itself, not merely be able to scale another to it.
        QVERIFY(app::logoIcon().availableSizes().contains(QSize(size, size)));
        if (size == 56) {
            Login w(u"rahsia"_s);
            QCOMPARE(w.get<QLabel>(u"Image1"_s)
                         ->pixmap()
                         .toImage()
                         .convertToFormat(QImage::Format_ARGB32_Premultiplied),
                     svg);
        }
    }

    void wrongThenRight_data()
    {
        QTest::addColumn<bool>("hashed");
        QTest::newRow("plain stored value") << false;
        QTest::newRow("hashed stored value") << true;
    }
    void wrongThenRight()
    {
        QFETCH(bool, hashed);
        // The same password is stored either plain or hashed, and both must give the same course
        // of events.
        Login w(hashed ? store::hashPassword(u"Rahsia"_s) : u"Rahsia"_s);
        w.login(u"rahsia"_s); // letter case counts
        QCOMPARE(w.get<QLabel>(u"Label2"_s)->text(), u"Cuba sekali lagi"_s);
        QCOMPARE(w.get<QLineEdit>(u"Text1"_s)->text(), QString()); // the next try typed afresh
        QVERIFY(!w.menuEnabled());
        // An empty entry must not pass when a password is stored.
        w.login(QString());
        QVERIFY(!w.menuEnabled());
        // Two failed tries do not shut out the right one.
        w.login(u"Rahsia"_s);
        QVERIFY(w.menuEnabled());
        QCOMPARE(w.get<QLabel>(u"Label2"_s)->text(), u"Kelumbar"_s);
        QVERIFY(!w.get<QLineEdit>(u"Text1"_s)->isVisible());
        QVERIFY(!w.get<QPushButton>(u"Command1"_s)->isVisible());
        QVERIFY(!w.get<QLabel>(u"Label1"_s)->isVisible());
        QVERIFY(w.dialogs.shown.isEmpty());
    }

    // Enter in the password box presses "Ok", on the window as shown: a wrong password, then
    // the right one.
    void enterPressesOk_data()
    {
        QTest::addColumn<Qt::Key>("key");
        QTest::newRow("Return") << Qt::Key_Return;
        QTest::newRow("Enter of the number pad") << Qt::Key_Enter;
    }
    void enterPressesOk()
    {
        QFETCH(Qt::Key, key);
        Login w(store::hashPassword(u"Rahsia"_s));
        w.form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.form));
        auto* text1 = w.get<QLineEdit>(u"Text1"_s);
        // The keys go where the keyboard sends them: the password box has it from the start.
        QCOMPARE(QApplication::focusWidget(), text1);
        QTest::keyClicks(QApplication::focusWidget(), u"rahsia"_s);
        QTest::keyClick(QApplication::focusWidget(), key);
        QCOMPARE(w.get<QLabel>(u"Label2"_s)->text(), u"Cuba sekali lagi"_s);
        QVERIFY(!w.menuEnabled());
        QCOMPARE(text1->text(), QString()); // cleared: the next try is not typed after it
        QCOMPARE(QApplication::focusWidget(), text1);
        QTest::keyClicks(QApplication::focusWidget(), u"Rahsia"_s);
        QTest::keyClick(QApplication::focusWidget(), key);
        QVERIFY(w.menuEnabled());
        QCOMPARE(w.get<QLabel>(u"Label2"_s)->text(), u"Kelumbar"_s);
        QVERIFY(!text1->isVisible());
        QVERIFY(w.dialogs.shown.isEmpty());
    }

    void emptyEntryMatchesOnlyAnEmptyStoredValue()
    {
        // A null string stands for a database with no password; an empty entry then unlocks the
        // menu.
        Login w{QString()};
        w.login(QString());
        QVERIFY(w.menuEnabled());
    }

    void passwordChangedElsewhereCountsAtOnce()
    {
        Login w(u"lama"_s);
        // Changed after load() has run, so the login passes only if the stored value is read when
        // the button is pressed.
        w.db.exec(u"UPDATE password SET password = 'baru'"_s);
        w.login(u"lama"_s);
        QVERIFY(!w.menuEnabled());
        w.login(u"baru"_s);
        QVERIFY(w.menuEnabled());
    }

    void councilNameShowsTheAboutBox()
    {
        Login w(u"x"_s);
        // No login comes first: the box opens while the menu is still locked.
        QTest::mouseClick(w.get<QLabel>(u"Label4"_s), Qt::LeftButton);
        QCOMPARE(w.dialogs.shown.size(), 1);
        const auto& box = w.dialogs.shown[0];
        QCOMPARE(box.title, u"Tentang Kami"_s);
        QCOMPARE(box.icon, ui::Icon::Information);
        QCOMPARE(box.buttons, QStringList{u"OK"_s});
        // split keeps empty parts, so the blank line at index 3 counts among the five.
        const QStringList lines = box.text.split(u"\r\n"_s);
        QCOMPARE(lines.size(), 5);
        QCOMPARE(lines[2], u"Disediakan untuk Majlis Daerah Tembulor."_s);
        QCOMPARE(lines[3], QString());
    }

    void menuButtonBringsAnOpenWindowBack()
    {
        Login w(u"x"_s);
        w.login(u"x"_s);
        w.get<QPushButton>(u"Command3"_s)->click();
        QVERIFY(w.made1 && w.made1->isVisible());
        w.get<QPushButton>(u"Command3"_s)->click();
        QCOMPARE(w.made, 1);
        // Once closed, the next press opens a new one.
        w.made1->close();
        // The deletion is still pending after close(), so the test runs the event loop until the
        // pointer is null.
        QTRY_VERIFY(!w.made1);
        w.get<QPushButton>(u"Command3"_s)->click();
        // One window for the first two presses, one for the press after closing.
        QCOMPARE(w.made, 2);
    }

    // "Kutipan" stands with the other windows' buttons and is locked with them; it opens the
    // daily collection report.
    void kutipanWithTheOtherButtons()
    {
        TestDb db(u"x"_s);
        ScriptedDialogs dialogs;
        const ui::Context ctx{db.path(), &dialogs, {}};
        QPointer<app::Form1> form = new app::Form1(ctx, app::windows(ctx));
        QVERIFY(form->load());
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form));
        auto* kutipan = form->findChild<QPushButton*>(u"Command7"_s);
        QCOMPARE(kutipan->text(), u"Kutipan"_s);
        QVERIFY(!kutipan->isEnabled());
        // Positions are relative to the parent and settled once the window is laid out, hence the
        // wait for exposure above.
        const auto x = [&](const QString& name) {
            return form->findChild<QPushButton*>(name)->x();
        };
        QVERIFY(x(u"Command6"_s) < x(u"Command7"_s) && x(u"Command7"_s) < x(u"Command4"_s));
        form->findChild<QLineEdit*>(u"Text1"_s)->setText(u"x"_s);
        form->findChild<QPushButton*>(u"Command1"_s)->click();
        QVERIFY(kutipan->isEnabled());
        kutipan->click();
        QPointer<QWidget> report;
        // The button hands back no window, so it is found by object name and visibility.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == u"Kutipan" && w->isVisible())
                report = w;
        QVERIFY(report);
        QCOMPARE(report->windowTitle(), u"Laporan Kutipan Harian"_s);
        kutipan->click(); // brought back, not a second one
        int shown = 0;
        // Each match adds 1, each other widget 0.
        for (QWidget* w : QApplication::topLevelWidgets())
            shown += w->objectName() == u"Kutipan" && w->isVisible();
        QCOMPARE(shown, 1);
        delete report;
        delete form;
        QVERIFY(dialogs.shown.isEmpty());
    }

    // "Tunggakan" stands after "Kutipan", is locked with the other buttons and opens "Umur
    // Tunggakan", once.
    void tunggakanWithTheOtherButtons()
    {
        TestDb db(u"x"_s);
        ScriptedDialogs dialogs;
        const ui::Context ctx{db.path(), &dialogs, {}};
        QPointer<app::Form1> form = new app::Form1(ctx, app::windows(ctx));
        QVERIFY(form->load());
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form));
        auto* tunggakan = form->findChild<QPushButton*>(u"Command8"_s);
        QCOMPARE(tunggakan->text(), u"Tunggakan"_s);
        QVERIFY(!tunggakan->isEnabled());
        const auto x = [&](const QString& name) {
            return form->findChild<QPushButton*>(name)->x();
        };
        // With the order checked for "Kutipan", this gives Command6, Command7, Command8, Command4
        // from left to right.
        QVERIFY(x(u"Command7"_s) < x(u"Command8"_s) && x(u"Command8"_s) < x(u"Command4"_s));
        form->findChild<QLineEdit*>(u"Text1"_s)->setText(u"x"_s);
        form->findChild<QPushButton*>(u"Command1"_s)->click();
        QVERIFY(tunggakan->isEnabled());
        tunggakan->click();
        tunggakan->click(); // brought back, not a second one
        QList<QWidget*> shown;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == u"Tunggakan" && w->isVisible())
                shown << w;
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0]->windowTitle(), u"Umur Tunggakan"_s);
        delete shown[0];
        delete form;
        QVERIFY(dialogs.shown.isEmpty());
    }

    void keluarClosesOnlyTheLoginWindow()
    {
        Login w(u"x"_s);
        w.login(u"x"_s);
        w.get<QPushButton>(u"Command3"_s)->click();
        w.get<QPushButton>(u"Command2"_s)->click();
        // The form deletes itself after closing, while the account window must outlive it.
        QTRY_VERIFY(!w.form);
        QVERIFY(w.made1 && w.made1->isVisible());
    }
};

// Supplies main() with an application object and runs the slots; the moc file is included because
// the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestForm1)
#include "test_form1.moc"
