#include "form6.h"

#include "bank/bill_block.h"
#include "bank/ref1.h"
#include "blocks/cari.h"
#include "blocks/harga_gerai.h"
#include "checks/ask.h"
#include "counter/round.h"
#include "counter/spelling.h"
#include "counter/texts.h"
#include "history/sejarah.h"
#include "printing/bill.h"
#include "readings/actions.h"
#include "readings/bacaan_blok.h"
#include "readings/tukar_meter.h"
#include "receipts/actions.h"
#include "senarai.h"
#include "store/figures/numbers.h"
#include "store/operations/blocks.h"
#include "store/schema/watch.h"
#include "ui/activation.h"
#include "ui/controls.h"
#include "ui/print.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QVBoxLayout>
#include <algorithm>

using namespace Qt::StringLiterals;
using kelumbar::ui::button;

namespace kelumbar::accounts {

namespace {

const QString kOk = u"Ok"_s;
const QString kSimpan = u"Simpan"_s;
const QString kKemaskini = u"Kemaskini"_s;
const QString kBaru = u"Baru"_s;
const QString kBacaanBaru = u"Bacaan Baru"_s;
const QString kBilTetap = u"Bil Tetap"_s;
const QString kBayaran = u"Bayaran"_s;
const QString kUbahHarga = u"Ubah Harga"_s;
const QString kMesej = u"Mesej"_s;
const QString kPasti = u"Anda pasti?"_s;
const QString kPastiNilai = u"Anda pasti dengan nilai yang telah dimasukkan?"_s;

// Field and label (its accessible name) of each box; Text13 has no field.
struct BoxInfo
{
    const char16_t* field;
    const char16_t* name;
};
constexpr std::array<BoxInfo, 20> kBoxes{{
    {nullptr, nullptr},
    {u"Nama", u"Nama"},
    {u"No", u"No"},
    {u"Gerai", u"Gerai"},
    {u"BTRM", u"Bayaran Terakhir RM"},
    {u"BTT", u"Bayaran Terakhir Tarikh"},
    {u"Tarikh_bacaan_dahulu", u"Tarikh Bacaan Dahulu"},
    {u"Tarikh_bacaan_semasa", u"Tarikh Bacaan Semasa"},
    {u"Bacaan_dahulu", u"Bacaan Dahulu"},
    {u"Bacaan_semasa", u"Bacaan Semasa"},
    {u"kegunaan", u"Kegunaan"},
    {u"Kegunaan", u"Caj Kadar"},
    {u"harga", u"Caj Harga"},
    {nullptr, u"Caj Jumlah"},
    {u"Bil_semasa", u"Bil Semasa"},
    {u"Tunggakan", u"Tunggakan"},
    {u"lain_lain", u"Lain-lain"},
    {u"Jumlah_perlu_bayar", u"Jumlah perlu bayar"},
    {u"JD", u"Jumlah Dibayar"},
    {u"b", u"Baki"},
}};

QLabel* label(const QString& name, const QString& caption, bool bold = false,
              bool underline = false)
{
    auto* l = new QLabel(caption);
    l->setObjectName(name);
    QFont f = l->font();
    f.setBold(bold);
    f.setUnderline(underline);
    l->setFont(f);
    return l;
}

QCheckBox* check(const QString& name, const QString& accessible)
{
    auto* c = new QCheckBox(u"Kira Semula"_s);
    c->setObjectName(name);
    c->setAccessibleName(accessible);
    QFont f = c->font();
    f.setBold(true);
    f.setItalic(true);
    c->setFont(f);
    return c;
}

QGroupBox* frame(const QString& name, const QString& caption)
{
    auto* g = new QGroupBox(caption);
    g->setObjectName(name);
    return g;
}

QFrame* ruled(const QString& name)
{
    auto* f = new QFrame;
    f->setObjectName(name);
    f->setFrameShape(QFrame::Box);
    return f;
}

// Keeps its place in the layout while hidden, so that the fixed window does not shift.
void keepPlace(QWidget* w)
{
    QSizePolicy p = w->sizePolicy();
    p.setRetainSizeWhenHidden(true);
    w->setSizePolicy(p);
}

} // namespace

Form6::Form6(const ui::Context& context, QWidget* parent)
    : QWidget(parent, ui::kFixedWindow), m_ctx(context),
      Data1(context.databasePath, store::bilAir()), Data2(context.databasePath, store::harga())
{
    setObjectName(u"Form6"_s);
    setWindowTitle(u"Majlis Daerah Tembulor"_s);
    setAttribute(Qt::WA_DeleteOnClose);

    Label22 = label(u"Label22"_s, u"Maklumat Bil Pengguna"_s);
    Label22->setAlignment(Qt::AlignCenter);
    QFont title(u"Arial"_s);
    title.setPointSizeF(15.75);
    title.setBold(true);
    Label22->setFont(title);
    Label22->setStyleSheet(
        u"QLabel { color: rgb(255,0,0); background: rgb(192,224,255); padding: 6px; }"_s);

    for (int n = 1; n <= 19; ++n) {
        auto* e = new QLineEdit;
        e->setObjectName(u"Text%1"_s.arg(n));
        e->setAccessibleName(QString::fromUtf16(kBoxes[size_t(n)].name));
        ui::setBackground(e, ui::kWhite);
        ui::readableWhenDisabled(e);
        e->installEventFilter(this); // Enter and Escape in an open entry
        m_box[size_t(n)] = e;
    }
    Text1 = m_box[1], Text2 = m_box[2], Text3 = m_box[3], Text4 = m_box[4], Text5 = m_box[5];
    Text6 = m_box[6], Text7 = m_box[7], Text8 = m_box[8], Text9 = m_box[9], Text10 = m_box[10];
    Text11 = m_box[11], Text12 = m_box[12], Text13 = m_box[13], Text14 = m_box[14];
    Text15 = m_box[15], Text16 = m_box[16], Text17 = m_box[17], Text18 = m_box[18];
    Text19 = m_box[19];
    QFont bold = Text17->font();
    bold.setBold(true);
    Text17->setFont(bold);
    Text13->setText(u"x"_s);
    // The charge box follows the current bill, whatever changes it.
    connect(Text14, &QLineEdit::textChanged, Text13,
            [this](const QString& t) { Text13->setText(t); });

    Check1 = check(u"Check1"_s, u"Kira Semula Kegunaan"_s);
    Check2 = check(u"Check2"_s, u"Kira Semula Caj"_s);
    Check3 = check(u"Check3"_s, u"Kira Semula Jumlah"_s);

    Command5 = button(u"Command5"_s, kKemaskini);
    Command22 = button(u"Command22"_s, u"Batal"_s); // the way back of "Kemaskini"
    Command22->setAccessibleName(Command22->text());
    Command22->hide();
    keepPlace(Command22);
    Command10 = button(u"Command10"_s, u"Padam"_s);
    Command6 = button(u"Command6"_s, kBaru);
    Command1 = button(u"Command1"_s, kBacaanBaru);
    Command4 = button(u"Command4"_s, kBilTetap);
    Command2 = button(u"Command2"_s, kBayaran);
    Command12 = button(u"Command12"_s, kUbahHarga);
    Command3 = button(u"Command3"_s, u"Cetak Bil"_s);
    Command9 = button(u"Command9"_s, u"Keluar"_s);
    Command17 = button(u"Command17"_s, u"Sejarah"_s);
    Command13 = button(u"Command13"_s, u"<<"_s);
    Command14 = button(u"Command14"_s, u"<"_s);
    Command15 = button(u"Command15"_s, u">"_s);
    Command16 = button(u"Command16"_s, u">>"_s);
    Command7 = button(u"Command7"_s, kOk);
    Command18 = button(u"Command18"_s, u"Harga Gerai"_s);
    Command19 = button(u"Command19"_s, u"Bacaan Blok"_s);
    Command20 = button(u"Command20"_s, u"Tukar Meter"_s);
    Command21 = button(u"Command21"_s, u"Anggaran"_s);
    Check4 = new QCheckBox(u"Terus ke akaun berikutnya"_s);
    Check4->setObjectName(u"Check4"_s);
    Check4->setAccessibleName(Check4->text());
    Check4->setToolTip(
        u"Selepas bacaan disimpan, akaun berikutnya dipaparkan dengan bacaannya terbuka."_s);
    m_cari = new blocks::Cari(Data1.connection());
    Combo1 = new QComboBox;
    Combo1->setObjectName(u"Combo1"_s);
    Combo1->setAccessibleName(u"Pergi Ke"_s);
    Combo1->setEditable(true);
    Combo1->setInsertPolicy(QComboBox::NoInsert);
    Combo1->setCompleter(nullptr); // the block typed is matched as typed, not completed
    Combo1->setMinimumContentsLength(16);
    Combo1->installEventFilter(this); // Enter presses the go-to's "Ok"; the keys come to the box

    // The account data.
    auto* data = ruled(u"Shape1"_s);
    auto* gd = new QGridLayout(data);
    gd->addWidget(label(u"Label1"_s, u"Nama : "_s, true), 0, 0);
    gd->addWidget(Text1, 0, 1, 1, 3);
    gd->addWidget(label(u"Label2"_s, u"No "_s, true), 0, 4);
    gd->addWidget(Text2, 0, 5);
    gd->addWidget(label(u"Label3"_s, u"Gerai "_s, true), 0, 6);
    gd->addWidget(Text3, 0, 7);
    gd->addWidget(label(u"Label4"_s, u"Bayaran Terakhir"_s, true), 1, 0);
    gd->addWidget(label(u"Label5"_s, u"RM"_s), 1, 1, Qt::AlignRight);
    gd->addWidget(Text4, 1, 2);
    gd->addWidget(label(u"Label6"_s, u"Tarikh "_s), 1, 4);
    gd->addWidget(Text5, 1, 5);
    gd->addWidget(label(u"Label25"_s, u"Bacaan"_s, true), 2, 0);
    gd->addWidget(label(u"Label9"_s, u"Dahulu"_s, false, true), 2, 1);
    gd->addWidget(label(u"Label10"_s, u"Semasa"_s, false, true), 2, 2);
    gd->addWidget(Check1, 2, 3);
    gd->addWidget(label(u"Label7"_s, u"Tarikh Bacaan"_s), 3, 0);
    gd->addWidget(Text6, 3, 1);
    gd->addWidget(Text7, 3, 2);
    gd->addWidget(label(u"Label11"_s, u"Kegunaan"_s), 3, 3);
    gd->addWidget(label(u"Label8"_s, u"Bacaan"_s), 4, 0);
    gd->addWidget(Text8, 4, 1);
    gd->addWidget(Text9, 4, 2);
    gd->addWidget(Text10, 4, 3);
    gd->addWidget(label(u"Label13"_s, u"Kadar"_s), 5, 1);
    gd->addWidget(label(u"Label14"_s, u"Harga"_s), 5, 2);
    auto* jumlah = new QHBoxLayout;
    jumlah->addWidget(label(u"Label15"_s, u"Jumlah"_s));
    jumlah->addWidget(Check2);
    gd->addLayout(jumlah, 5, 3);
    Label12 = label(u"Label12"_s, u"Caj "_s, true);
    Label12->installEventFilter(this);
    gd->addWidget(Label12, 6, 0);
    gd->addWidget(Text11, 6, 1);
    gd->addWidget(Text12, 6, 2);
    gd->addWidget(Text13, 6, 3);
    Label26 = label(u"Label26"_s, QString());
    Label26->setStyleSheet(u"QLabel { color: rgb(0,0,192); }"_s);
    gd->addWidget(Label26, 7, 0, 1, 4);
    // The payer's reference for JomPAY, which never changes.
    Label27 = label(u"Label27"_s, QString());
    Label27->setAccessibleName(u"Ref-1"_s);
    Label27->setTextInteractionFlags(Qt::TextSelectableByMouse);
    gd->addWidget(Label27, 1, 6, 1, 2);

    // The bill figures.
    auto* bill = ruled(u"Shape2"_s);
    auto* gb = new QGridLayout(bill);
    gb->addWidget(label(u"Label16"_s, u"Bil"_s, true), 0, 0);
    gb->addWidget(Check3, 0, 1);
    gb->addWidget(label(u"Label17"_s, u"Bil Semasa "_s), 1, 0);
    gb->addWidget(Text14, 1, 1);
    gb->addWidget(label(u"Label18"_s, u"Tunggakan"_s), 2, 0);
    gb->addWidget(Text15, 2, 1);
    gb->addWidget(label(u"Label19"_s, u"Lain-lain"_s), 3, 0);
    gb->addWidget(Text16, 3, 1);
    gb->addWidget(label(u"Label24"_s, u"Jumlah perlu bayar"_s), 4, 0);
    gb->addWidget(Text17, 4, 1);
    Label20 = label(u"Label20"_s, u"Jumlah Dibayar"_s);
    Label21 = label(u"Label21"_s, u"Baki"_s);
    gb->addWidget(Label20, 5, 0);
    gb->addWidget(Text18, 5, 1);
    gb->addWidget(Label21, 6, 0);
    gb->addWidget(Text19, 6, 1);
    for (QWidget* w : {static_cast<QWidget*>(Check1), static_cast<QWidget*>(Check2),
                       static_cast<QWidget*>(Check3), static_cast<QWidget*>(Label20),
                       static_cast<QWidget*>(Label21), static_cast<QWidget*>(Text18),
                       static_cast<QWidget*>(Text19)})
        keepPlace(w);

    // The buttons: three frames, then the navigation row.
    auto row = [](QGroupBox* g, std::initializer_list<QPushButton*> buttons) {
        auto* h = new QHBoxLayout(g);
        for (auto* b : buttons)
            h->addWidget(b);
        return g;
    };
    auto* left = new QVBoxLayout;
    left->addWidget(row(frame(u"Frame1"_s, u"Data"_s), {Command5, Command22, Command10, Command6}));
    // The round of readings by keyboard: its tick beside "Bacaan Baru".
    auto* kiraan = frame(u"Frame2"_s, u"Kiraan"_s);
    auto* gk = new QGridLayout(kiraan);
    gk->addWidget(Command1, 0, 0);
    gk->addWidget(Command21, 0, 1);
    gk->addWidget(Command4, 0, 2);
    gk->addWidget(Command2, 0, 3);
    gk->addWidget(Command20, 0, 4);
    gk->addWidget(Check4, 1, 0, 1, 5);
    left->addWidget(kiraan);
    left->addWidget(
        row(frame(u"Frame3"_s, u"Pilihan"_s), {Command12, Command3, Command17, Command9}));
    auto* nav = new QHBoxLayout;
    for (auto* b : {Command13, Command14, Command15, Command16})
        nav->addWidget(b);
    left->addLayout(nav);
    left->addStretch();
    auto* middle = new QHBoxLayout;
    middle->addLayout(left);
    middle->addWidget(bill, 0, Qt::AlignTop);

    // Go to the first account of a stall block.
    auto* pergi = frame(u"Frame4"_s, u"Gerai"_s);
    auto* hp = new QHBoxLayout(pergi);
    Label23 = label(u"Label23"_s, u"Pergi Ke :"_s);
    hp->addWidget(Label23);
    hp->addWidget(Combo1, 1);
    hp->addWidget(Command7);
    hp->addWidget(Command18);
    hp->addWidget(Command19);

    // Finding an account by name or stall number.
    auto* cari = frame(u"Frame5"_s, u"Cari Akaun"_s);
    (new QVBoxLayout(cari))->addWidget(m_cari);

    auto* top = new QVBoxLayout(this);
    top->addWidget(Label22);
    top->addWidget(data);
    top->addLayout(middle);
    top->addWidget(pergi);
    top->addWidget(cari);
    top->setSizeConstraint(QLayout::SetFixedSize);

    connect(Command5, &QPushButton::clicked, this, &Form6::Command5_Click);
    connect(Command22, &QPushButton::clicked, this, &Form6::cancelKemaskini);
    connect(Check4, &QCheckBox::toggled, this, &Form6::Check4_Click);
    connect(Command10, &QPushButton::clicked, this, &Form6::Command10_Click);
    connect(Command6, &QPushButton::clicked, this, &Form6::Command6_Click);
    connect(Command1, &QPushButton::clicked, this, &Form6::Command1_Click);
    connect(Command4, &QPushButton::clicked, this, &Form6::Command4_Click);
    connect(Command2, &QPushButton::clicked, this, &Form6::Command2_Click);
    connect(Command12, &QPushButton::clicked, this, &Form6::Command12_Click);
    connect(Command3, &QPushButton::clicked, this, &Form6::Command3_Click);
    connect(Command7, &QPushButton::clicked, this, &Form6::Command7_Click);
    connect(Command18, &QPushButton::clicked, this, &Form6::Command18_Click);
    // The readings of the block: the account shown is read again once the grid has closed.
    connect(Command19, &QPushButton::clicked, this, [this] {
        const QString block = m_shown.isValid() ? m_shown.value(u"Gerai") : Combo1->currentText();
        if (auto* w = readings::showBacaanBlok(m_ctx, block, this))
            connect(w, &readings::BacaanBlok::closed, this, &Form6::reread);
    });
    connect(Command20, &QPushButton::clicked, this, [this] {
        if (!needAccount())
            return;
        auto* w = readings::showTukarMeter(m_ctx, *m_accounts, m_shown, this);
        connect(w, &readings::TukarMeter::stored, this,
                [this](const store::Account& a) { display(a); });
    });
    connect(Command21, &QPushButton::clicked, this, [this] {
        if (!needAccount())
            return;
        if (const auto a = readings::anggaran(m_ctx, this, *m_accounts, m_shown))
            display(*a);
    });
    // The account chosen in the search is shown as a move does, storing the one shown first.
    connect(m_cari, &blocks::Cari::chosen, this, [this](qint64 key) { moved(Data1.MoveTo(key)); });
    // Of the two boxes of the usage, the one typed into last is the one stored.
    connect(Text10, &QLineEdit::textChanged, this, [this] {
        if (!m_displaying)
            m_usageBox = 10;
    });
    connect(Text11, &QLineEdit::textChanged, this, [this] {
        if (!m_displaying)
            m_usageBox = 11;
    });
    connect(Command9, &QPushButton::clicked, this, &QWidget::close);
    connect(Command17, &QPushButton::clicked, this, [this] {
        if (!needAccount())
            return;
        auto* w =
            history::showStatement(m_ctx, m_shown.key, this, [this]() -> std::optional<qint64> {
                // The account screen's figures are those stored only while no entry is open.
                if (entryOpen())
                    return std::nullopt;
                return m_shown.version;
            });
        // The statement may cancel a payment or restore an account: the account is read again
        // once it has closed.
        if (w)
            connect(w, &history::Sejarah::closed, this, &Form6::reread);
    });
    connect(Command13, &QPushButton::clicked, this, [this] { navigate(13); });
    connect(Command14, &QPushButton::clicked, this, [this] { navigate(14); });
    connect(Command15, &QPushButton::clicked, this, [this] { navigate(15); });
    connect(Command16, &QPushButton::clicked, this, [this] { navigate(16); });

    auto* watch = new ui::ActivationWatcher(this);
    connect(watch, &ui::ActivationWatcher::activated, this, &Form6::Form_Activate);
}

Form6::~Form6() = default;

bool Form6::load()
{
    QString error;
    // The block lists, the go-to and "Cari" read through the accounts' own connection.
    if (!Data1.open(&error) || !Data2.open(&error)) {
        m_ctx.dialogs->notice(this, kMesej, error, ui::Icon::Critical);
        return false;
    }
    m_accounts = std::make_unique<store::Accounts>(Data1.connection());
    // Another counter's store on a server: while browsing, the account shown and the go-to list
    // follow it at once, as they do at each activation; an entry open or a question asked waits.
    auto* live = new store::Watch(m_ctx.databasePath, &Data1.connection(), this);
    live->holdWhile([this] { return entryOpen() || QApplication::activeModalWidget(); });
    connect(live, &store::Watch::changed, this, [this](const store::Changes& c) {
        if (c.blocks || c.touches(m_shown.key))
            Form_Activate();
    });
    text(false);
    Command10->setEnabled(false);
    Check1->hide();
    Check2->hide();
    Check3->hide();
    {
        const QSignalBlocker quiet(Check4);
        Check4->setChecked(counter::goesOn(Data1.connection().database()));
    }
    showCurrent();
    return true;
}

// "Terus ke akaun berikutnya": kept in the settings as soon as it is ticked or cleared.
void Form6::Check4_Click(bool on)
{
    QString error;
    if (counter::storeGoesOn(Data1.connection(), on, &error))
        return;
    const QSignalBlocker quiet(Check4);
    Check4->setChecked(!on);
    ui::tellStoreFailure(*m_ctx.dialogs, this, error);
}

void Form6::showAccount(qint64 key)
{
    if (entryOpen()) {
        m_ctx.dialogs->notice(this, kMesej,
                              u"Selesaikan atau batalkan kemasukan yang terbuka dahulu."_s,
                              ui::Icon::Exclamation);
        return;
    }
    moved(Data1.MoveTo(key));
}

// --- The shared procedures --------------------------------------------------------------

void Form6::text(bool flag)
{
    for (int n = 1; n <= 19; ++n)
        m_box[size_t(n)]->setEnabled(flag);
}

void Form6::butang(bool flag)
{
    for (QWidget* w : {static_cast<QWidget*>(Command1),  static_cast<QWidget*>(Command2),
                       static_cast<QWidget*>(Command3),  static_cast<QWidget*>(Command4),
                       static_cast<QWidget*>(Command5),  static_cast<QWidget*>(Command6),
                       static_cast<QWidget*>(Command7),  static_cast<QWidget*>(Command9),
                       static_cast<QWidget*>(Command12), static_cast<QWidget*>(Command13),
                       static_cast<QWidget*>(Command14), static_cast<QWidget*>(Command15),
                       static_cast<QWidget*>(Command16), static_cast<QWidget*>(Command17),
                       static_cast<QWidget*>(Combo1),    static_cast<QWidget*>(Command18),
                       static_cast<QWidget*>(Command19), static_cast<QWidget*>(Command20),
                       static_cast<QWidget*>(Command21), static_cast<QWidget*>(m_cari)})
        w->setEnabled(flag);
}

void Form6::bentuk(bool)
{
    Boxes b = boxes();
    accounts::bentuk(b);
    apply(b);
}

Boxes Form6::boxes() const
{
    Boxes b;
    for (int n = 1; n <= 19; ++n)
        if (n != 13)
            b.set(n, m_box[size_t(n)]->text());
    b.set(13, Text13->text()); // after Text14, whose writing copies into it
    return b;
}

void Form6::apply(const Boxes& b)
{
    // Formatting is no typing: the usage box typed last stays the one typed last.
    const QScopedValueRollback<bool> formatting(m_displaying, true);
    // Text14 before Text13: writing the bill copies it into the charge box.
    for (int n = 1; n <= 19; ++n)
        if (n != 13 && m_box[size_t(n)]->text() != b[n])
            m_box[size_t(n)]->setText(b[n]);
    if (Text13->text() != b[13])
        Text13->setText(b[13]);
}

// --- What is shown is what is stored ------------------------------------------------------

void Form6::display(const store::Account& a)
{
    const QScopedValueRollback<bool> displaying(m_displaying, true);
    m_shown = a;
    for (int n = 1; n <= 19; ++n)
        if (const char16_t* field = kBoxes[size_t(n)].field)
            m_box[size_t(n)]->setText(a.isValid() ? a.value(QStringView(field)) : QString());
    if (!a.isValid())
        Text13->clear();
    m_usageBox = 10;
    QStringList notes;
    if (!a.hargaBaru.isEmpty())
        notes << u"Harga baru %1 mulai bacaan berikutnya"_s.arg(a.hargaBaru);
    if (!a.anggaran.isEmpty())
        notes << u"Bacaan semasa ialah ANGGARAN"_s;
    Label26->setText(notes.join(u"; "));
    Label27->setText(a.isValid() && a.key > 0 ? u"Ref-1 : %1"_s.arg(bank::ref1(a.key)) : QString());
}

bool Form6::showCurrent()
{
    if (!Data1.hasRow()) {
        display({});
        return true;
    }
    QString error;
    auto a = m_accounts->read(Data1.currentKey(), &error);
    if (!a) {
        // Nothing is shown that could be stored back: the steps refuse until an account is read.
        display({});
        m_ctx.dialogs->notice(this, kMesej,
                              error.isEmpty() ? u"Akaun ini tiada lagi dalam pangkalan data."_s
                                              : u"Akaun ini tidak dapat dibaca. %1"_s.arg(error),
                              ui::Icon::Critical);
        return false;
    }
    display(*a);
    return true;
}

void Form6::reread()
{
    if (entryOpen())
        return;
    if (m_shown.isValid())
        moved(Data1.MoveTo(m_shown.key));
    else
        showCurrent();
}

store::Account Form6::typed() const
{
    store::Account a = m_shown.isValid() ? m_shown : store::Account::blank();
    for (int n = 1; n <= 19; ++n)
        if (const char16_t* field = kBoxes[size_t(n)].field; field && n != 11)
            a.set(QStringView(field), m_box[size_t(n)]->text());
    a.set(u"kegunaan", m_box[size_t(m_usageBox)]->text());
    return a;
}

// The end of a store: done (the account as stored is shown), or why not. A store refused as
// stale shows the stored figures and names what was typed; `typedTexts` says it.
Form6::Result Form6::stored(const store::Stored& s, const QString& typedTexts)
{
    using S = store::Stored::Status;
    switch (s.status) {
    case S::Stored:
        display(s.account);
        return Result::Done;
    case S::Refused:
        refuse(*s.refusal);
        return Result::Refused;
    case S::Stale:
        m_ctx.dialogs->notice(this, kMesej,
                              s.error +
                                  (typedTexts.isEmpty()
                                       ? QString()
                                       : u"\r\nYang ditaip tidak disimpan: %1"_s.arg(typedTexts)),
                              ui::Icon::Exclamation);
        if (s.account.isValid())
            display(s.account);
        else
            moved(Data1.MoveTo(m_shown.key)); // gone: the account that followed it
        return Result::Stale;
    case S::Unknown: // says itself that it may have been stored
        m_ctx.dialogs->notice(this, kMesej, s.error, ui::Icon::Critical);
        return Result::Failed;
    case S::Failed:
        break;
    }
    ui::tellStoreFailure(*m_ctx.dialogs, this, s.error);
    return Result::Failed;
}

QString Form6::typedText(std::initializer_list<int> boxes) const
{
    QStringList out;
    for (int n : boxes)
        out << u"%1 \"%2\""_s.arg(m_box[size_t(n)]->accessibleName(), m_box[size_t(n)]->text());
    return out.join(u", ");
}

bool Form6::entryOpen() const
{
    return Command5->text() == kSimpan || Command6->text() == kOk || Command1->text() == kOk ||
           Command4->text() == kOk || Command2->text() == kOk || Command12->text() == kOk;
}

bool Form6::needAccount()
{
    if (m_shown.isValid() && Data1.hasRow())
        return true;
    m_ctx.dialogs->notice(this, kMesej, u"Tiada akaun dipaparkan. Sila pilih akaun dahulu."_s,
                          ui::Icon::Exclamation);
    return false;
}

int Form6::boxOf(const QString& field) const
{
    if (field == store::figures::kKadarTetap)
        return kKadarTetap;
    // The spelling names the box: "Kegunaan" is the quantity charged (Text11), "kegunaan" the
    // usage.
    for (auto cs : {Qt::CaseSensitive, Qt::CaseInsensitive})
        for (int n = 1; n <= 19; ++n)
            if (const char16_t* f = kBoxes[size_t(n)].field;
                f && field.compare(QStringView(f), cs) == 0)
                return n;
    return 0;
}

void Form6::refuse(const store::figures::Refusal& r)
{
    const int box = boxOf(r.field);
    m_ctx.dialogs->notice(
        this, kMesej,
        refusalText(r, box == kKadarTetap ? QString() : m_box[size_t(box)]->accessibleName()),
        ui::Icon::Exclamation);
}

bool Form6::numbersAreNumbers(std::initializer_list<int> boxes)
{
    for (int n : boxes) {
        const QString& t = m_box[size_t(n)]->text();
        if (!t.isEmpty() && !numbers::readDouble(t)) {
            refuse({numbers::tooLargeForDouble(t) ? money::Why::TooLarge : money::Why::NotANumber,
                    QString::fromUtf16(kBoxes[size_t(n)].field ? kBoxes[size_t(n)].field : u"")});
            return false;
        }
    }
    return true;
}

void Form6::refuseIn(const store::figures::Refusal& r, std::initializer_list<QLineEdit*> entry,
                     void (Form6::*cancel)())
{
    refuse(r);
    const int box = boxOf(r.field);
    const bool typedHere = box != kKadarTetap && box > 0 &&
                           std::find(entry.begin(), entry.end(), m_box[size_t(box)]) != entry.end();
    if (!typedHere)
        (this->*cancel)(); // the clerk cannot mend that box here: the entry closes
    else
        focusInto(m_box[size_t(box)]);
}

bool Form6::moved(bool result)
{
    if (!result) {
        // The screen leaves nothing for a move to store: what failed is the reading.
        display({});
        m_ctx.dialogs->notice(this, kMesej,
                              u"Akaun ini tidak dapat dibaca. %1"_s.arg(Data1.lastError()),
                              ui::Icon::Critical);
        return false;
    }
    return showCurrent();
}

void Form6::browsingState()
{
    text(false);
    butang(true);
    Command10->setEnabled(false);
    Command22->hide();
    Check1->hide();
    Check2->hide();
    Check3->hide();
    Label20->show();
    Label21->show();
    Text18->show();
    Text19->show();
}

// --- Activation, navigation, go-to, closing ---------------------------------------------

void Form6::Form_Activate()
{
    if (!Data1.isOpen())
        return;
    QStringList gerai;
    QString error;
    if (geraiRuns(Data1.connection(), &gerai, &error)) {
        const QString typedBlock = Combo1->currentText();
        Combo1->clear();
        Combo1->addItems(blockList(gerai));
        Combo1->setEditText(typedBlock);
    } else {
        m_ctx.dialogs->notice(this, kMesej, error, ui::Icon::Critical);
    }
    // An open entry stays on its own account; else the account shown is shown again as it is
    // stored now, or the first when it is gone.
    if (entryOpen())
        return;
    if (m_shown.isValid()) {
        if (!Data1.MoveTo(m_shown.key)) {
            ui::tellStoreFailure(*m_ctx.dialogs, this, Data1.lastError());
            return;
        }
        if (Data1.hasRow()) {
            showCurrent();
            return;
        }
    }
    moved(Data1.MoveFirst());
}

void Form6::navigate(int button)
{
    switch (button) {
    case 13:
        moved(Data1.MoveFirst());
        break;
    case 14:
        if (!Data1.isBOF() && moved(Data1.MovePrevious()) && Data1.isBOF())
            moved(Data1.MoveNext());
        break;
    case 15:
        if (!Data1.isEOF() && moved(Data1.MoveNext()) && Data1.isEOF())
            moved(Data1.MovePrevious());
        break;
    case 16:
        moved(Data1.MoveLast());
        break;
    default:
        break;
    }
}

void Form6::Command7_Click()
{
    const QString block = store::blocks::key(Combo1->currentText());
    if (block.isEmpty())
        return;
    std::optional<qint64> key;
    QString error;
    if (!firstOfBlock(Data1.connection(), block, &key, &error)) {
        m_ctx.dialogs->notice(this, kMesej, error, ui::Icon::Critical);
        return;
    }
    if (key) // no such block: the account shown stays
        moved(Data1.MoveTo(*key));
    else
        m_ctx.dialogs->notice(this, kMesej, counter::noBlock(), ui::Icon::Exclamation);
}

// "Harga Gerai": a new unit price for every account of a block; the account shown is read
// again, as its price may be one of them.
void Form6::Command18_Click()
{
    if (blocks::hargaGerai(*m_ctx.dialogs, this, Data1.connection()))
        reread();
}

void Form6::closeEvent(QCloseEvent* event)
{
    if (Data1.isOpen() && entryOpen()) {
        if (!m_ctx.dialogs->question(this, u"Keluar"_s,
                                     u"Kemasukan belum selesai akan dibatalkan. Tutup juga?"_s)) {
            event->ignore();
            return;
        }
        // An open entry is cancelled as its own cancel does: nothing typed is stored.
        cancelEntry();
    }
    event->accept();
}

bool Form6::cancelEntry()
{
    const std::pair<bool, void (Form6::*)()> entries[] = {
        {Command5->text() == kSimpan, &Form6::cancelKemaskini},
        {Command1->text() == kOk, &Form6::cancelBacaan},
        {Command4->text() == kOk, &Form6::cancelBilTetap},
        {Command2->text() == kOk, &Form6::cancelBayaran},
        {Command12->text() == kOk, &Form6::cancelHarga},
        {Command6->text() == kOk, &Form6::cancelBaru}};
    for (const auto& [open, cancel] : entries)
        if (open) {
            (this->*cancel)();
            return true;
        }
    return false;
}

void Form6::keyPressEvent(QKeyEvent* event)
{
    // Escape anywhere on the screen takes the way back of the entry that is open.
    if (event->key() == Qt::Key_Escape && cancelEntry())
        return;
    QWidget::keyPressEvent(event);
}

bool Form6::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Label12 && event->type() == QEvent::MouseButtonDblClick) {
        Label12_DblClick();
        return true;
    }
    if (event->type() == QEvent::KeyPress)
        return keyPressed(watched, static_cast<QKeyEvent*>(event)->key());
    return QWidget::eventFilter(watched, event);
}

