#include "form4.h"

#include "checks/rules.h"
#include "printing/bill.h"
#include "store/numbers.h"
#include "store/password.h"
#include "store/settings.h"
#include "ui/controls.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using kelumbar::ui::button;

namespace kelumbar::settings {

namespace {

QGroupBox* frame(const QString& name, const QString& caption, const QString& colour)
{
    auto* box = new QGroupBox(caption);
    box->setObjectName(name);
    box->setStyleSheet(u"QGroupBox#%1::title { color: %2; }"_s.arg(name, colour));
    return box;
}

QLabel* label(const QString& name, const QString& caption)
{
    auto* l = new QLabel(caption);
    l->setObjectName(name);
    return l;
}

QLineEdit* box(const QString& name, const QString& accessible, bool secret = false)
{
    auto* e = new QLineEdit;
    e->setObjectName(name);
    e->setAccessibleName(accessible);
    if (secret)
        e->setEchoMode(QLineEdit::Password);
    return e;
}

// A whole number of twips that keeps every printed position within 16 bits.
bool isOffset(const QString& text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok && n >= -9999 && n <= 9999;
}

} // namespace

Form4::Form4(const ui::Context& context, QWidget* parent)
    : QWidget(parent, ui::kFixedWindow), m_ctx(context),
      Data1(context.databasePath, store::harga()), Data2(context.databasePath, store::password()),
      m_tetapan(context.databasePath)
{
    setObjectName(u"Form4"_s);
    setWindowTitle(u"Majlis Daerah Tembulor"_s);
    setAttribute(Qt::WA_DeleteOnClose);

    Label8 = label(u"Label8"_s, u"TETAPAN NILAI SISTEM"_s);
    Label8->setAlignment(Qt::AlignCenter);
    Label8->setAutoFillBackground(true);
    QFont f(u"MS Sans Serif"_s, 12, QFont::Bold);
    Label8->setFont(f);
    Label8->setStyleSheet(
        u"QLabel { color: rgb(192,255,192); background: rgb(0,128,0); padding: 6px; }"_s);

    Text1 = box(u"Text1"_s, u"Dari kiri"_s);
    Text2 = box(u"Text2"_s, u"Dari atas"_s);
    for (QLineEdit* offset : {Text1, Text2})
        offset->setToolTip(u"Dalam twip: 1,440 twip satu inci, 567 twip satu sentimeter."_s);
    Combo1 = new QComboBox;
    Combo1->setObjectName(u"Combo1"_s);
    Combo1->setAccessibleName(u"Jenis cetakan"_s);
    Combo1->addItem(u"1"_s);
    Combo1->addItem(u"2"_s);
    Text3 = box(u"Text3"_s, u"Nilai Dalam RM"_s);
    Text6 = box(u"Text6"_s, u"Had kegunaan luar biasa (kali)"_s);
    Text7 = box(u"Text7"_s, u"Had hari bacaan"_s);
    Text4 = box(u"Text4"_s, u"Kata Laluan Lama"_s, true);
    Text5 = box(u"Text5"_s, u"Kata Laluan Baru"_s, true);
    Command2 = button(u"Command2"_s, u"Cuba"_s);
    Command3 = button(u"Command3"_s, u"Set"_s);
    Command1 = button(u"Command1"_s, u"Ok"_s);
    Command4 = button(u"Command4"_s, u"Pilihan"_s);

    auto* frame1 = frame(u"Frame1"_s, u"Kedudukan cetakan"_s, u"black"_s);
    auto* g1 = new QGridLayout(frame1);
    g1->addWidget(label(u"Label1"_s, u"Dari kiri :"_s), 0, 0);
    g1->addWidget(Text1, 0, 1);
    g1->addWidget(label(u"Label2"_s, u"Dari atas :"_s), 1, 0);
    g1->addWidget(Text2, 1, 1);
    auto* frame2 = frame(u"Frame2"_s, u"Jenis cetakan"_s, u"black"_s);
    auto* g2 = new QVBoxLayout(frame2);
    g2->addWidget(Combo1);
    g2->addWidget(label(u"Label3"_s, u"1 = Portrait"_s));
    g2->addWidget(label(u"Label4"_s, u"2 = Landscape"_s));
    auto* frame3 = frame(u"Frame3"_s, u"Set Cetakan"_s, u"rgb(0,0,192)"_s);
    auto* g3 = new QHBoxLayout(frame3);
    g3->addWidget(frame1);
    g3->addWidget(frame2);
    g3->addWidget(Command2, 0, Qt::AlignBottom);

    auto* frame4 = frame(u"Frame4"_s, u"Set Caj Minimum"_s, u"rgb(192,0,0)"_s);
    auto* g4 = new QHBoxLayout(frame4);
    g4->addWidget(label(u"Label5"_s, u"Nilai Dalam RM"_s));
    g4->addWidget(Text3);

    auto* frame6 = frame(u"Frame6"_s, u"Set Semakan Bacaan"_s, u"rgb(0,0,128)"_s);
    auto* g6 = new QGridLayout(frame6);
    g6->addWidget(label(u"Label9"_s, u"Had kegunaan luar biasa (kali)"_s), 0, 0);
    g6->addWidget(Text6, 0, 1);
    g6->addWidget(label(u"Label10"_s, u"Had hari bacaan"_s), 1, 0);
    g6->addWidget(Text7, 1, 1);

    auto* frame5 = frame(u"Frame5"_s, u"Set Kata Laluan"_s, u"rgb(0,128,0)"_s);
    auto* g5 = new QGridLayout(frame5);
    g5->addWidget(label(u"Label6"_s, u"Kata Laluan Lama"_s), 0, 0);
    g5->addWidget(Text4, 0, 1);
    g5->addWidget(label(u"Label7"_s, u"Kata Laluan Baru"_s), 1, 0);
    g5->addWidget(Text5, 1, 1);
    g5->addWidget(Command3, 0, 2, 2, 1, Qt::AlignVCenter);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Command1);
    buttons->addWidget(Command4);

