#pragma once

#include "backup/form7.h"
#include "store/operations/cursor.h"
#include "ui/bound.h"
#include "ui/context.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;

namespace kelumbar::app {

// How the menu makes each of its windows; the window is loaded and not yet shown.
// Returns nullptr when the window could not load (it has told the operator why).
struct Menu
{
    std::function<QWidget*()> akaun;     // account screen
    std::function<QWidget*()> laporan;   // report window
    std::function<QWidget*()> tetapan;   // settings window
    std::function<QWidget*()> kutipan;   // daily collection report
    std::function<QWidget*()> tunggakan; // the ages of the arrears and the notices
    std::function<QWidget*()> bacaan;    // the readings of a block
    // The backup window, given what only the menu knows for a restore.
    std::function<QWidget*(const backup::Hooks&)> sandaran;
};

// The login window and main menu.
class Form1 : public QWidget
{
    Q_OBJECT
public:
    Form1(const ui::Context& context, Menu menu, QWidget* parent = nullptr);
    ~Form1() override;

    bool load();

protected:
    // The backup window closes with the menu: a restore ends on this window.
    void closeEvent(QCloseEvent* event) override;

private:
    void b(bool flag);
    void Command1_Click();
    void open(QPointer<QWidget>& slot, const std::function<QWidget*()>& make);
    bool eventFilter(QObject* watched, QEvent* event) override;
    // For a restore: the windows open on the file, and letting go of it and taking it up again.
    backup::Hooks hooks();
    // Back to the state of the start: the password asked for, the menu disabled.
    void lock();

    ui::Context m_ctx;
    Menu m_menu;
    store::Cursor Data1; // password
    std::unique_ptr<ui::BoundLineEdit> m_stored;
    QPointer<QWidget> m_akaun, m_laporan, m_tetapan, m_kutipan, m_tunggakan, m_sandaran, m_bacaan;

    QLabel* Image1;        // logo
    QLabel* Label4;        // the council's name; a click shows the about box
    QLabel* Label1;        // "Katalaluan"
    QLineEdit* Text1;      // password typed
    QLineEdit* Text2;      // the stored password, hidden
    QPushButton* Command1; // "Ok"
    QLabel* Label2;        // status line
    QPushButton* Command3; // account screen
    QPushButton* Command6; // report window
    QPushButton* Command7; // "Kutipan": daily collection report
    QPushButton* Command8; // "Tunggakan": the age of the arrears and the notices
    QPushButton* Command9; // "Bacaan Blok": the readings of a block
    QPushButton* Command4; // settings window
    QPushButton* Command5; // "Sandaran": the backup window
    QPushButton* Command2; // "Keluar"
};

} // namespace kelumbar::app
