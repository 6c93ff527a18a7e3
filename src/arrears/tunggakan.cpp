#include "tunggakan.h"

#include "notices.h"
#include "print.h"
#include "store/engine/dialect.h"
#include "store/schema/versions.h"
#include "ui/activation.h"
#include "ui/controls.h"
#include "ui/print.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSqlQuery>
#include <QTableView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using kelumbar::ui::button;
using kelumbar::ui::dateBox;
using kelumbar::ui::label;

namespace kelumbar::arrears {

namespace {

const QString kMesej = u"Mesej"_s;
const QString kFilter = u"Buku Kerja Excel (*.xlsx);;Fail CSV (*.csv)"_s;

// A read-only grid where a click picks one whole row. The model stays with the caller and must
// outlive its use here.
QTableView* grid(const QString& name, const QString& accessible, QAbstractItemModel* model)
{
    auto* g = new QTableView;
    g->setObjectName(name);
    g->setAccessibleName(accessible);
    g->setModel(model);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->verticalHeader()->hide();
    return g;
}

// The date the journal would write now: what "today" is for the ages and the notices.
QDate today()
{
    return store::journal::now().date();
}

} // namespace

// Only builds the window and joins the signals; no data is read before load().
Tunggakan::Tunggakan(const ui::Context& context, QWidget* parent)
    : QWidget(parent, ui::kFixedWindow), m_ctx(context), m_conn(context.databasePath)
{
    setObjectName(u"Tunggakan"_s);
    setWindowTitle(u"Umur Tunggakan"_s);
    // Closing deletes the window, so it has to be created with new and not used after it is
    // closed.
    setAttribute(Qt::WA_DeleteOnClose);

    auto* heading = label(u"Label1"_s, u"Umur Tunggakan"_s);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    DTPicker1 = dateBox(u"DTPicker1"_s, u"Pada"_s);
    Combo1 = new QComboBox;
    Combo1->setObjectName(u"Combo1"_s);
    Combo1->setAccessibleName(u"Gerai"_s);
    Combo1->setMinimumContentsLength(16);
    Text1 = new QLineEdit(u"0.00"_s);
    Text1->setObjectName(u"Text1"_s);
    Text1->setAccessibleName(u"Amaun minimum"_s);
    Text1->setMaximumWidth(110);
    DataGrid1 = grid(u"DataGrid1"_s, u"Umur Tunggakan"_s, &m_accounts);
    // The widths from the first rows: a block of thousands is not measured row by row.
    DataGrid1->horizontalHeader()->setResizeContentsPrecision(200);
    DataGrid1->setMinimumSize(900, 320);
    auto* totals = label(u"Label6"_s, u"Jumlah"_s);
    totals->setFont(bold);
    DataGrid2 = grid(u"DataGrid2"_s, totals->text(), &m_totals);
    DataGrid2->setMinimumSize(900, 120);
    Label5 = label(u"Label5"_s, QString());
    Command1 = button(u"Command1"_s, u"Cetak"_s);
    Command2 = button(u"Command2"_s, u"Eksport"_s);
    Command3 = button(u"Command3"_s, u"Cetak Notis"_s);
    Command4 = button(u"Command4"_s, u"Senarai Pemotongan"_s);
    Command5 = button(u"Command5"_s, u"Eksport Senarai"_s);
    Command6 = button(u"Command6"_s, u"Tutup"_s);
    for (QPushButton* b : {Command1, Command2, Command3, Command4, Command5, Command6})
        b->setAccessibleName(b->text());

    auto* choice = new QHBoxLayout;
    for (auto [name, text, box] :
         {std::tuple<QString, QString, QWidget*>{u"Label2"_s, u"Pada"_s, DTPicker1},
          std::tuple<QString, QString, QWidget*>{u"Label3"_s, u"Gerai"_s, Combo1},
          std::tuple<QString, QString, QWidget*>{u"Label4"_s, u"Amaun minimum (RM)"_s, Text1}}) {
        QLabel* l = label(name, text);
        l->setBuddy(box);
        choice->addWidget(l);
        choice->addWidget(box);
    }
    choice->addStretch();
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {Command1, Command2, Command3, Command4, Command5})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(Command6);

    auto* top = new QVBoxLayout(this);
    top->addWidget(heading);
    top->addLayout(choice);
    top->addWidget(DataGrid1, 1);
    top->addWidget(Label5);
    top->addWidget(totals);
    top->addWidget(DataGrid2);
    top->addLayout(buttons);