    auto* top = new QVBoxLayout(this);
    top->addWidget(Label8);
    top->addWidget(frame3);
    top->addWidget(frame4);
    top->addWidget(frame6);
    top->addWidget(frame5);
    top->addLayout(buttons);
    top->setSizeConstraint(QLayout::SetFixedSize);

    connect(Command1, &QPushButton::clicked, this, &Form4::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &Form4::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &Form4::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, [this] { ui::tentang(*m_ctx.dialogs, this); });
}

Form4::~Form4() = default;

bool Form4::load()
{
    QString error;
    if (!Data1.open(&error) || !Data2.open(&error) || !m_tetapan.open(&error)) {
        m_ctx.dialogs->notice(this, u"Mesej"_s, error, ui::Icon::Critical);
        return false;
    }
    m_kiri = std::make_unique<ui::BoundLineEdit>(Text1, Data1, u"kiri"_s);
    m_atas = std::make_unique<ui::BoundLineEdit>(Text2, Data1, u"atas"_s);
    m_jenis = std::make_unique<ui::BoundComboBox>(Combo1, Data1, u"jenis_kedudukan"_s);
    m_kadar = std::make_unique<ui::BoundLineEdit>(Text3, Data1, u"kadar_tetap"_s);
    m_kali = store::settings::value(m_tetapan.database(), checks::kHadKegunaan, checks::kKaliAsal);
    m_hari = store::settings::value(m_tetapan.database(), checks::kHadHari, checks::kHariAsal);
    Text6->setText(m_kali);
    Text7->setText(m_hari);
    return true;
}

bool Form4::settingsAreValid()
{
    QString problem;
    if (!isOffset(Text1->text()))
        problem = u"Nilai \"Dari kiri\" mesti nombor bulat dari -9999 hingga 9999."_s;
    else if (!isOffset(Text2->text()))
        problem = u"Nilai \"Dari atas\" mesti nombor bulat dari -9999 hingga 9999."_s;
    else if (const QString j = Combo1->currentText().trimmed(); j != u"1" && j != u"2")
        problem = u"Jenis cetakan mesti 1 atau 2."_s;
    else if (const auto v = numbers::readDouble(Text3->text()); !v || *v < 0)
        problem = u"Nilai caj minimum mesti nombor, 0 atau lebih."_s;
    else if (!checks::kaliFrom(Text6->text()))
        problem = u"Nilai \"Had kegunaan luar biasa (kali)\" mesti nombor bulat dari %1 hingga %2."_s.arg(
            checks::kKaliMin).arg(checks::kKaliMax);
    else if (!checks::hariFrom(Text7->text()))
        problem = u"Nilai \"Had hari bacaan\" mesti nombor bulat dari %1 hingga %2."_s.arg(checks::kHariMin).arg(
            checks::kHariMax);
    if (problem.isEmpty())
        return true;
    m_ctx.dialogs->notice(this, u"Mesej"_s, problem, ui::Icon::Exclamation);
    return false;
}

