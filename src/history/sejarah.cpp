/*
 * Shows one account's statement in a window: its journal entries between two dates, the balances
 * around them and a chart of recent usage. load opens the connection, fills m_account, the chart
 * and the date boxes, and ends with reload, which later runs again whenever a date changes or a
 * payment or reading is cancelled. reload puts the new statement into m_statement and its table
 * into m_model. Printing and the row actions work from the first, the exports from the second, and
 * a grid row is used as an index into m_statement.entries, so the two must be replaced together.
 */
#include "sejarah.h"

#include "bank/ref1.h"
#include "deleted.h"
#include "dipadam.h"
#include "readings/actions.h"
#include "receipts/actions.h"
#include "statement_print.h"
#include "ui/controls.h"
#include "ui/print.h"
#include "usage_chart.h"

#include <QCloseEvent>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QTableView>
#include <QVBoxLayout>
#include <tuple>

using namespace Qt::StringLiterals;
using kelumbar::ui::button;
using kelumbar::ui::dateBox;
using kelumbar::ui::label;

namespace kelumbar::history {

namespace {

const QString kMesej = u"Mesej"_s;

QString heading(const Account& a)
{
    // The four texts go in with one call of arg, so a name that itself contains "%2" is not filled
    // in a second time, as it would be by chained calls.
    QString text = u"Nama : %1    No : %2    Gerai : %3    Ref-1 : %4"_s.arg(a.nama, a.no, a.gerai,
                                                                             bank::ref1(a.key));
    if (a.deleted)
        text += u"    (akaun telah dipadam)"_s;
    return text;
}

// A file name for the export of an account: its block and number, nothing a path would read.
QString suggestedName(const Account& a, const QString& suffix = u"csv"_s)
{
    // Letters and digits of any script are kept, with the underscore, space, dot and hyphen. Each
    // run of other characters becomes one hyphen: block "A/B" and number "12" give
    // "sejarah-A-B-12.csv".
    static const QRegularExpression unsafe(u"[^\\w .-]+"_s,
                                           QRegularExpression::UseUnicodePropertiesOption);
    QString name = u"sejarah-%1-%2"_s.arg(a.gerai, a.no).replace(unsafe, u"-"_s).simplified();
    return name + u'.' + suffix;
}

} // namespace

// Builds the controls and connects them but reads nothing: the connection is opened in load, so
// the heading, chart and grid stay empty until then.
Sejarah::Sejarah(const ui::Context& context, qint64 account, QWidget* parent,
                 receipts::ShownVersion shown)
    : QWidget(parent, ui::kFixedWindow), m_ctx(context), m_key(account),
      m_shownVersion(std::move(shown)), m_conn(context.databasePath)
{
    setObjectName(u"Sejarah"_s);
    setWindowTitle(u"Sejarah Akaun"_s);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);

    Label1 = label(u"Label1"_s, QString());
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    auto* caption = label(u"Label2"_s, u"Kegunaan 12 bacaan terakhir"_s);
    Picture1 = new UsageChart;
    Picture1->setObjectName(u"Picture1"_s);
    Picture1->setAccessibleName(caption->text());
    DTPicker1 = dateBox(u"DTPicker1"_s, u"Dari"_s);
    DTPicker2 = dateBox(u"DTPicker2"_s, u"Hingga"_s);
    DataGrid1 = new QTableView;
    DataGrid1->setObjectName(u"DataGrid1"_s);
    DataGrid1->setAccessibleName(u"Entri"_s);
    DataGrid1->setModel(&m_model);
    DataGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DataGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DataGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DataGrid1->verticalHeader()->hide();
    // Columns fit their contents; reload makes an exception of the Perkara column, which takes the
    // width left over.
    DataGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    DataGrid1->setMinimumSize(720, 260);
    Label5 = label(u"Label5"_s, QString());

