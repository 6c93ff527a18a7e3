#include "form4.h"

#include "arrears/tetapan_notis.h"
#include "bank/settings_group.h"
#include "blocks/susun.h"
#include "checks/rules.h"
#include "printing/alignment.h"
#include "printing/bill.h"
#include "receipts/receipt.h"
#include "store/figures/money.h"
#include "store/figures/numbers.h"
#include "store/operations/password.h"
#include "store/operations/settings.h"
#include "store/operations/users.h"
#include "ui/controls.h"
#include "ui/print.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>
#include <tuple>

using namespace Qt::StringLiterals;
using kelumbar::ui::button;
using kelumbar::ui::label;

namespace kelumbar::settings {

namespace {

// The selector names the box by its object name, so the colour does not reach the titles of group
// boxes inside it. Frame3 needs this: it holds Frame1, Frame6 and Frame2, whose captions stay
// black while its own is blue. Without setObjectName() the selector would match nothing.
QGroupBox* frame(const QString& name, const QString& caption, const QString& colour)
{
    auto* box = new QGroupBox(caption);
    box->setObjectName(name);
    box->setStyleSheet(u"QGroupBox#%1::title { color: %2; }"_s.arg(name, colour));
    return box;
}

// The box has no parent yet; the group box whose layout it is added to becomes its owner. The
// accessible name is what a screen reader announces, and `secret` hides what is typed.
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
    // toInt() clears ok for empty text, for "12.5" and for a number that does not fit an int, so
    // these are refused before the range is looked at. " 120 " passes, and Command6_Click() trims
    // in the same way before it converts.
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok && n >= printing::kOffsetMin && n <= printing::kOffsetMax;
}

} // namespace