    // dateChanged also comes when code sets the date, which is why load() blocks it; activated
    // comes only from the clerk's own choice. editingFinished waits for Return or for the box to
    // be left, so a half-typed amount starts no reading.
    connect(DTPicker1, &QDateEdit::dateChanged, this, &Tunggakan::reload);
    connect(Combo1, &QComboBox::activated, this, &Tunggakan::reload);
    connect(Text1, &QLineEdit::editingFinished, this, &Tunggakan::Text1_LostFocus);
    connect(Command1, &QPushButton::clicked, this, &Tunggakan::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &Tunggakan::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &Tunggakan::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &Tunggakan::Command4_Click);
    connect(Command5, &QPushButton::clicked, this, &Tunggakan::Command5_Click);
    connect(Command6, &QPushButton::clicked, this, &QWidget::close);
    // Payments taken in the account screen meanwhile show when the window is used again; read
    // again only when another connection wrote since, or the day changed.
    auto* watch = new ui::ActivationWatcher(this);
    // Nothing happens before load() has opened the connection. A version below zero means that no
    // reading has succeeded yet, so it is tried again. follow() stands first, so it is called at
    // each activation of an open window.
    connect(watch, &ui::ActivationWatcher::activated, this, [this] {
        if (m_conn.isOpen() && (m_conn.follow() || m_readVersion < 0 ||
                                dataVersion() != m_readVersion || today() != m_readOn))
            reload();
    });
}

Tunggakan::~Tunggakan() = default;

qint64 Tunggakan::dataVersion()
{
    return store::dataVersion(m_conn.database());
}

void Tunggakan::fail(const QString& error)
{
    m_ctx.dialogs->notice(this, kMesej, error, ui::Icon::Critical);
}

bool Tunggakan::load(const QString& gerai)
{
    QString error;
    if (!m_conn.open(&error)) {
        fail(error);
        return false;
    }
    {
        // Setting the date would otherwise start a reading before the block is in its box. With
        // the signals held back there is one reading, below, with both in place.
        const QSignalBlocker b1(DTPicker1), b2(Combo1);
        DTPicker1->setDate(today());
        Combo1->clear();
        // Just the block asked for, for now; reload() takes it from here as the choice and then
        // fills in the full list.
        Combo1->addItem(gerai.isEmpty() ? kSemua : gerai);
    }
    reload();
    return true;
}

void Tunggakan::reload()
{
    m_conn.follow();
    Query q;
    q.pada = DTPicker1->date();
    if (Combo1->currentIndex() > 0 || Combo1->currentText() != kSemua)
        q.gerai = Combo1->currentText();
    q.minimum = m_minimum;
    Umur u;
    QString error;
    if (!readUmur(m_conn.database(), q, today(), &u, &error)) {
        fail(error);
        return;
    }
    m_accounts.beginChange();
    m_umur = std::move(u);
    m_accounts.endChange();
    m_readVersion = dataVersion();
    m_readOn = today();
    {
        // "Semua" and every block, the one chosen kept.
        const QSignalBlocker b(Combo1);
        const QString chosen = Combo1->currentText();
        Combo1->clear();
        Combo1->addItem(kSemua);
        Combo1->addItems(m_umur.blocks);
        const int at = Combo1->findText(chosen, Qt::MatchExactly);
        Combo1->setCurrentIndex(std::max(at, 0));
    }
    m_totals.setTable(totalsTable(m_umur));
    DataGrid1->resizeColumnsToContents();
    DataGrid2->resizeColumnsToContents();

    Label5->setText(u"%1 akaun"_s.arg(m_umur.accounts.size()));
}

// The only place where m_minimum changes. A refused amount is put back to the last accepted one,
// so the box and the ages shown agree again.
void Tunggakan::Text1_LostFocus()
{
    QString why;
    const auto typed = minimumFrom(Text1->text(), &why);
    if (!typed) {
        m_ctx.dialogs->notice(this, kMesej,
                              why.replace(u"Amaun minimum notis"_s, u"Amaun minimum"_s),
                              ui::Icon::Exclamation);
        Text1->setText(money::text(m_minimum));
        return;
    }
    Text1->setText(money::text(*typed));
    // editingFinished can come twice for one entry, on Return and again on leaving the box; an
    // equal amount needs no new reading.
    if (*typed == m_minimum)
        return;
    m_minimum = *typed;
    reload();
}

void Tunggakan::Command1_Click()
{
    reload(); // what is stored now
    if (m_umur.accounts.isEmpty()) {
        m_ctx.dialogs->notice(this, kMesej, u"Tiada maklumat dicetak"_s, ui::Icon::Exclamation);
        return;
    }
    ui::print(m_ctx, this, u"tunggakan"_s,
              [this](printing::Surface& surface) { printAges(surface, m_umur); });
}

// An empty file name means the clerk cancelled the chooser. The ending decides the form: .csv may
// need several files, anything else is passed on as a single one.
void Tunggakan::exportTables(const QString& title, const QString& suggested,
                             const QList<exporting::Table>& tables)
{
    const QString file = m_ctx.dialogs->saveFile(this, title, kFilter, suggested);
    if (file.isEmpty())
        return;
    // The chooser asked about the file named; a file beside it that the export also writes is
    // named before anything is written.
    const QStringList files = file.endsWith(u".csv"_s, Qt::CaseInsensitive)
                                  ? exporting::csvFiles(tables, file)
                                  : QStringList{file};
    // Starts at 1 because entry 0 is the file the chooser has dealt with. A single No ends the
    // export with nothing written, even if other files were agreed to before it.
    for (qsizetype i = 1; i < files.size(); ++i)
        if (QFileInfo::exists(files[i]) &&
            !m_ctx.dialogs->question(this, title,
                                     u"Fail \"%1\" sudah wujud. Gantikan fail itu?"_s.arg(
                                         QDir::toNativeSeparators(files[i])),
                                     {ui::Icon::Question, /*defaultNo=*/true}))
            return;
    QStringList written;
    QString error;
    if (!exporting::writeTables(tables, file, &written, &error)) {
        fail(error);
        return;
    }
    m_ctx.dialogs->notice(this, kMesej, u"Telah dieksport:\r\n%1"_s.arg(written.join(u"\r\n"_s)),
                          ui::Icon::Information);
}