bool Form4::saveSettings()
{
    if (!settingsAreValid())
        return false;
    Data1.Edit();
    if (!Data1.Update()) {
        ui::tellStoreFailure(*m_ctx.dialogs, this, Data1.lastError());
        return false;
    }
    return storeLimits();
}

bool Form4::limitsChanged() const { return Text6->text() != m_kali || Text7->text() != m_hari; }

bool Form4::storeLimits()
{
    if (!limitsChanged())
        return true;
    // Stored as the whole numbers they are, both in one transaction.
    const QString kali = QString::number(*checks::kaliFrom(Text6->text()));
    const QString hari = QString::number(*checks::hariFrom(Text7->text()));
    QString error;
    const bool ok = m_tetapan.write(
        [&](QSqlDatabase& db, QSqlError& err) {
            return store::settings::setValue(db, checks::kHadKegunaan, kali, checks::kKaliAsal, err) &&
                   store::settings::setValue(db, checks::kHadHari, hari, checks::kHariAsal, err);
        },
        &error);
    if (!ok) {
        ui::tellStoreFailure(*m_ctx.dialogs, this, error);
        return false;
    }
    m_kali = Text6->text();
    m_hari = Text7->text();
    return true;
}

void Form4::Command1_Click()
{
    if (saveSettings())
        close();
}

void Form4::Command2_Click()
{
    if (!saveSettings())
        return;
    auto surface = m_ctx.printers(u"ujian"_s);
    const auto result = printing::printTestPage(*surface, Data1.Fields(u"kiri"_s).toInt(),
                                                Data1.Fields(u"atas"_s).toInt(),
                                                Data1.Fields(u"jenis_kedudukan"_s).toInt());
    ui::tellPrintResult(*m_ctx.dialogs, this, result);
}

void Form4::Command3_Click()
{
    if (!store::checkPassword(Text4->text(), Data2.Fields(u"password"_s))) {
        m_ctx.dialogs->notice(this, u"Mesej"_s, u"Kata Laluan Lama Salah"_s, ui::Icon::Critical);
        return;
    }
    // A new password is never empty and is typed twice, so that a typo cannot lock the office out.
    const QString typed = Text5->text();
    if (typed.isEmpty()) {
        m_ctx.dialogs->notice(this, u"Mesej"_s, u"Kata laluan tidak boleh kosong."_s, ui::Icon::Exclamation);
        return;
    }
    const auto again = m_ctx.dialogs->input(this, u"Set Kata Laluan"_s, u"Taip kata laluan baru sekali lagi:"_s, true);
    if (!again)
        return;
    if (*again != typed) {
        m_ctx.dialogs->notice(this, u"Mesej"_s, u"Kedua-dua kata laluan tidak sama. Sila cuba lagi."_s,
                              ui::Icon::Exclamation);
        return;
    }
    if (storePassword(typed))
        m_ctx.dialogs->notice(this, u"Mesej"_s, u"Kata Laluan Baru Di Set"_s, ui::Icon::Information);
}

bool Form4::storePassword(const QString& typed)
{
    const QString hashed = store::hashPassword(typed);
    if (hashed.isEmpty()) {
        ui::tellStoreFailure(*m_ctx.dialogs, this, u"Kata laluan tidak dapat disulitkan."_s);
        return false;
    }
    Data2.Edit();
    Data2.setField(u"password"_s, hashed);
    if (!Data2.Update()) {
        Data2.CancelUpdate();
        ui::tellStoreFailure(*m_ctx.dialogs, this, Data2.lastError());
        return false;
    }
    return true;
}

void Form4::closeEvent(QCloseEvent* event)
{
    // The close box stores changed setting boxes too, after the same checks.
    if (Data1.isOpen() && (Data1.hasPendingChanges() || limitsChanged())) {
        if (!saveSettings()) {
            event->ignore();
            return;
        }
    }
    event->accept();
}

} // namespace kelumbar::settings