Form4::Form4(const ui::Context& context, QWidget* parent)
    : QWidget(parent, ui::kFixedWindow), m_ctx(context),
      Data1(context.databasePath, store::harga()), Data2(context.databasePath, store::password()),
      m_conn(context.databasePath)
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
    Text10 = box(u"Text10"_s, u"Had kegunaan luar biasa (kali)"_s);
    Text11 = box(u"Text11"_s, u"Had hari bacaan"_s);
    Text4 = box(u"Text4"_s, u"Kata Laluan Lama"_s, true);
    Text5 = box(u"Text5"_s, u"Kata Laluan Baru"_s, true);
    Text8 = box(u"Text8"_s, u"Nama Pegawai Penerima"_s);
    Text9 = box(u"Text9"_s, u"Kod Hasil"_s);
    Command2 = button(u"Command2"_s, u"Cuba"_s);
    Command3 = button(u"Command3"_s, u"Set"_s);
    Command1 = button(u"Command1"_s, u"Ok"_s);
    Command7 = button(u"Command7"_s, u"Batal"_s);
    Command7->setToolTip(u"Tutup tanpa menyimpan perubahan."_s);
    Command4 = button(u"Command4"_s, u"Pilihan"_s);
    Command5 = button(u"Command5"_s, u"Susun Semula"_s);
    Command5->setToolTip(u"Susun semua akaun mengikut gerai dan nombor gerai."_s);

    auto* frame1 = frame(u"Frame1"_s, u"Kedudukan cetakan"_s, u"black"_s);
    auto* g1 = new QGridLayout(frame1);
    g1->addWidget(label(u"Label1"_s, u"Dari kiri :"_s), 0, 0);
    g1->addWidget(Text1, 0, 1);
    g1->addWidget(label(u"Label2"_s, u"Dari atas :"_s), 1, 0);
    g1->addWidget(Text2, 1, 1);
    // The unit of the offsets beside their boxes.
    for (const auto& [name, offset, row] :
         {std::tuple{u"Label15"_s, Text1, 0}, std::tuple{u"Label16"_s, Text2, 1}}) {
        QLabel* unit = label(name, u"twip"_s);
        unit->setBuddy(offset);
        offset->setAccessibleDescription(u"twip"_s);
        g1->addWidget(unit, row, 2);
    }
    Text6 = box(u"Text6"_s, u"Ke kanan (mm)"_s);
    Text7 = box(u"Text7"_s, u"Ke bawah (mm)"_s);
    Text6->setToolTip(
        u"Berapa mm garisan ujian tercetak di kanan tempatnya pada borang (negatif: di kiri)."_s);
    Text7->setToolTip(
        u"Berapa mm garisan ujian tercetak di bawah tempatnya pada borang (negatif: di atas)."_s);
    Command6 = button(u"Command6"_s, u"Jajar"_s);
    auto* frame6 = frame(u"Frame6"_s, u"Jajaran (mm)"_s, u"black"_s);
    auto* g6 = new QGridLayout(frame6);
    g6->addWidget(label(u"Label9"_s, u"Ke kanan :"_s), 0, 0);
    g6->addWidget(Text6, 0, 1);
    g6->addWidget(label(u"Label10"_s, u"Ke bawah :"_s), 1, 0);
    g6->addWidget(Text7, 1, 1);
    g6->addWidget(Command6, 0, 2, 2, 1, Qt::AlignVCenter);
    auto* frame2 = frame(u"Frame2"_s, u"Jenis cetakan"_s, u"black"_s);
    auto* g2 = new QVBoxLayout(frame2);
    g2->addWidget(Combo1);
    g2->addWidget(label(u"Label3"_s, u"1 = Portrait"_s));
    g2->addWidget(label(u"Label4"_s, u"2 = Landscape"_s));
    auto* frame3 = frame(u"Frame3"_s, u"Set Cetakan"_s, u"rgb(0,0,192)"_s);
    Check1 = new QCheckBox(u"Pratonton sebelum mencetak"_s);
    Check1->setObjectName(u"Check1"_s);
    Check1->setAccessibleName(Check1->text());
    auto* g3 = new QGridLayout(frame3);
    g3->addWidget(frame1, 0, 0);
    g3->addWidget(frame6, 0, 1);
    g3->addWidget(frame2, 0, 2);
    g3->addWidget(Command2, 0, 3, Qt::AlignBottom);
    g3->addWidget(Check1, 1, 0, 1, 4);

    auto* frame4 = frame(u"Frame4"_s, u"Set Caj Minimum"_s, u"rgb(192,0,0)"_s);
    auto* g4 = new QHBoxLayout(frame4);
    g4->addWidget(label(u"Label5"_s, u"Nilai Dalam RM"_s));
    g4->addWidget(Text3);

    auto* frame8 = frame(u"Frame8"_s, u"Set Semakan Bacaan"_s, u"rgb(0,0,128)"_s);
    auto* g8 = new QGridLayout(frame8);
    g8->addWidget(label(u"Label13"_s, u"Had kegunaan luar biasa (kali)"_s), 0, 0);
    g8->addWidget(Text10, 0, 1);
    g8->addWidget(label(u"Label14"_s, u"Had hari bacaan"_s), 1, 0);
    g8->addWidget(Text11, 1, 1);

    auto* frame5 = frame(u"Frame5"_s, u"Set Kata Laluan"_s, u"rgb(0,128,0)"_s);
    auto* g5 = new QGridLayout(frame5);
    g5->addWidget(label(u"Label6"_s, u"Kata Laluan Lama"_s), 0, 0);
    g5->addWidget(Text4, 0, 1);
    g5->addWidget(label(u"Label7"_s, u"Kata Laluan Baru"_s), 1, 0);
    g5->addWidget(Text5, 1, 1);
    g5->addWidget(Command3, 0, 2, 2, 1, Qt::AlignVCenter);

    auto* frame7 = frame(u"Frame7"_s, u"Set Resit"_s, u"rgb(128,0,128)"_s);
    auto* g7 = new QGridLayout(frame7);
    g7->addWidget(label(u"Label11"_s, u"Nama Pegawai Penerima"_s), 0, 0);
    g7->addWidget(Text8, 0, 1);
    g7->addWidget(label(u"Label12"_s, u"Kod Hasil"_s), 1, 0);
    g7->addWidget(Text9, 1, 1);

    Frame9 = new bank::SettingsGroup;

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Command1);
    buttons->addWidget(Command7);
    buttons->addWidget(Command4);
    buttons->addWidget(Command5);

    auto* top = new QVBoxLayout(this);
    top->addWidget(Label8);
    top->addWidget(frame3);
    top->addWidget(frame4);
    top->addWidget(frame8);
    top->addWidget(frame5);
    top->addWidget(frame7);
    top->addWidget(Frame9);
    m_notis = new arrears::TetapanNotis;
    top->addWidget(m_notis);
    top->addLayout(buttons);
    top->setSizeConstraint(QLayout::SetFixedSize);

    connect(Command1, &QPushButton::clicked, this, &Form4::Command1_Click);
    connect(Command7, &QPushButton::clicked, this, &Form4::Command7_Click);
    connect(Command2, &QPushButton::clicked, this, &Form4::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &Form4::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, [this] { ui::tentang(*m_ctx.dialogs, this); });
    connect(Command5, &QPushButton::clicked, this, &Form4::Command5_Click);
    connect(Command6, &QPushButton::clicked, this, &Form4::Command6_Click);
    // Escape, wherever the keyboard is on the window, closes it as the close box does: when
    // anything changed it asks "Simpan perubahan?", whose "Tidak" is what "Batal" does.
    new QShortcut(QKeySequence(Qt::Key_Escape), this, this, [this] { close(); });
}