// Enter in a box of an open entry presses that entry's second button, Enter in the go-to box
// its "Ok"; Escape takes the way back of the entry that is open.
bool Form6::keyPressed(QObject* watched, int key)
{
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (watched == Combo1) {
        if (enter && Command7->isEnabled())
            Command7->click();
        return enter;
    }
    if (!enter && key != Qt::Key_Escape)
        return false;
    if (key == Qt::Key_Escape)
        return cancelEntry();
    // The date of a reading first: Enter there goes on to the reading while it is empty.
    if (watched == Text7 && Command1->text() == kOk && Text9->text().isEmpty()) {
        Text9->setFocus();
        return true;
    }
    for (QPushButton* b : {Command1, Command4, Command2, Command12, Command6}) {
        if (b->text() == kOk) {
            b->click();
            return true;
        }
    }
    if (Command5->text() == kSimpan) {
        Command5->click();
        return true;
    }
    return false;
}

// --- Account maintenance ----------------------------------------------------------------

void Form6::Command5_Click()
{
    if (Command5->text() != kSimpan) {
        if (!needAccount())
            return;
        text(true);
        butang(false);
        Command10->setEnabled(true);
        Command5->setEnabled(true);
        Command5->setText(kSimpan);
        Command22->show();
        Check1->show();
        Check2->show();
        Check3->show();
        Label20->hide();
        Label21->hide();
        Text18->hide();
        Text19->hide();
        bentuk(false);
        focusInto(Text1);
        return;
    }
    // Readings, usage, price and money: an empty box may stay, letters may not.
    if (!numbersAreNumbers({4, 8, 9, 10, 11, 12, 14, 15, 16, 17}))
        return;
    if (Text3->text() != m_shown.value(u"Gerai")) // a block typed anew
        offerSpelling(m_shown.key);
    const bool charge = Check2->isChecked(), total = Check3->isChecked();
    const store::Stored s =
        m_accounts->edit(m_shown, typed(), {Check1->isChecked(), charge, total});
    if (s.follows >= 0)
        Data1.placed(s.account.key);
    const Result r = stored(s, typedText({1, 2, 3}));
    if (r == Result::Refused || r == Result::Failed)
        return; // the edit stays open for the clerk to correct or try again
    Command5->setText(kKemaskini);
    browsingState();
    Check1->setChecked(false);
    Check2->setChecked(false);
    Check3->setChecked(false);
    if (r == Result::Done && charge && !total && s.charge) // worked out and shown, not billed
        Text13->setText(money::text(*s.charge));
}