    Command1 = button(u"Command1"_s, u"Cetak Penyata"_s);
    Command2 = button(u"Command2"_s, u"Eksport CSV"_s);
    Command6 = button(u"Command6"_s, u"Eksport Excel"_s);
    Command3 = button(u"Command3"_s, u"Akaun Dipadam"_s);
    Command4 = button(u"Command4"_s, u"Semak"_s);
    Command5 = button(u"Command5"_s, u"Tutup"_s);
    Command7 = button(u"Command7"_s, u"Cetak Semula Resit"_s);
    Command8 = button(u"Command8"_s, u"Batal Bayaran"_s);
    Command9 = button(u"Command9"_s, u"Semak Cetakan"_s);
    Command10 = button(u"Command10"_s, u"Batal Bacaan"_s);
    for (QPushButton* b : {Command1, Command2, Command3, Command4, Command5, Command6, Command7,
                           Command8, Command9, Command10})
        b->setAccessibleName(b->text());

    auto* range = new QHBoxLayout;
    for (auto [name, text, box] : {std::tuple{u"Label3"_s, u"Dari"_s, DTPicker1},
                                   std::tuple{u"Label4"_s, u"Hingga"_s, DTPicker2}}) {
        QLabel* l = label(name, text);
        l->setBuddy(box);
        range->addWidget(l);
        range->addWidget(box);
    }
    range->addStretch();
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {Command1, Command2, Command6, Command3, Command4, Command9})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(Command5);
    auto* payment = new QHBoxLayout;
    payment->addWidget(Command7);
    payment->addWidget(Command8);
    payment->addWidget(Command10);
    payment->addStretch();

    auto* top = new QVBoxLayout(this);
    top->addWidget(Label1);
    top->addWidget(caption);
    top->addWidget(Picture1);
    top->addLayout(range);
    top->addWidget(DataGrid1, 1);
    top->addWidget(Label5);
    top->addLayout(payment);
    top->addLayout(buttons);

    // Either date starts a fresh read. The boxes are connected here, before load sets them, which
    // is why load has to block their signals.
    connect(DTPicker1, &QDateEdit::dateChanged, this, &Sejarah::reload);
    connect(DTPicker2, &QDateEdit::dateChanged, this, &Sejarah::reload);
    // The clicked row is passed on, whereas the buttons go by the grid's current row.
    connect(DataGrid1, &QTableView::doubleClicked, this,
            [this](const QModelIndex& index) { DataGrid1_DblClick(index.row()); });
    connect(Command1, &QPushButton::clicked, this, &Sejarah::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &Sejarah::Command2_Click);
    connect(Command6, &QPushButton::clicked, this, &Sejarah::Command6_Click);
    connect(Command3, &QPushButton::clicked, this, &Sejarah::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &Sejarah::Command4_Click);
    connect(Command5, &QPushButton::clicked, this, &QWidget::close);
    connect(Command7, &QPushButton::clicked, this, &Sejarah::Command7_Click);
    connect(Command8, &QPushButton::clicked, this, &Sejarah::Command8_Click);
    connect(Command9, &QPushButton::clicked, this, &Sejarah::Command9_Click);
    connect(Command10, &QPushButton::clicked, this, &Sejarah::Command10_Click);
}

Sejarah::~Sejarah() = default;

void Sejarah::fail(const QString& error)
{
    m_ctx.dialogs->notice(this, kMesej, error, ui::Icon::Critical);
}

bool Sejarah::load()
{
    QString error;
    if (!m_conn.open(&error)) {
        fail(error);
        return false;
    }
    // The entries are asked for only when the account was found, so `error` still holds the first
    // failure when it is tested below.
    const auto account = accountOf(m_conn.database(), m_key, &error);
    const QList<store::journal::Entry> all =
        account ? store::journal::entriesOf(m_conn.database(), m_key, {}, {}, &error)
                : QList<store::journal::Entry>();
    // An account that is missing without a read error leaves `error` empty and needs a message of
    // its own.
    if (!error.isEmpty() || !account) {
        fail(error.isEmpty() ? u"Akaun ini tiada dalam pangkalan data."_s : error);
        return false;
    }
    m_account = *account;
    Label1->setText(heading(m_account));
    // The chart is made from the whole history, so changing the dates does not alter it.
    Picture1->setBars(usageBars(all));
    // The whole history by default, up to today for what is stored while the window is open.
    const auto [first, last] = historySpan(all);
    const QDate today = QDate::currentDate();
    {
        // Without the blockers each setDate that changes a box would run reload, the first time
        // with only one of the two dates in place. One call follows when both are set.
        const QSignalBlocker b1(DTPicker1), b2(DTPicker2);
        DTPicker1->setDate(first.isValid() ? first : today);
        // The range ends today unless the last entry is dated later, as can happen when the
        // computer's clock was once ahead; such an entry must not drop out of the default view.
        DTPicker2->setDate(last.isValid() && last > today ? last : today);
    }
    reload();
    return true;
}