Form4::~Form4() = default;

bool Form4::load()
{
    QString error;
    // The chain stops at the first one that does not open, so `error` holds the message of that
    // one. After a failure the bindings below do not exist, and anythingChanged() relies on
    // Data1.isOpen() to notice it.
    if (!Data1.open(&error) || !Data2.open(&error) || !m_conn.open(&error)) {
        m_ctx.dialogs->notice(this, u"Mesej"_s, error, ui::Icon::Critical);
        return false;
    }
    m_pratonton = ui::previewWanted(m_conn.database());
    Check1->setChecked(m_pratonton);
    m_pegawai = store::settings::value(m_conn.database(), receipts::kPegawai);
    m_kodHasil = store::settings::value(m_conn.database(), receipts::kKodHasil);
    Text8->setText(m_pegawai);
    Text9->setText(m_kodHasil);
    // The bindings work on the row of Data1, so they are made after it is open. What is typed in
    // these four controls is then asked for through Data1.hasPendingChanges(), not through copies
    // in members.
    m_kiri = std::make_unique<ui::BoundLineEdit>(Text1, Data1, u"kiri"_s);
    m_atas = std::make_unique<ui::BoundLineEdit>(Text2, Data1, u"atas"_s);
    m_jenis = std::make_unique<ui::BoundComboBox>(Combo1, Data1, u"jenis_kedudukan"_s);
    m_kadar = std::make_unique<ui::BoundLineEdit>(Text3, Data1, u"kadar_tetap"_s);
    m_kali = store::settings::value(m_conn.database(), checks::kHadKegunaan, checks::kKaliAsal);
    m_hari = store::settings::value(m_conn.database(), checks::kHadHari, checks::kHariAsal);
    // m_kali and m_hari hold the very texts put in the boxes, because limitsChanged() compares
    // text with text.
    Text10->setText(m_kali);
    Text11->setText(m_hari);
    Frame9->load(m_conn.database());
    m_notis->load(m_conn.database());
    return true;
}

bool Form4::settingsAreValid()
{
    // The chain ends at the first value refused, so the clerk sees one notice at a time. The
    // charge is looked at twice: first as a number that is not negative, then as an amount of
    // money, where money::refusal() words the reason. Later code leans on this method:
    // storeLimits() dereferences the two limits, and Command6_Click() converts the offsets,
    // without a check of their own.
    QString problem;
    if (!isOffset(Text1->text()))
        problem = u"Nilai \"Dari kiri\" mesti nombor bulat dari -9999 hingga 9999."_s;
    else if (!isOffset(Text2->text()))
        problem = u"Nilai \"Dari atas\" mesti nombor bulat dari -9999 hingga 9999."_s;
    else if (const QString j = Combo1->currentText().trimmed(); j != u"1" && j != u"2")
        problem = u"Jenis cetakan mesti 1 atau 2."_s;
    else if (const auto v = numbers::readDouble(Text3->text()); !v || *v < 0)
        problem = u"Nilai caj minimum mesti nombor, 0 atau lebih."_s;
    else if (const auto amount = money::typed(Text3->text());
             !amount) // two decimals, twelve digits
        problem = money::refusal(amount.why);
    else if (!checks::kaliFrom(Text10->text()))
        problem =
            u"Nilai \"Had kegunaan luar biasa (kali)\" mesti nombor bulat dari %1 hingga %2."_s
                .arg(checks::kKaliMin)
                .arg(checks::kKaliMax);
    else if (!checks::hariFrom(Text11->text()))
        problem = u"Nilai \"Had hari bacaan\" mesti nombor bulat dari %1 hingga %2."_s
                      .arg(checks::kHariMin)
                      .arg(checks::kHariMax);
    else
        problem = Frame9->problem();
    // Asked last, and just when nothing was found before, so that its answer does not replace an
    // earlier problem.
    if (problem.isEmpty())
        problem = m_notis->problem();
    if (problem.isEmpty())
        return true;
    m_ctx.dialogs->notice(this, u"Mesej"_s, problem, ui::Icon::Exclamation);
    return false;
}