// A block typed that differs from the spelling of an existing block only in letter case or in
// blanks at its ends: "Ya" takes that spelling, so that the accounts form one block.
void Form6::offerSpelling(qint64 self)
{
    QStringList known;
    for (int i = 0; i < Combo1->count(); ++i)
        known << Combo1->itemText(i);
    const auto usual =
        counter::spellingToOffer(Data1.connection().database(), Text3->text(), self, known);
    if (usual && m_ctx.dialogs->question(this, u"Gerai"_s, counter::spellingQuestion(*usual),
                                         {ui::Icon::Question}))
        Text3->setText(*usual);
}

void Form6::cancelKemaskini()
{
    display(m_shown); // the boxes show the account as stored
    Command5->setText(kKemaskini);
    browsingState();
    Check1->setChecked(false);
    Check2->setChecked(false);
    Check3->setChecked(false);
    bentuk(false);
}

void Form6::Command10_Click()
{
    if (!m_ctx.dialogs->question(this, u"Padam..."_s, counter::deleteQuestion(m_shown),
                                 {ui::Icon::None, /*defaultNo=*/true})) {
        m_ctx.dialogs->notice(this, kMesej, u"Rekod Tidak Dipadam!"_s, ui::Icon::Information);
        return;
    }
    const store::Stored s = m_accounts->remove(m_shown);
    if (!s.ok()) {
        if (stored(s, {}) == Result::Stale) {
            Command5->setText(kKemaskini);
            browsingState();
        }
        return;
    }
    Data1.removed(m_shown.key);
    if (moved(Data1.MoveNext()) && Data1.isEOF())
        moved(Data1.MovePrevious());
    Command5->setText(kKemaskini);
    browsingState(); // the ticks stay for the next edit
    m_ctx.dialogs->notice(this, kMesej, u"Rekod Dipadam"_s, ui::Icon::Information);
}

