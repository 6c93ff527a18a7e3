#pragma once

#include "accounts/form6.h"
#include "printing/recording_surface.h"
#include "support/scripted_dialogs.h"
#include "support/testdb.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QtTest>
#include <memory>

// Hands every print job to one recording surface that the test keeps, or fails it.
class SharedSurface : public kelumbar::printing::Surface
{
public:
    SharedSurface(kelumbar::printing::RecordingSurface* to, bool fail) : m_to(to), m_fail(fail) {}
    void Orientation(int code) override { m_to->Orientation(code); }
    void ScaleLeft(float v) override { m_to->ScaleLeft(v); }
    void ScaleTop(float v) override { m_to->ScaleTop(v); }
    void FontName(const QString& n) override { m_to->FontName(n); }
    void FontSize(float p) override { m_to->FontSize(p); }
    void FontBold(bool b) override { m_to->FontBold(b); }
    void CurrentX(float x) override { m_to->CurrentX(x); }
    void CurrentY(float y) override { m_to->CurrentY(y); }
    void Print(const QString& a, const QString& b = {}, const QString& c = {}) override
    {
        m_to->Print(a, b, c);
    }
    float ScaleHeight() override { return m_to->ScaleHeight(); }
    void Line(float x, float y, float dx, float dy) override { m_to->Line(x, y, dx, dy); }
    void NewPage() override { m_to->NewPage(); }
    kelumbar::printing::PrintResult EndDoc() override
    {
        auto r = m_to->EndDoc();
        if (m_fail)
            r = {kelumbar::printing::PrintResult::Outcome::Failed,
                 {},
                 QStringLiteral("Kertas tersekat.")};
        return r;
    }

private:
    kelumbar::printing::RecordingSurface* m_to;
    bool m_fail;
};

// The account screen on a small database of the test's own, shown and active.
struct Screen
{
    TestDb db;
    ScriptedDialogs d;
    kelumbar::printing::RecordingSurface paper;
    bool printFails = false;
    QString dbPath; // the file the window opens, when not db.path()
    QPointer<kelumbar::accounts::Form6> w;

    ~Screen() { delete w; }

    // Makes, loads and shows the window; it is active (and so on its first account) after.
    bool open()
    {
        kelumbar::ui::Context ctx{dbPath.isEmpty() ? db.path() : dbPath, &d, [this](const QString&) {
                                      return std::unique_ptr<kelumbar::printing::Surface>(
                                          new SharedSurface(&paper, printFails));
                                  }};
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
    void type(int n, const QString& text) const
    {
        box(n)->clear();
        QTest::keyClicks(box(n), text);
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