// The groups are stored one after the other, not in one transaction: when a later one fails, those
// before it stay stored. Their copies have been brought up to date by then, so the next "Ok" skips
// the ones that are compared and goes on with the rest.
bool Form4::saveSettings()
{
    if (!settingsAreValid())
        return false;
    Data1.Edit();
    // Taken before Update(), while the boxes still hold what was typed. If the row turns out to be
    // stale, refreshRow() puts the stored values in the boxes, and this text is what the notice
    // can still repeat.
    const QString typed = Data1.typedTexts();
    if (!Data1.Update()) {
        if (!Data1.lastWasStale()) {
            ui::tellStoreFailure(*m_ctx.dialogs, this, Data1.lastError());
            return false;
        }
        // Changed meanwhile: the stored values are shown, and the notice repeats what was typed.
        m_ctx.dialogs->notice(this, u"Mesej"_s,
                              Data1.lastError() +
                                  u"\r\nYang ditaip tidak disimpan: %1"_s.arg(typed),
                              ui::Icon::Exclamation);
        Data1.refreshRow();
        return false;
    }
    if (previewChanged()) {
        QString error;
        const bool wanted = Check1->isChecked();
        if (!store::settings::store(m_conn, ui::kPratonton, wanted ? u"1"_s : u"0"_s,
                                    ui::kPratontonDefault, &error)) {
            ui::tellStoreFailure(*m_ctx.dialogs, this, error);
            return false;
        }
        // Set after the store has succeeded. After a failed one the tick still differs from
        // m_pratonton and is tried again at the next "Ok".
        m_pratonton = wanted;
    }
    // Each of the three shows its own notice when it fails, so nothing is added here, and the ||
    // stops at the first failure.
    if (!storeReceiptSettings() || !storeLimits() || !storeBankSettings())
        return false;
    QString error;
    if (!m_notis->store(m_conn, &error)) {
        ui::tellStoreFailure(*m_ctx.dialogs, this, error);
        return false;
    }
    return true;
}

bool Form4::storeBankSettings()
{
    if (!Frame9->changed())
        return true;
    QString error;
    if (!m_conn.write([&](QSqlDatabase& db, QSqlError& err) { return Frame9->store(db, err); },
                      &error)) {
        ui::tellStoreFailure(*m_ctx.dialogs, this, error);
        return false;
    }
    // The group is told after write() has returned, not inside the callback. Otherwise it would
    // take its boxes for stored even when the transaction did not go through.
    Frame9->stored();
    return true;
}

bool Form4::receiptSettingsChanged() const
{
    // The boxes are trimmed here as storeReceiptSettings() trims them before storing, so a blank
    // typed after the code is not a change.
    return Text8->text().trimmed() != m_pegawai || Text9->text().trimmed() != m_kodHasil;
}

// Both in one transaction, each change with its "Tetapan" entry.
bool Form4::storeReceiptSettings()
{
    if (!receiptSettingsChanged())
        return true;
    const QString pegawai = Text8->text().trimmed(), kod = Text9->text().trimmed();
    QString error;
    const bool ok = m_conn.write(
        [&](QSqlDatabase& db, QSqlError& err) {
            // The second setting is tried after the first has succeeded, and a false from either
            // is the result of the whole callback.
            return store::settings::setValue(db, receipts::kPegawai, pegawai, {}, err) &&
                   store::settings::setValue(db, receipts::kKodHasil, kod, {}, err);
        },
        &error);
    if (!ok) {
        ui::tellStoreFailure(*m_ctx.dialogs, this, error);
        return false;
    }
    // The copies take the trimmed texts that were stored, and take them after the write, so a
    // failure leaves both boxes counted as changed.
    m_pegawai = pegawai;
    m_kodHasil = kod;
    return true;
}