void Form6::Command6_Click()
{
    if (Command6->text() != kOk) {
        text(true);
        butang(false);
        for (int n = 1; n <= 19; ++n)
            m_box[size_t(n)]->setText(n <= 3 ? u"-"_s : u"0"_s);
        m_usageBox = 10;
        Label26->clear(); // nor the notes of the account shown before
        Label27->clear(); // no Ref-1 until the new account is stored
        Command6->setEnabled(true);
        Command6->setText(kOk);
        bentuk(false);
        focusInto(Text1);
        return;
    }
    for (int n = 1; n <= 19; ++n) {
        if (m_box[size_t(n)]->text().isEmpty()) {
            m_ctx.dialogs->notice(this, kMesej,
                                  u"Ada ruangan yang kosong. Sila masukkan maklumat tersebut"_s,
                                  ui::Icon::Question);
            bentuk(false);
            return;
        }
    }
    if (!numbersAreNumbers({4, 8, 9, 10, 11, 12, 14, 15, 16, 17, 18, 19}))
        return;
    offerSpelling(0);
    store::Account a = typed();
    for (int n : {18, 19}) // hidden while editing, typed here
        a.set(QStringView(kBoxes[size_t(n)].field), m_box[size_t(n)]->text());
    // The new account takes its place in its block and is shown there; on failure the entry
    // stays open with what was typed.
    const store::Stored s = m_accounts->create(a);
    if (!s.ok()) {
        stored(s, {});
        return;
    }
    Data1.placed(s.account.key);
    m_shown = s.account;
    cancelBaru(); // the entry closes showing the account stored, with its Ref-1
}