void Tunggakan::Command2_Click()
{
    reload();
    // The date in the name comes from the ages just read, not from the box. In ISO form the files
    // sort by date.
    exportTables(u"Eksport"_s,
                 u"umur-tunggakan-%1.xlsx"_s.arg(m_umur.query.pada.toString(Qt::ISODate)),
                 {accountsTable(m_umur), totalsTable(m_umur)});
}

// The steps must keep this order: check the date, read, plan, ask, print, record, read again. Up
// to the recording, each way out leaves the register of notices as it was.
void Tunggakan::Command3_Click()
{
    // Taken once, so the check and the plan go by the same day even if midnight passes in between.
    const QDate now = today();
    if (DTPicker1->date() != now) {
        m_ctx.dialogs->notice(
            this, kMesej,
            u"Notis dicetak mengikut tunggakan hari ini. Tukar \"Pada\" kepada %1 dahulu."_s.arg(
                now.toString(u"dd/MM/yyyy"_s)),
            ui::Icon::Exclamation);
        return;
    }
    reload(); // what is stored now
    QString error;
    Plan plan;
    // Plans from the ages on display, so the block and minimum chosen also decide who gets a
    // notice. The notice settings are read at this moment, so a change made meanwhile in the
    // settings window counts.
    if (!planNotices(m_conn.database(), m_umur, storedSettings(m_conn.database()), now, &plan,
                     &error)) {
        fail(error);
        return;
    }
    if (plan.isEmpty()) {
        m_ctx.dialogs->notice(this, kMesej,
                              u"Tiada notis untuk dicetak bagi akaun yang dipaparkan."_s,
                              ui::Icon::Information);
        return;
    }
    if (!m_ctx.dialogs->question(this, u"Cetak Notis"_s, planText(plan)))
        return;
    // Numbered before printing, recorded only once the printout went out: a print that fails
    // takes no number.
    const bool printed = ui::print(m_ctx, this, u"notis"_s, [&plan](printing::Surface& surface) {
        printNotices(surface, plan.fresh, plan.copies);
    });
    if (!printed)
        return;
    // Copies repeat notices that have their numbers already, so there is nothing to record.
    if (plan.fresh.isEmpty()) {
        m_ctx.dialogs->notice(this, kMesej, u"%1 salinan notis dicetak."_s.arg(plan.copies.size()),
                              ui::Icon::Information);
        return;
    }
    // The new notices are handed over in one call. If it fails, the paper is already out with
    // numbers that are not registered, so the clerk is told to disregard it and print again.
    if (!store::notis::recordAll(m_conn, plan.fresh, &error)) {
        fail(u"Notis yang dicetak tidak dapat didaftarkan: %1\r\nCetakan itu tidak sah; "
             "sila cetak notis sekali lagi."_s.arg(error));
        reload();
        return;
    }
    // Brings the new notices into the view. The activation check would not do it, since they were
    // written through this window's own connection.
    reload();
    QStringList numbers;
    // as_const keeps the loop from detaching the shared list.
    for (const auto& n : std::as_const(plan.fresh))
        numbers << n.number();
    m_ctx.dialogs->notice(
        this, kMesej,
        u"%1 notis dicetak dan didaftarkan: %2"_s.arg(plan.fresh.size()).arg(numbers.join(u", "_s)),
        ui::Icon::Information);
}

void Tunggakan::Command4_Click()
{
    reload();
    // Drawn from the ages just read, so it covers only the block and minimum chosen.
    const QList<Listed> list = disconnectionList(m_umur);
    if (list.isEmpty()) {
        m_ctx.dialogs->notice(this, kMesej, u"Tiada akaun dalam senarai pemotongan."_s,
                              ui::Icon::Information);
        return;
    }
    // list is a local held by reference, so the drawing must be over when ui::print() returns.
    ui::print(m_ctx, this, u"senarai"_s,
              [this, &list](printing::Surface& surface) { printList(surface, m_umur, list); });
}

void Tunggakan::Command5_Click()
{
    reload();
    // Unlike Command4_Click(), this does not stop at an empty list; the clerk is still asked for a
    // file.
    exportTables(u"Eksport Senarai"_s,
                 u"senarai-pemotongan-%1.xlsx"_s.arg(m_umur.query.pada.toString(Qt::ISODate)),
                 {listTable(m_umur, disconnectionList(m_umur))});
}

} // namespace kelumbar::arrears
