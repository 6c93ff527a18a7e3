#include "form6.h"

#include "blocks/cari.h"
#include "blocks/harga_gerai.h"
#include "history/sejarah.h"
#include "readings/actions.h"
#include "readings/bacaan_blok.h"
#include "readings/tukar_meter.h"
#include "receipts/actions.h"
#include "store/schema/watch.h"
#include "ui/activation.h"
#include "ui/controls.h"
#include "ui/print.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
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

// The rules' questions and notices go to the program's dialogs over the screen, which first shows
// the state they are asked in; so does the keyboard put into a box.
class Form6::Talk : public Window
{
public:
    explicit Talk(Form6& form) : m_form(form) {}
    bool question(const QString& title, const QString& text, ui::Asking how) override
    {
        m_form.render();
        return m_form.m_ctx.dialogs->question(&m_form, title, text, how);
    }
    void notice(const QString& title, const QString& text, ui::Icon icon) override
    {
        m_form.render();
        m_form.m_ctx.dialogs->notice(&m_form, title, text, icon);
    }
    std::optional<QString> input(const QString& title, const QString& prompt) override
    {
        m_form.render();
        return m_form.m_ctx.dialogs->input(&m_form, title, prompt);
    }
    int choice(const QString& title, const QString& text, const QStringList& buttons) override
    {
        m_form.render();
        return m_form.m_ctx.dialogs->choice(&m_form, title, text, buttons);
    }
    void focus(int box) override
    {
        m_form.render();
        m_form.focusInto(box);
    }
    bool print(const QString& what, const ui::Drawing& draw) override
    {
        m_form.render();
        return ui::print(m_form.m_ctx, &m_form, what, draw);
    }

private:
    Form6& m_form;
};

Form6::Form6(const ui::Context& context, QWidget* parent)
    : QWidget(parent, ui::kFixedWindow), m_ctx(context), m_talk(std::make_unique<Talk>(*this)),
      m_entries(context.databasePath, *m_talk)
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
        e->setAccessibleName(nameOf(n));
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

    Command5 = button(u"Command5"_s, captionOf(Open::Kemaskini, false));
    Command22 = button(u"Command22"_s, u"Batal"_s); // the way back of "Kemaskini"
    Command22->setAccessibleName(Command22->text());
    Command22->hide();
    keepPlace(Command22);
    Command10 = button(u"Command10"_s, u"Padam"_s);
    Command6 = button(u"Command6"_s, captionOf(Open::Baru, false));
    Command1 = button(u"Command1"_s, captionOf(Open::Bacaan, false));
    Command4 = button(u"Command4"_s, captionOf(Open::BilTetap, false));
    Command2 = button(u"Command2"_s, captionOf(Open::Bayaran, false));
    Command12 = button(u"Command12"_s, captionOf(Open::Harga, false));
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
    m_cari = new blocks::Cari(m_entries.connection());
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

    connect(Command5, &QPushButton::clicked, this,
            [this] { run([this] { m_entries.kemaskini(); }); });
    connect(Command22, &QPushButton::clicked, this,
            [this] { run([this] { m_entries.batalKemaskini(); }); });
    // "Terus ke akaun berikutnya": kept in the settings as soon as it is ticked or cleared.
    connect(Check4, &QCheckBox::toggled, this,
            [this](bool on) { run([this, on] { m_entries.setGoesOn(on); }); });
    connect(Command10, &QPushButton::clicked, this, [this] { run([this] { m_entries.padam(); }); });
    connect(Command6, &QPushButton::clicked, this, [this] { run([this] { m_entries.baru(); }); });
    connect(Command1, &QPushButton::clicked, this, [this] {
        Then then = Then::Nothing;
        run([&] { then = m_entries.bacaanBaru(); });
        if (then == Then::TukarMeter) // typed again on the new meter
            Command20->click();
    });
    connect(Command4, &QPushButton::clicked, this,
            [this] { run([this] { m_entries.bilTetap(); }); });
    connect(Command2, &QPushButton::clicked, this, [this] {
        std::optional<store::resit::Receipt> receipt;
        run([&] { receipt = m_entries.bayaran(); });
        if (receipt)
            receipts::printReceipt(m_ctx, this, *receipt, false);
    });
    connect(Command12, &QPushButton::clicked, this,
            [this] { run([this] { m_entries.ubahHarga(); }); });
    connect(Command3, &QPushButton::clicked, this,
            [this] { run([this] { m_entries.cetakBil(); }); });
    connect(Command7, &QPushButton::clicked, this,
            [this] { run([this] { m_entries.goTo(Combo1->currentText()); }); });
    // "Harga Gerai": a new unit price for every account of a block; the account shown is read
    // again, as its price may be one of them.
    connect(Command18, &QPushButton::clicked, this, [this] {
        if (blocks::hargaGerai(*m_ctx.dialogs, this, m_entries.connection()))
            run([this] { m_entries.reread(); });
    });
    // The readings of the block: the account shown is read again once the grid has closed.
    connect(Command19, &QPushButton::clicked, this, [this] {
        const store::Account& shown = m_entries.shown();
        const QString block = shown.isValid() ? shown.value(u"Gerai") : Combo1->currentText();
        if (auto* w = readings::showBacaanBlok(m_ctx, block, this))
            connect(w, &readings::BacaanBlok::closed, this,
                    [this] { run([this] { m_entries.reread(); }); });
    });
    connect(Command20, &QPushButton::clicked, this, [this] {
        bool shown = false;
        run([&] { shown = m_entries.needAccount(); });
        if (!shown)
            return;
        auto* w = readings::showTukarMeter(m_ctx, m_entries.accounts(), m_entries.shown(), this);
        connect(w, &readings::TukarMeter::stored, this,
                [this](const store::Account& a) { run([this, a] { m_entries.display(a); }); });
    });
    connect(Command21, &QPushButton::clicked, this, [this] {
        bool shown = false;
        run([&] { shown = m_entries.needAccount(); });
        if (!shown)
            return;
        if (const auto a = readings::anggaran(m_ctx, this, m_entries.accounts(), m_entries.shown()))
            run([this, a] { m_entries.display(*a); });
    });
    // The account chosen in the search is shown as a move does, storing the one shown first.
    connect(m_cari, &blocks::Cari::chosen, this,
            [this](qint64 key) { run([this, key] { m_entries.moveTo(key); }); });
    // Of the two boxes of the usage, the one typed into last is the one stored.
    for (int n : {10, 11})
        connect(m_box[size_t(n)], &QLineEdit::textChanged, this, [this, n] {
            if (!m_displaying)
                m_entries.typedInto(n);
        });
    connect(Command9, &QPushButton::clicked, this, &QWidget::close);
    connect(Command17, &QPushButton::clicked, this, [this] {
        bool shown = false;
        run([&] { shown = m_entries.needAccount(); });
        if (!shown)
            return;
        auto* w = history::showStatement(m_ctx, m_entries.shown().key, this,
                                         [this]() -> std::optional<qint64> {
                                             // The account screen's figures are those stored
                                             // only while no entry is open.
                                             if (m_entries.entryOpen())
                                                 return std::nullopt;
                                             return m_entries.shown().version;
                                         });
        // The statement may cancel a payment or restore an account: the account is read again
        // once it has closed.
        if (w)
            connect(w, &history::Sejarah::closed, this,
                    [this] { run([this] { m_entries.reread(); }); });
    });
    const std::pair<QPushButton*, Entries::Move> moves[] = {{Command13, Entries::Move::First},
                                                            {Command14, Entries::Move::Previous},
                                                            {Command15, Entries::Move::Next},
                                                            {Command16, Entries::Move::Last}};
    for (const auto& [b, move] : moves)
        connect(b, &QPushButton::clicked, this,
                [this, move] { run([this, move] { m_entries.navigate(move); }); });

    auto* watch = new ui::ActivationWatcher(this);
    connect(watch, &ui::ActivationWatcher::activated, this, &Form6::Form_Activate);
}