void Form6::cancelBaru()
{
    display(m_shown);
    text(false);
    butang(true);
    Command6->setText(kBaru);
    bentuk(false);
}

// --- Two-click entries ------------------------------------------------------------------

// First click of an entry: its boxes turn red while "Anda pasti?" is open; Yes opens it.
bool Form6::openEntry(QPushButton* button, const QString& title,
                      std::initializer_list<QLineEdit*> entry)
{
    for (QLineEdit* box : entry)
        ui::setBackground(box, ui::kRed);
    if (!m_ctx.dialogs->question(this, title, kPasti)) {
        for (QLineEdit* box : entry)
            ui::setBackground(box, ui::kWhite);
        return false;
    }
    beginEntry(button, entry);
    return true;
}

// The other buttons are disabled and the boxes open in green, the button reading "Ok".
void Form6::beginEntry(QPushButton* button, std::initializer_list<QLineEdit*> entry)
{
    butang(false);
    button->setEnabled(true);
    for (QLineEdit* box : entry) {
        box->setEnabled(true);
        ui::setBackground(box, ui::kGreen);
    }
    button->setText(kOk);
    focusInto(*entry.begin());
}

// The keyboard goes into the box to type into, its text selected.
void Form6::focusInto(QLineEdit* box)
{
    box->setFocus(Qt::OtherFocusReason);
    box->selectAll();
}