void Sejarah::reload()
{
    m_conn.follow();
    QString error;
    Statement s;
    // Read into a local statement first: when it fails, m_statement and the grid keep what they
    // showed before.
    if (!readStatement(m_conn.database(), m_account, DTPicker1->date(), DTPicker2->date(), &s,
                       &error)) {
        fail(error);
        return;
    }
    m_statement = std::move(s);
    m_model.setTable(m_statement.table());
    // A mode for a single column needs that column to exist, so this comes after setTable has
    // given the model its headings.
    DataGrid1->horizontalHeader()->setSectionResizeMode(Perkara, QHeaderView::Stretch);
    // An empty balance is shown as "-", which keeps it distinct from an amount of zero.
    auto shown = [](const QString& amount) { return amount.isEmpty() ? u"-"_s : amount; };
    Label5->setText(u"Baki pembukaan : %1    Baki penutup : %2"_s.arg(
        shown(m_statement.opening), shown(m_statement.closing())));
}

void Sejarah::DataGrid1_DblClick(int row)
{
    // The row serves as an index into the entries, which relies on the table having one row for
    // each entry in the same order. Anything outside the list is ignored.
    if (row < 0 || row >= m_statement.entries.size())
        return;
    const store::journal::Entry& e = m_statement.entries[row];
    QStringList lines{u"%1, %2"_s.arg(e.jenis, shownTime(e.masa))};
    const QStringList changes = changeLines(e);
    // An entry that changed no field still gets a line saying so, so the notice is never just a
    // heading.
    lines += changes.isEmpty() ? QStringList{u"Tiada ruangan yang berubah."_s} : changes;
    if (!e.catatan.isEmpty())
        lines << u"Catatan: %1"_s.arg(e.catatan);
    m_ctx.dialogs->notice(this, u"Perubahan"_s, lines.join(u"\r\n"_s), ui::Icon::Information);
}

void Sejarah::Command1_Click()
{
    if (!m_ctx.dialogs->question(this, u"Cetak Penyata"_s, u"Anda pasti?"_s))
        return;
    // Tested after the question, so an empty range is reported only once the user has agreed to
    // print.
    if (m_statement.entries.isEmpty()) {
        m_ctx.dialogs->notice(this, kMesej, u"Tiada maklumat dicetak"_s, ui::Icon::Exclamation);
        return;
    }
    ui::print(m_ctx, this, u"penyata"_s,
              [this](printing::Surface& surface) { printStatement(surface, m_statement); });
}

void Sejarah::Command2_Click()
{
    const QString file = m_ctx.dialogs->saveFile(this, u"Eksport CSV"_s, u"Fail CSV (*.csv)"_s,
                                                 suggestedName(m_account));
    // An empty name means that the dialog was cancelled, which ends the export without a message.
    if (file.isEmpty())
        return;
    QString error;
    // Writes the table the grid shows, so the file covers the dates in the boxes and not the whole
    // history.
    if (!exporting::writeCsv(m_model.table(), file, &error)) {
        fail(error);
        return;
    }
    m_ctx.dialogs->notice(this, kMesej,
                          u"Sejarah akaun telah disimpan sebagai fail CSV:\r\n%1"_s.arg(file),
                          ui::Icon::Information);
}

void Sejarah::Command6_Click()
{
    const QString file =
        m_ctx.dialogs->saveFile(this, u"Eksport Excel"_s, u"Buku Kerja Excel (*.xlsx)"_s,
                                suggestedName(m_account, u"xlsx"_s));
    if (file.isEmpty())
        return;
    // A copy, so that naming the sheet does not touch the table in the model. Without a name the
    // workbook would call it "Helaian 1".
    exporting::Table table = m_model.table();
    table.sheet = u"Sejarah"_s;
    QString error;
    if (!exporting::writeXlsx({table}, file, &error)) {
        fail(error);
        return;
    }
    m_ctx.dialogs->notice(
        this, kMesej, u"Sejarah akaun telah disimpan sebagai buku kerja Excel:\r\n%1"_s.arg(file),
        ui::Icon::Information);
}