Form6::~Form6() = default;

bool Form6::load()
{
    if (!m_entries.load())
        return false;
    m_loaded = true;
    // Another counter's store on a server: while browsing, the account shown and the go-to list
    // follow it at once, as they do at each activation; an entry open or a question asked waits.
    auto* live = new store::Watch(m_ctx.databasePath, &m_entries.connection(), this);
    live->holdWhile([this] { return m_entries.entryOpen() || QApplication::activeModalWidget(); });
    connect(live, &store::Watch::changed, this, [this](const store::Changes& c) {
        if (c.blocks || c.touches(m_entries.shown().key))
            Form_Activate();
    });
    run([this] { m_entries.reread(); }); // the current account: none is shown yet
    return true;
}

void Form6::showAccount(qint64 key)
{
    run([this, key] { m_entries.showAccount(key); });
}

// --- What the rules say, shown ------------------------------------------------------------

void Form6::run(const std::function<void()>& step)
{
    m_entries.setTexts(boxes());
    m_entries.setTicks({Check1->isChecked(), Check2->isChecked(), Check3->isChecked()});
    step();
    render();
}

void Form6::render()
{
    if (!m_loaded)
        return;
    const QScopedValueRollback<bool> displaying(m_displaying, true);
    apply(m_entries.texts());
    const Open open = m_entries.open();
    const bool editing = open == Open::Kemaskini;
    // The buttons: all while browsing, else the open entry's alone; "Padam" while editing. A
    // button's state is set only when it changes, so that the keyboard stays where it is.
    const auto buttons = [&] {
        QPushButton* own = buttonOf(open);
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
            w->setEnabled(open == Open::None || w == own);
        Command10->setEnabled(editing);
    };
    // A two-click entry that closes gives the buttons back before its boxes close; "Kemaskini"
    // and "Baru" close their boxes first: the keyboard leaving a box closed goes on as it did.
    const bool buttonsFirst = open == Open::None && m_shownOpen != Open::None &&
                              m_shownOpen != Open::Kemaskini && m_shownOpen != Open::Baru;
    m_shownOpen = open;
    if (buttonsFirst)
        buttons();
    for (int n = 1; n <= 19; ++n) {
        QLineEdit* box = m_box[size_t(n)];
        box->setEnabled(m_entries.enabled(n));
        box->setReadOnly(m_entries.readOnly(n));
        const Colour c = m_entries.colour(n);
        ui::setBackground(box, c == Colour::Red     ? ui::kRed
                               : c == Colour::Green ? ui::kGreen
                                                    : ui::kWhite);
    }
    if (!buttonsFirst)
        buttons();
    for (Open e :
         {Open::Kemaskini, Open::Baru, Open::Bacaan, Open::BilTetap, Open::Bayaran, Open::Harga})
        buttonOf(e)->setText(captionOf(e, e == open));
    Command22->setVisible(editing);
    const auto ticks = m_entries.ticks();
    const std::pair<QCheckBox*, bool> checks[] = {
        {Check1, ticks.usage}, {Check2, ticks.charge}, {Check3, ticks.total}};
    for (const auto& [check, on] : checks) {
        check->setVisible(editing);
        check->setChecked(on);
    }
    for (QWidget* w : {static_cast<QWidget*>(Label20), static_cast<QWidget*>(Label21),
                       static_cast<QWidget*>(Text18), static_cast<QWidget*>(Text19)})
        w->setVisible(!editing);
    {
        const QSignalBlocker quiet(Check4);
        Check4->setChecked(m_entries.goesOn());
    }
    Label26->setText(m_entries.notes());
    Label27->setText(m_entries.ref1());
}

