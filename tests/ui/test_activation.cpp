/*
 * Checks when ActivationWatcher reports that a window became active, with two real windows and a
 * running count of its signal. The steps build on each other: the count goes to 1 at the first
 * showing, stays there after a message box and reaches 2 on return from the other window.
 */
#include "ui/activation.h"
#include "ui/dialogs.h"

#include <QMessageBox>
#include <QTimer>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace kelumbar;

class TestActivation : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void ownDialogsDoNotCountOtherWindowsDo()
    {
        QWidget menu, screen;
        menu.setWindowTitle(u"menu"_s);
        screen.setWindowTitle(u"screen"_s);
        ui::ActivationWatcher watch(&screen);
        int activations = 0;
        connect(&watch, &ui::ActivationWatcher::activated, &screen, [&] { ++activations; });

        menu.show();
        menu.activateWindow();
        // The menu must be active first, so that showing the screen is a real change of window.
        QVERIFY(QTest::qWaitForWindowActive(&menu));

        // First showing.
        screen.show();
        screen.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&screen));
        QTRY_COMPARE(activations, 1);

        // One of its own message boxes opens and closes: no activation.
        QTimer::singleShot(50, &screen, [] {
            // Set before notice(), which waits for the box: this runs from the event loop
            // meanwhile and closes it.
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                box->accept();
        });
        ui::MessageBoxDialogs dialogs;
        dialogs.notice(&screen, u"Mesej"_s, u"x"_s, ui::Icon::Information);
        screen.activateWindow(); // what the window manager does when the box closes
        QVERIFY(QTest::qWaitForWindowActive(&screen));
        // Gives a late signal time to arrive; without the wait the unchanged count would pass too
        // early.
        QTest::qWait(50);
        QCOMPARE(activations, 1);

        // A return from another window of the program: activation.
        menu.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&menu));
        screen.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&screen));
        QTRY_COMPARE(activations, 2);
    }
};

QTEST_MAIN(TestActivation)
#include "test_activation.moc"