// The end of an entry, taken or cancelled: the buttons come back, the boxes close.
void Form6::closeEntry(QPushButton* button, const QString& caption,
                       std::initializer_list<QLineEdit*> entry)
{
    butang(true);
    m_unsettled.clear();
    for (QLineEdit* box : entry) {
        box->setReadOnly(false);
        box->setEnabled(false);
        ui::setBackground(box, ui::kWhite);
    }
    button->setText(caption);
}

// What an entry does with a store's outcome: done or stale close it (stale showing the stored
// account), a refusal or failure keeps it open with what was typed.
bool Form6::endEntry(const store::Stored& s, std::initializer_list<QLineEdit*> entry,
                     QPushButton* button, const QString& caption, void (Form6::*cancel)(),
                     std::initializer_list<int> typedBoxes)
{
    if (s.status == store::Stored::Status::Refused) {
        refuseIn(*s.refusal, entry, cancel);
        return false;
    }
    const QString typedTexts = typedText(typedBoxes);
    if (s.status == store::Stored::Status::Failed) {
        stored(s, typedTexts);
        focusInto(*entry.begin());
        return false;
    }
    // Not known whether it was stored: the entry stays open as typed, locked to its store's id,
    // and "Ok" stores it again with that id, so that it can never be stored twice.
    if (s.status == store::Stored::Status::Unknown) {
        m_unsettled = s.storeId;
        for (QLineEdit* box : entry)
            box->setReadOnly(true);
        stored(s, typedTexts);
        button->setFocus();
        return false;
    }
    closeEntry(button, caption, entry);
    return stored(s, typedTexts) == Result::Done;
}