QPushButton* Form6::buttonOf(Open entry) const
{
    switch (entry) {
    case Open::None:
        break;
    case Open::Kemaskini:
        return Command5;
    case Open::Baru:
        return Command6;
    case Open::Bacaan:
        return Command1;
    case Open::BilTetap:
        return Command4;
    case Open::Bayaran:
        return Command2;
    case Open::Harga:
        return Command12;
    }
    return nullptr;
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
    // Showing is no typing: the usage box typed last stays the one typed last.
    const QScopedValueRollback<bool> formatting(m_displaying, true);
    // Text14 before Text13: writing the bill copies it into the charge box.
    for (int n = 1; n <= 19; ++n)
        if (n != 13 && m_box[size_t(n)]->text() != b[n])
            m_box[size_t(n)]->setText(b[n]);
    if (Text13->text() != b[13])
        Text13->setText(b[13]);
}

// The keyboard goes into the box to type into, its text selected; 0: onto the entry's button.
void Form6::focusInto(int box)
{
    if (box == 0) {
        if (QPushButton* b = buttonOf(m_entries.open()))
            b->setFocus();
        return;
    }
    m_box[size_t(box)]->setFocus(Qt::OtherFocusReason);
    m_box[size_t(box)]->selectAll();
}

// --- Activation, closing, keys ------------------------------------------------------------

void Form6::Form_Activate()
{
    if (!m_entries.isOpen())
        return;
    run([this] {
        if (const auto blocks = m_entries.readBlocks()) {
            const QString typedBlock = Combo1->currentText();
            Combo1->clear();
            Combo1->addItems(*blocks);
            Combo1->setEditText(typedBlock);
        }
        m_entries.activated();
    });
}

void Form6::closeEvent(QCloseEvent* event)
{
    bool closes = true;
    run([&] { closes = m_entries.mayClose(); });
    if (!closes) {
        event->ignore();
        return;
    }
    event->accept();
}

void Form6::keyPressEvent(QKeyEvent* event)
{
    // Escape anywhere on the screen takes the way back of the entry that is open.
    bool cancelled = false;
    if (event->key() == Qt::Key_Escape)
        run([&] { cancelled = m_entries.cancelEntry(); });
    if (cancelled)
        return;
    QWidget::keyPressEvent(event);
}

bool Form6::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Label12 && event->type() == QEvent::MouseButtonDblClick) {
        run([this] { m_entries.cajMinimum(); }); // the minimum charge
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
    if (key == Qt::Key_Escape) {
        bool cancelled = false;
        run([&] { cancelled = m_entries.cancelEntry(); });
        return cancelled;
    }
    // The rules say what Enter does, on the texts as typed.
    m_entries.setTexts(boxes());
    const auto box = std::find(m_box.begin(), m_box.end(), watched) - m_box.begin();
    switch (m_entries.enter(int(box))) {
    case Entries::Enter::Nothing:
        return false;
    case Entries::Enter::ToReading:
        Text9->setFocus();
        return true;
    case Entries::Enter::Press:
        buttonOf(m_entries.open())->click();
        return true;
    }
    return false;
}

} // namespace kelumbar::accounts