bool Form4::limitsChanged() const
{
    // The texts are compared as they stand. A limit written differently counts as a change even
    // when storeLimits() turns it into the same number.
    return Text10->text() != m_kali || Text11->text() != m_hari;
}

// The dereferences below rely on settingsAreValid(), which refuses the texts that kaliFrom() and
// hariFrom() give no value for. saveSettings() calls it first, and a new caller must do the same.
bool Form4::storeLimits()
{
    if (!limitsChanged())
        return true;
    // Stored as the whole numbers they are, both in one transaction.
    const QString kali = QString::number(*checks::kaliFrom(Text10->text()));
    const QString hari = QString::number(*checks::hariFrom(Text11->text()));
    QString error;
    const bool ok = m_conn.write(
        [&](QSqlDatabase& db, QSqlError& err) {
            return store::settings::setValue(db, checks::kHadKegunaan, kali, checks::kKaliAsal,
                                             err) &&
                   store::settings::setValue(db, checks::kHadHari, hari, checks::kHariAsal, err);
        },
        &error);
    if (!ok) {
        ui::tellStoreFailure(*m_ctx.dialogs, this, error);
        return false;
    }
    // The copies take the text of the boxes, not the number stored. If a box held "03" and the
    // copy became "3", limitsChanged() would go on reporting a change after a successful store.
    m_kali = Text10->text();
    m_hari = Text11->text();
    return true;
}

bool Form4::previewChanged() const
{
    return Check1->isChecked() != m_pratonton;
}

void Form4::Command1_Click()
{
    if (saveSettings())
        leave();
}

// "Batal": closes without storing anything, whatever the boxes hold.
void Form4::Command7_Click()
{
    leave();
}

void Form4::leave()
{
    // Set before close(), because close() calls closeEvent() before it returns. If the close is
    // refused the flag is taken back, or the close box would later drop changes without asking.
    m_leaving = true;
    if (!close())
        m_leaving = false;
}

bool Form4::anythingChanged() const
{
    // isOpen() comes first: when load() failed, the window closes without a question about boxes
    // that were not filled. The password boxes and the two distances in mm are not counted, as
    // they hold no stored setting.
    return Data1.isOpen() &&
           (Data1.hasPendingChanges() || previewChanged() || receiptSettingsChanged() ||
            limitsChanged() || Frame9->changed() || m_notis->changed());
}

void Form4::Command2_Click()
{
    // The page is drawn from the stored row, so the boxes are stored first and a value refused
    // prints nothing. The three numbers are then copied into the callback, which does not need the
    // cursor while it draws.
    if (!saveSettings())
        return;
    const int kiri = Data1.Fields(u"kiri"_s).toInt(), atas = Data1.Fields(u"atas"_s).toInt();
    const int jenis = Data1.Fields(u"jenis_kedudukan"_s).toInt();
    ui::print(m_ctx, this, u"ujian"_s, [=](printing::Surface& surface) {
        printing::drawTestPage(surface, kiri, atas, jenis);
    });
}

// "Jajar": the offsets moved by the distances typed, after the clerk agrees, stored as "Ok"
// stores them.
void Form4::Command6_Click()
{
    const auto right = printing::readTenthsOfMm(Text6->text());
    const auto down = printing::readTenthsOfMm(Text7->text());
    if (!right || !down) {
        m_ctx.dialogs->notice(
            this, u"Mesej"_s,
            u"Jarak mesti dalam mm, dengan satu tempat perpuluhan paling banyak (contoh: 1.5 atau -2)."_s,
            ui::Icon::Exclamation);
        return;
    }
    // Past this check both offsets are whole numbers in range, so toInt() needs no test. It also
    // covers the other boxes, which saveSettings() stores along with the move, so a bad value
    // there is told before the clerk is asked to agree.
    if (!settingsAreValid())
        return;
    const printing::Offsets old{Text1->text().trimmed().toInt(), Text2->text().trimmed().toInt()};
    const auto moved = printing::realigned(old, *right, *down);
    if (!moved) {
        m_ctx.dialogs->notice(
            this, u"Mesej"_s,
            u"Kedudukan baharu di luar julat -9999 hingga 9999 twip: jarak itu terlalu jauh."_s,
            ui::Icon::Exclamation);
        return;
    }
    const QString text =
        u"Dari kiri : %1 (sekarang %2)\r\nDari atas : %3 (sekarang %4)\r\nSimpan kedudukan baharu ini?"_s
            .arg(moved->kiri)
            .arg(old.kiri)
            .arg(moved->atas)
            .arg(old.atas);
    if (!m_ctx.dialogs->question(this, u"Jajaran (mm)"_s, text))
        return;
    // The new offsets go through the boxes, so that saveSettings() checks and stores them just as
    // if they had been typed.
    Text1->setText(QString::number(moved->kiri));
    Text2->setText(QString::number(moved->atas));
    if (saveSettings()) {
        // Cleared once they are applied, so that a second press does not move the offsets by the
        // same distances again. After a failure they stay for another try.
        Text6->clear();
        Text7->clear();
    }
}