void Sejarah::Command3_Click()
{
    // The result is not needed: the window deletes itself when closed, and a failure to open it
    // has already been told.
    showDeleted(m_ctx, this);
}

void Sejarah::Command4_Click()
{
    // Gets the connection and not just the database, because the check may write when it mends the
    // kept totals.
    const CheckNotice n = semak(m_conn, m_ctx.databasePath);
    m_ctx.dialogs->notice(this, u"Semak Sejarah"_s, n.text,
                          n.whole ? ui::Icon::Information : ui::Icon::Critical);
}

// "Semak Cetakan": the journal's end printed on a day's collection, typed back, still held?
void Sejarah::Command9_Click()
{
    const auto typed = m_ctx.dialogs->input(
        this, u"Semak Cetakan"_s,
        u"Taip akhir sejarah yang dicetak pada Laporan Kutipan Harian (nombor entri dan 16 digit rantai):"_s);
    // Cancelling the box and leaving it blank are treated alike, and nothing is checked.
    if (!typed || typed->trimmed().isEmpty())
        return;
    m_conn.follow();
    const CheckNotice n = semakCetakan(m_conn.database(), *typed);
    m_ctx.dialogs->notice(this, u"Semak Cetakan"_s, n.text, n.whole ? ui::Icon::Information : ui::Icon::Critical);
}

// The pointer leads into m_statement.entries, so it must not be used after reload has replaced the
// statement. The notice speaks of a payment, which is why Command10_Click tests the row itself.
const store::journal::Entry* Sejarah::chosen()
{
    const int row = DataGrid1->currentIndex().row();
    if (row >= 0 && row < m_statement.entries.size())
        return &m_statement.entries[row];
    m_ctx.dialogs->notice(this, kMesej, u"Sila pilih entri bayaran dalam senarai dahulu."_s,
                          ui::Icon::Exclamation);
    return nullptr;
}

void Sejarah::Command7_Click()
{
    m_conn.follow();
    if (const auto* e = chosen())
        receipts::reprintReceipt(m_ctx, this, m_conn.database(), *e);
}

void Sejarah::Command8_Click()
{
    const auto* e = chosen();
    // The entry is passed by reference from the statement on show, and reload replaces that
    // statement only after cancelPayment has returned. When nothing was cancelled the list is left
    // alone.
    if (e && receipts::cancelPayment(m_ctx, this, m_conn, *e, m_shownVersion))
        reload();
}

void Sejarah::Command10_Click()
{
    const int row = DataGrid1->currentIndex().row();
    if (row < 0 || row >= m_statement.entries.size()) {
        m_ctx.dialogs->notice(this, kMesej, u"Sila pilih entri bacaan dalam senarai dahulu."_s,
                              ui::Icon::Exclamation);
        return;
    }
    if (readings::cancelReading(m_ctx, this, m_conn, m_statement.entries[row], m_shownVersion)) {
        // The whole history is read again for the chart, since m_statement holds only the dates in
        // the boxes and a reading taken back must lose its bar. reload by itself does not redraw
        // the chart.
        Picture1->setBars(usageBars(store::journal::entriesOf(m_conn.database(), m_key)));
        reload();
    }
}

void Sejarah::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    // Emitted only when the close was accepted, and after the base class has handled it. The
    // window still exists at this moment, so a receiver can use it, but WA_DeleteOnClose removes
    // it soon after.
    if (event->isAccepted())
        Q_EMIT closed();
}

Sejarah* showStatement(const ui::Context& context, qint64 account, QWidget* parent,
                       receipts::ShownVersion shown)
{
    auto* w = new Sejarah(context, account, parent, std::move(shown));
    if (!w->load()) {
        // A window that was never shown gets no close event, so it is deleted here and `closed` is
        // not emitted. A caller that gets nullptr need not show an error, as load has done so.
        delete w;
        return nullptr;
    }
    w->show();
    return w;
}

} // namespace kelumbar::history