// --- Meter reading ----------------------------------------------------------------------

void Form6::Command1_Click()
{
    if (Command1->text() != kOk) {
        if (needAccount())
            openReading(/*ask=*/true);
        return;
    }
    if (Text9->text().isEmpty()) {
        cancelBacaan();
        return;
    }
    // More digits than a meter shows is no reading: refused, the entry open to correct it.
    if (const auto f = checks::notMeterReading(Text9->text())) {
        m_ctx.dialogs->notice(this, kMesej, f->reason, ui::Icon::Exclamation);
        focusInto(Text9);
        return;
    }
    // The figures the reading gives, worked out on the account shown: what is refused is said
    // before any question.
    QString unread;
    const auto kadar = m_accounts->kadarTetap(&unread);
    if (!kadar) {
        ui::tellStoreFailure(*m_ctx.dialogs, this, unread);
        focusInto(Text9);
        return;
    }
    // Below the last reading: past its largest reading, a correction, or a new meter.
    const auto way = readings::askReading(*m_ctx.dialogs, this, Data1.connection().database(),
                                          m_shown, Text9->text(), Text7->text());
    if (way.then == readings::Taking::Then::ChangeMeter) { // typed again on the new meter
        cancelBacaan();
        Command20->click();
        return;
    }
    if (way.then != readings::Taking::Then::Store) {
        focusInto(Text9);
        return;
    }
    store::Account trial = way.before;
    if (const auto r =
            store::figures::reading(trial, Text9->text(), Text7->text(), *kadar, way.way)) {
        refuseIn(*r, {Text7, Text9}, &Form6::cancelBacaan);
        return;
    }
    // A warning not passed leaves the entry open with the reading typed, to be corrected.
    const auto seen = checks::confirmReading(
        *m_ctx.dialogs, this, Data1.connection().database(), m_shown.key,
        {trial.value(u"Bacaan_dahulu"), trial.value(u"Bacaan_semasa"), trial.value(u"kegunaan"),
         Text7->text(), trial.value(u"Tarikh_bacaan_dahulu"), m_shown.value(u"Gerai"),
         way.way.rollover, !way.before.anggaran.isEmpty()});
    if (!seen) {
        focusInto(Text9);
        return;
    }
    if (!m_ctx.dialogs->question(this, kBacaanBaru, kPastiNilai)) {
        cancelBacaan();
        return;
    }
    const QString date = Text7->text();
    if (!m_unsettled.isEmpty())
        m_accounts->reuseStoreId(m_unsettled);
    const store::Stored s = m_accounts->reading(m_shown, Text9->text(), date, *seen, way.way);
    if (!endEntry(s, {Text9, Text7}, Command1, kBacaanBaru, &Form6::cancelBacaan, {9, 7}))
        return;
    counter::readingStored(date);
    if (Check4->isChecked())
        nextReading();
}

// The first step of a reading: asked "Anda pasti?" first unless the round goes on by itself.
// The date starts as the last one typed since the program started, or today, selected so that
// typing replaces it.
void Form6::openReading(bool ask)
{
    if (ask) {
        if (!openEntry(Command1, kBacaanBaru, {Text7, Text9})) {
            bentuk(false);
            return;
        }
    } else {
        beginEntry(Command1, {Text7, Text9});
    }
    m_bacaan6 = Text6->text();
    m_bacaan8 = Text8->text();
    m_bacaan10 = Text10->text();
    m_bacaan11 = Text11->text();
    m_bacaan13 = Text13->text();
    Text6->setText(Text7->text());
    Text7->setText(counter::readingDate(checks::today()));
    Text8->setText(Text9->text());
    Text9->clear();
    Text10->clear();
    Text11->clear();
    Text13->clear();
    bentuk(false);
    focusInto(Text7);
}

// "Terus ke akaun berikutnya": the next account, its reading open at once; after the last
// account the round ends there.
void Form6::nextReading()
{
    if (!moved(Data1.MoveNext()))
        return;
    if (Data1.isEOF()) {
        moved(Data1.MovePrevious());
        m_ctx.dialogs->notice(this, kMesej,
                              u"Tiada akaun berikutnya: bacaan akaun terakhir telah disimpan."_s,
                              ui::Icon::Information);
        return;
    }
    if (m_shown.isValid())
        openReading(/*ask=*/false);
}

void Form6::cancelBacaan()
{
    Text7->setText(Text6->text());
    Text6->setText(m_bacaan6);
    Text9->setText(Text8->text());
    Text8->setText(m_bacaan8);
    Text10->setText(m_bacaan10);
    Text11->setText(m_bacaan11);
    Text13->setText(m_bacaan13);
    closeEntry(Command1, kBacaanBaru, {Text7, Text9});
    bentuk(false);
}

// --- Fixed bill -------------------------------------------------------------------------

void Form6::Command4_Click()
{
    if (Command4->text() != kOk) {
        if (!needAccount())
            return;
        // An account already billed this cycle: the earlier bill is named first.
        const auto seen = checks::confirmFixedBill(*m_ctx.dialogs, this,
                                                   Data1.connection().database(), m_shown.key);
        if (!seen)
            return;
        m_bilTetapNote = *seen;
        if (openEntry(Command4, kBilTetap, {Text14}))
            m_bilTetap14 = Text14->text();
        bentuk(false);
        return;
    }
    if (Text14->text().isEmpty()) {
        cancelBilTetap();
        return;
    }
    store::Account trial = m_shown;
    if (const auto r = store::figures::fixedBill(trial, Text14->text())) {
        refuseIn(*r, {Text14}, &Form6::cancelBilTetap);
        return;
    }
    if (!m_ctx.dialogs->question(this, kBilTetap, kPastiNilai)) {
        cancelBilTetap();
        return;
    }
    if (!m_unsettled.isEmpty())
        m_accounts->reuseStoreId(m_unsettled);
    const store::Stored s = m_accounts->fixedBill(m_shown, Text14->text(), m_bilTetapNote);
    endEntry(s, {Text14}, Command4, kBilTetap, &Form6::cancelBilTetap, {14});
}