// Works apart from "Ok" and "Batal": a new password is stored at once, and "Batal" does not take
// it back.
void Form4::Command3_Click()
{
    if (!store::checkPassword(Text4->text(), Data2.Fields(u"password"_s))) {
        m_ctx.dialogs->notice(this, u"Mesej"_s, u"Kata Laluan Lama Salah"_s, ui::Icon::Critical);
        return;
    }
    // A new password is never empty and is typed twice, so that a typo cannot lock the office out.
    const QString typed = Text5->text();
    if (typed.isEmpty()) {
        m_ctx.dialogs->notice(this, u"Mesej"_s, u"Kata laluan tidak boleh kosong."_s,
                              ui::Icon::Exclamation);
        return;
    }
    const auto again = m_ctx.dialogs->input(this, u"Set Kata Laluan"_s,
                                            u"Taip kata laluan baru sekali lagi:"_s, true);
    // No value means that the question was cancelled, and nothing more is said. An empty answer is
    // a value and fails the comparison below, since `typed` is not empty here.
    if (!again)
        return;
    if (*again != typed) {
        m_ctx.dialogs->notice(this, u"Mesej"_s,
                              u"Kedua-dua kata laluan tidak sama. Sila cuba lagi."_s,
                              ui::Icon::Exclamation);
        return;
    }
    if (storePassword(typed))
        m_ctx.dialogs->notice(this, u"Mesej"_s, u"Kata Laluan Baru Di Set"_s,
                              ui::Icon::Information);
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
    store::Event changed;
    changed.also = [hashed](QSqlDatabase& db, qint64, QSqlError& err) {
        return store::users::followOnePassword(db, hashed, err);
    };
    if (!Data2.Update(changed)) {
        Data2.CancelUpdate();
        ui::tellStoreFailure(*m_ctx.dialogs, this, Data2.lastError());
        return false;
    }
    return true;
}

// "Susun Semula": every block of accounts in one run, after a backup.
void Form4::Command5_Click()
{
    // A connection that lives just for this run, so the reordering does not go through m_conn,
    // which the window uses for its settings.
    store::Connection conn(m_ctx.databasePath);
    QString error;
    if (!conn.open(&error)) {
        ui::tellStoreFailure(*m_ctx.dialogs, this, error);
        return;
    }
    blocks::susunSemula(*m_ctx.dialogs, this, conn, m_ctx.backup);
}

void Form4::closeEvent(QCloseEvent* event)
{
    // The close box asks first when anything changed: "Ya" as "Ok", "Tidak" as "Batal", "Batal"
    // (or the question closed) stays.
    if (!m_leaving && anythingChanged()) {
        const int answer =
            m_ctx.dialogs->choice(this, u"Tetapan Nilai Sistem"_s, u"Simpan perubahan?"_s,
                                  {u"Ya"_s, u"Tidak"_s, u"Batal"_s});
        // `answer` is the position in the list: 0 "Ya", 1 "Tidak", 2 "Batal", and negative when
        // the question was closed. With 0 the store runs here, and a failure keeps the window open
        // with what it holds. With 1 the condition is false and the window closes without storing.
        if (answer < 0 || answer == 2 || (answer == 0 && !saveSettings())) {
            event->ignore();
            return;
        }
    }
    event->accept();
}

} // namespace kelumbar::settings
