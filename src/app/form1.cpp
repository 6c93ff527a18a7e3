#include "form1.h"

#include "logo.h"
#include "store/operations/password.h"
#include "ui/controls.h"

#include <QCloseEvent>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using kelumbar::ui::button;

namespace kelumbar::app {

namespace {

// The frame has no parent until a layout takes it. Only its thickness is fixed, so the layout
// stretches it along the other direction.
QFrame* redLine(const QString& name, bool vertical)
{
    auto* l = new QFrame;
    l->setObjectName(name);
    l->setFrameShape(QFrame::NoFrame);
    // Without a frame shape nothing is drawn, so the red comes from filling the background.
    l->setAutoFillBackground(true);
    // A palette, not a style sheet: a style sheet would make Qt build its style-sheet style at
    // the start, before the login window can show.
    QPalette red = l->palette();
    red.setColor(QPalette::Window, QColor(255, 0, 0));
    l->setPalette(red);
    if (vertical)
        l->setFixedWidth(2);
    else
        l->setFixedHeight(2);
    return l;
}

} // namespace

// Builds the widgets only. Data1 is given its path here but opened in load(), which can report a
// failure to its caller.
Form1::Form1(const ui::Context& context, Menu menu, QWidget* parent)
    : QWidget(parent, ui::kFixedWindow), m_ctx(context), m_menu(std::move(menu)),
      Data1(context.databasePath, store::password())
{
    setObjectName(u"Form1"_s);
    setWindowTitle(u"Kelumbar 1.0"_s);
    // The window deletes itself once closed, so it must be created with new and not be used
    // through a plain pointer afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(192, 192, 255));
    setPalette(pal);

    Image1 = new QLabel;
    Image1->setObjectName(u"Image1"_s);
    // At 96 dpi a pixel is 15 twips: 840 / 15 = 56.
    Image1->setFixedSize(56, 56); // 840 twips
    Image1->setScaledContents(true);
    Image1->setPixmap(logoPixmap(56));
    Label4 = new QLabel(u"MAJLIS DAERAH TEMBULOR"_s);
    Label4->setObjectName(u"Label4"_s);
    Label4->setFont(QFont(u"Arial"_s, 14));
    QPalette blue = Label4->palette();
    blue.setColor(QPalette::WindowText, QColor(0, 0, 255));
    Label4->setPalette(blue);
    Label4->setCursor(Qt::PointingHandCursor);
    // A QLabel has no clicked signal; eventFilter() picks up the mouse release instead.
    Label4->installEventFilter(this);

    Label1 = new QLabel(u"Katalaluan"_s);
    Label1->setObjectName(u"Label1"_s);
    Text1 = new QLineEdit;
    Text1->setObjectName(u"Text1"_s);
    Text1->setAccessibleName(u"Katalaluan"_s);
    Text1->setEchoMode(QLineEdit::Password);
    Text2 = new QLineEdit;
    Text2->setObjectName(u"Text2"_s);
    Text2->setEchoMode(QLineEdit::Password);
    Command1 = button(u"Command1"_s, u"Ok"_s);
    Label2 = new QLabel;
    Label2->setObjectName(u"Label2"_s);
    Label2->setAlignment(Qt::AlignCenter);
    Command3 = button(u"Command3"_s, u"Maklumat Bil Pengguna"_s);
    Command6 = button(u"Command6"_s, u"Laporan Dan Cetakan"_s);
    Command7 = button(u"Command7"_s, u"Kutipan"_s);
    Command8 = button(u"Command8"_s, u"Tunggakan"_s);
    Command9 = button(u"Command9"_s, u"Bacaan Blok"_s);
    Command4 = button(u"Command4"_s, u"Tetapan Nilai Sistem"_s);
    Command5 = button(u"Command5"_s, u"Sandaran"_s);
    Command2 = button(u"Command2"_s, u"Keluar"_s);

    auto* head = new QHBoxLayout;
    head->addWidget(Image1);
    head->addWidget(Label4, 1, Qt::AlignCenter);

    // Text2 lies on the same spot as Text1.
    auto* entry = new QGridLayout;
    entry->addWidget(Label1, 0, 0);
    entry->addWidget(Text1, 0, 1);
    entry->addWidget(Text2, 0, 1);
    entry->addWidget(Command1, 0, 2);

    // The lower buttons in one row inside a red frame, a divider before "Keluar".
    auto* row = new QHBoxLayout;
    row->setContentsMargins(6, 6, 6, 6);
    row->addWidget(Command3);
    row->addWidget(Command9);
    row->addWidget(Command6);
    row->addWidget(Command7);
    row->addWidget(Command8);
    row->addWidget(Command4);
    row->addWidget(Command5);
    row->addWidget(redLine(u"Line5"_s, true));
    row->addWidget(Command2);
    auto* framed = new QGridLayout;
    // With no spacing the lines meet at the corners: top and bottom span all three columns, the
    // sides stand in columns 0 and 2, and the buttons fill the middle.
    framed->setSpacing(0);
    framed->addWidget(redLine(u"Line1"_s, false), 0, 0, 1, 3);
    framed->addWidget(redLine(u"Line2"_s, true), 1, 0);
    framed->addLayout(row, 1, 1);
    framed->addWidget(redLine(u"Line3"_s, true), 1, 2);
    framed->addWidget(redLine(u"Line4"_s, false), 2, 0, 1, 3);

    auto* top = new QVBoxLayout(this);
    top->addLayout(head);
    top->addLayout(entry);
    top->addWidget(Label2);
    top->addLayout(framed);
    // The window keeps to the size its contents need, so it adjusts by itself when the password
    // row is hidden or shown again.
    top->setSizeConstraint(QLayout::SetFixedSize);

    connect(Command1, &QPushButton::clicked, this, &Form1::Command1_Click);
    connect(Text1, &QLineEdit::returnPressed, this, &Form1::Command1_Click);
    connect(Command3, &QPushButton::clicked, this, [this] { open(m_akaun, m_menu.akaun); });
    connect(Command6, &QPushButton::clicked, this, [this] { open(m_laporan, m_menu.laporan); });
    connect(Command4, &QPushButton::clicked, this, [this] { open(m_tetapan, m_menu.tetapan); });
    // This maker takes an argument, unlike the others, so it is wrapped; the hooks are built only
    // when a new window is made.
    connect(Command5, &QPushButton::clicked, this, [this] {
        open(m_sandaran,
             [this]() -> QWidget* { return m_menu.sandaran ? m_menu.sandaran(hooks()) : nullptr; });
    });
    connect(Command7, &QPushButton::clicked, this, [this] { open(m_kutipan, m_menu.kutipan); });
    connect(Command8, &QPushButton::clicked, this, [this] { open(m_tunggakan, m_menu.tunggakan); });
    connect(Command9, &QPushButton::clicked, this, [this] { open(m_bacaan, m_menu.bacaan); });
    connect(Command2, &QPushButton::clicked, this, &QWidget::close);
}

Form1::~Form1() = default;

// After false the window is not ready for use: neither the password binding nor the disabled
// buttons are in place.
bool Form1::load()
{
    QString error;
    if (!Data1.open(&error)) {
        m_ctx.dialogs->notice(this, u"Mesej"_s, error, ui::Icon::Critical);
        return false;
    }
    m_stored = std::make_unique<ui::BoundLineEdit>(Text2, Data1, u"password"_s);
    // Both boxes share one grid cell, so this one has to be hidden for Text1 to be seen and typed
    // into.
    Text2->hide();
    b(false);
    Text1->setFocus();
    return true;
}

// Switches the menu buttons together. "Keluar" is left out, so the window can be left without a
// password.
void Form1::b(bool flag)
{
    Command3->setEnabled(flag);
    Command6->setEnabled(flag);
    Command7->setEnabled(flag);
    Command8->setEnabled(flag);
    Command9->setEnabled(flag);
    Command4->setEnabled(flag);
    Command5->setEnabled(flag);
}

// Reverses what a successful Command1_Click does to the window.
void Form1::lock()
{
    b(false);
    Label1->show();
    Text1->clear();
    Text1->show();
    Command1->show();
    Label2->clear();
    Text1->setFocus();
}

// The functions capture this form, so whoever holds them must not call them after it is gone.
backup::Hooks Form1::hooks()
{
    backup::Hooks h;
    // Gives the button captions of the windows that still exist, for example "Kutipan" in quotes.
    // A QPointer turns null when its window is destroyed, so such a window drops out. The backup
    // window is not listed, as it is the one given these hooks.
    h.openWindows = [this] {
        QStringList open;
        for (const auto& [slot, caption] :
             {std::pair{&m_akaun, Command3}, std::pair{&m_laporan, Command6},
              std::pair{&m_tetapan, Command4}, std::pair{&m_kutipan, Command7},
              std::pair{&m_tunggakan, Command8}, std::pair{&m_bacaan, Command9}})
            if (*slot)
                open << u"\"%1\""_s.arg(caption->text());
        return open;
    };
    // Pairs with resume: between the two calls Data1 is closed and the password cannot be read.
    h.release = [this] { Data1.close(); };
    h.resume = [this](bool replaced) {
        QString error;
        // Locked before the database is reopened, so an unlocking made against the old file does
        // not carry over, even if opening fails. When nothing was replaced the buttons stay as
        // they were.
        if (replaced)
            lock();
        // Read afresh: the file in place may hold another password.
        if (!Data1.open(&error))
            m_ctx.dialogs->notice(this, u"Mesej"_s, error, ui::Icon::Critical);
        raise();
        activateWindow();
    };
    return h;
}

void Form1::closeEvent(QCloseEvent* event)
{
    // The backup window holds hooks into this form, so it is told to close first. The pointer is
    // null when it was never opened or has already been destroyed.
    if (m_sandaran)
        m_sandaran->close();
    QWidget::closeEvent(event);
}

void Form1::Command1_Click()
{
    // Read afresh: the settings window may have changed the password since the window opened.
    Data1.MoveFirst();
    // Has to follow the move above, which refills Text2; checked earlier, the text would be
    // compared with the password read before.
    if (!store::checkPassword(Text1->text(), Text2->text())) {
        // The next try is typed afresh, not after the wrong one.
        Label2->setText(u"Cuba sekali lagi"_s);
        Text1->clear();
        // A click on "Ok" may have taken the focus away from the box.
        Text1->setFocus();
        return;
    }
    b(true);
    Text1->hide();
    Command1->hide();
    Label1->hide();
    Text1->clear();
    Label2->setText(u"Kelumbar"_s);
}

// The first click makes the window and keeps it in the slot; later clicks bring the same one
// forward. Once that window is destroyed the slot is null again and the next click makes a new
// one. An empty maker, or one that returns null, leaves the slot null and nothing is shown.
void Form1::open(QPointer<QWidget>& slot, const std::function<QWidget*()>& make)
{
    if (!slot) {
        slot = make ? make() : nullptr;
        if (!slot)
            return;
    }
    slot->show();
    // Showing a window that is already visible changes nothing, so it is also lifted above the
    // others and given the focus.
    slot->raise();
    slot->activateWindow();
}

bool Form1::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Label4 && event->type() == QEvent::MouseButtonRelease) {
        ui::tentang(*m_ctx.dialogs, this);
        // True ends the handling of this release; other events go on to the base class.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace kelumbar::app