void Form6::cancelBilTetap()
{
    Text14->setText(m_bilTetap14);
    closeEntry(Command4, kBilTetap, {Text14});
    bentuk(false);
}

// --- Payment ----------------------------------------------------------------------------

void Form6::Command2_Click()
{
    if (Command2->text() != kOk) {
        if (!needAccount())
            return;
        if (openEntry(Command2, kBayaran, {Text18}))
            m_bayaran18 = Text18->text();
        bentuk(false);
        return;
    }
    const QString amount = Text18->text();
    const auto paid = money::typed(amount);
    if (amount.isEmpty() || (paid && paid->count() == 0)) {
        cancelBayaran();
        return;
    }
    money::Sen left;
    if (const auto r = store::figures::balance(m_shown, amount, &left)) {
        refuseIn(*r, {Text18}, &Form6::cancelBayaran);
        return;
    }
    const auto seen =
        checks::confirmPayment(*m_ctx.dialogs, this, amount, m_shown.value(u"Jumlah_perlu_bayar"));
    if (!seen) {
        focusInto(Text18);
        return;
    }
    if (!m_ctx.dialogs->question(this, kBayaran, kPastiNilai)) {
        cancelBayaran();
        return;
    }
    const QString today = QDate::currentDate().toString(u"dd/MM/yyyy"_s);
    if (!m_unsettled.isEmpty())
        m_accounts->reuseStoreId(m_unsettled);
    const store::Stored s = m_accounts->payment(m_shown, amount, today, *seen);
    if (!s.ok()) {
        endEntry(s, {Text18}, Command2, kBayaran, &Form6::cancelBayaran, {18});
        return;
    }
    // Stored: the amount and the balance as the payment left them, then the new period.
    Text19->setText(money::text(s.balance));
    bentuk(false);
    Text5->setText(today);
    Text4->setText(Text18->text());
    // The last of the payment's own messages, with the question of its receipt.
    const QString said = counter::paid(s.receipt ? s.receipt->number() : QString());
    bool print = false;
    if (s.receipt)
        print = m_ctx.dialogs->question(this, kMesej, said, {ui::Icon::Information});
    else
        m_ctx.dialogs->notice(this, kMesej, said, ui::Icon::Information);
    closeEntry(Command2, kBayaran, {Text18});
    display(s.account);
    if (print)
        receipts::printReceipt(m_ctx, this, *s.receipt, false);
}

void Form6::cancelBayaran()
{
    Text18->setText(m_bayaran18);
    closeEntry(Command2, kBayaran, {Text18});
    bentuk(false);
}

// --- Price and minimum charge -----------------------------------------------------------

void Form6::Command12_Click()
{
    const bool opening = Command12->text() != kOk;
    if (opening && !needAccount())
        return;
    const QString& price = Text12->text();
    if (numbers::tooLargeForDouble(price)) {
        refuse({money::Why::TooLarge, u"harga"_s});
        return;
    }
    // A price of zero or no number neither opens nor closes the box: why, and the way on.
    if (const QString why = counter::priceRefusal(price, opening, Text12->accessibleName());
        !why.isEmpty()) {
        bentuk(false);
        m_ctx.dialogs->notice(this, kMesej, why, ui::Icon::Exclamation);
        if (!opening)
            focusInto(Text12);
        return;
    }
    if (opening) { // no question: the box opens at once
        beginEntry(Command12, {Text12});
        m_harga12 = Text12->text();
        bentuk(false);
        return;
    }
    if (!m_unsettled.isEmpty())
        m_accounts->reuseStoreId(m_unsettled);
    const store::Stored s = m_accounts->price(m_shown, price);
    endEntry(s, {Text12}, Command12, kUbahHarga, &Form6::cancelHarga, {12});
}

void Form6::cancelHarga()
{
    Text12->setText(m_harga12);
    closeEntry(Command12, kUbahHarga, {Text12});
    bentuk(false);
}

void Form6::Label12_DblClick()
{
    Data2.MoveFirst(); // the stored value, as the settings window may have left it
    Data2.Edit();
    const QString old = Data2.Fields(u"kadar_tetap"_s);
    const auto answer =
        m_ctx.dialogs->input(this, u"Caj Minimum"_s,
                             u"Nilai caj minimum sebelum ini ialah : RM"_s + old +
                                 u"\r\nMasukkan Nilai Minimun Caj terbaru dibawah"_s);
    const QString value = answer.value_or(QString()).trimmed();
    if (answer.value_or(QString()).isEmpty()) { // Cancel or an empty answer keeps the old minimum
        Data2.CancelUpdate();
        return;
    }
    const auto v = money::typed(value);
    if (!v || v->count() < 0) {
        Data2.CancelUpdate();
        // Two decimals at most and twelve digits, as every amount typed; else a number of 0 or
        // more.
        const bool amountRule = !v && (v.why == money::Why::Decimals || numbers::readDouble(value));
        m_ctx.dialogs->notice(this, kMesej,
                              amountRule ? money::refusal(v.why)
                                         : u"Nilai caj minimum mesti nombor, 0 atau lebih."_s,
                              ui::Icon::Exclamation);
        return;
    }
    Data2.setField(u"kadar_tetap"_s, value);
    if (!Data2.Update()) {
        const QString reason = Data2.lastError();
        Data2.CancelUpdate();
        ui::tellStoreFailure(*m_ctx.dialogs, this, reason);
    }
}

// --- Single bill ------------------------------------------------------------------------

void Form6::Command3_Click()
{
    if (!needAccount())
        return;
    if (!m_ctx.dialogs->question(this, u"Cetak Bil"_s, kPasti))
        return;
    reread(); // the bill prints the account as stored now
    if (!m_shown.isValid())
        return;
    Data2.MoveFirst(); // the offsets as stored now
    const int kiri = Data2.Fields(u"kiri"_s).toInt();
    const int atas = Data2.Fields(u"atas"_s).toInt();
    const int jenis = Data2.Fields(u"jenis_kedudukan"_s).toInt();
    const store::Account a = m_shown;
    const printing::FieldLookup shown = [&a](const QString& field) { return a.value(field); };
    const bank::BillBlock block = bank::storedBlock(Data1.connection().database());
    const bool printed = ui::print(m_ctx, this, u"bil"_s, [&](printing::Surface& surface) {
        printing::beginBill(surface, jenis);
        printing::printBillItems(surface, shown, kiri, atas);
        bank::printBankBlock(surface, block, a.key, a.value(u"Jumlah_perlu_bayar"), kiri, atas);
    });
    if (!printed)
        return;
    m_ctx.dialogs->notice(this, kMesej, u"Bil untuk "_s + a.value(u"Nama") + u" dicetak"_s,
                          ui::Icon::Information);
}

} // namespace kelumbar::accounts
