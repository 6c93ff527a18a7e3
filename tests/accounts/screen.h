#pragma once

#include "account.h"
#include "accounts/form6.h"
#include "checks/rules.h"
#include "counter/round.h"
#include "printing/recording_surface.h"
#include "support/scripted_dialogs.h"
#include "support/testdb.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QtTest>
#include <memory>

// The account screen on a small database of the test's own, shown and active.
struct Screen
{
    TestDb db;
    ScriptedDialogs d;
    kelumbar::printing::RecordingSurface paper;
    bool printFails = false;
    QString dbPath; // the file the window opens, when not db.path()
    QPointer<kelumbar::accounts::Form6> w;

    // The tests type readings of December 2026: the checks count the days from a fixed day of
    // that month, so that those dates stay this cycle's whatever day the tests run.
    // The date a reading starts with is that of the program's start: none remembered yet.
    Screen()
    {
        kelumbar::checks::setToday([] { return QDate(2026, 12, 22); });
        kelumbar::counter::forgetReadingDate();
    }
    ~Screen()
    {
        delete w;
        kelumbar::checks::setToday({});
    }

    // Makes, loads and shows the window; it is active (and so on its first account) after.
    bool open()
    {
        if (printFails)
            paper.endDocResult =
                kelumbar::printing::PrintResult{kelumbar::printing::PrintResult::Outcome::Failed,
                                                {},
                                                QStringLiteral("Kertas tersekat.")};
        kelumbar::ui::Context ctx{dbPath.isEmpty() ? db.path() : dbPath, &d,
                                  [this](const QString& what) { return paper.job(what); }};
        w = new kelumbar::accounts::Form6(ctx);
        if (!w->load())
            return false;
        w->show();
        w->activateWindow();
        return QTest::qWaitForWindowActive(w);
    }
    // Another window of the program takes the focus, then this one again.
    bool reactivate()
    {
        QWidget other;
        other.show();
        other.activateWindow();
        if (!QTest::qWaitForWindowActive(&other))
            return false;
        w->activateWindow();
        return QTest::qWaitForWindowActive(w);
    }

    QLineEdit* box(int n) const
    {
        return w->findChild<QLineEdit*>(QStringLiteral("Text%1").arg(n));
    }
    QString t(int n) const { return box(n)->text(); }
    // The clerk clicks into the box and types over what it held: the keys go where the
    // keyboard sends them, to the box only when the click gave it the focus.
    void type(int n, const QString& text) const
    {
        box(n)->clear();
        if (!w->isActiveWindow()) { // the click makes the window active, as a desktop's does
            w->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(w));
        }
        QTest::mouseClick(box(n), Qt::LeftButton);
        QVERIFY2(QApplication::focusWidget() == box(n),
                 qPrintable(QStringLiteral("Text%1 did not take the focus").arg(n)));
        keys(text);
    }
    // Keys as the keyboard sends them: to the widget that has the focus.
    static void keys(const QString& text) { QTest::keyClicks(QApplication::focusWidget(), text); }
    static void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(QApplication::focusWidget(), k, modifiers);
    }
    QPushButton* button(const QString& name) const { return w->findChild<QPushButton*>(name); }
    void click(const QString& name) const
    {
        QPushButton* b = button(name);
        QVERIFY2(b->isEnabled(), qPrintable(name + QStringLiteral(" is disabled")));
        b->click();
    }
    QCheckBox* check(int n) const
    {
        return w->findChild<QCheckBox*>(QStringLiteral("Check%1").arg(n));
    }
    QComboBox* combo() const { return w->findChild<QComboBox*>(QStringLiteral("Combo1")); }
    QLabel* label(const QString& name) const { return w->findChild<QLabel*>(name); }
    QStringList items() const
    {
        QStringList out;
        for (int i = 0; i < combo()->count(); ++i)
            out << combo()->itemText(i);
        return out;
    }
    QColor colour(int n) const { return box(n)->palette().color(QPalette::Base); }
    // All nineteen texts, for comparing before and after.
    QStringList texts() const
    {
        QStringList out;
        for (int n = 1; n <= 19; ++n)
            out << t(n);
        return out;
    }
    QString stored(const QString& field, int row = 0) const
    {
        return db.value(QStringLiteral("bil_air"), field, row);
    }
};
