/*
 * Shows a range of days' receipts in a window, with their totals, and prints them or writes them
 * as CSV. The constructor only builds and connects the widgets; load() has to follow, to open the
 * connection and make the first read. From then on reload() reads the database into m_all, and
 * showCounter() derives m_collection from it, which the grids, the totals, the printout and the
 * CSV file share. A changed date, the window being activated again, printing, exporting and the
 * end of a bank import go through reload(), while a changed counter needs only showCounter().
 */
#include "kutipan.h"

#include "bank/import_window.h"
#include "ui/activation.h"
#include "ui/controls.h"
#include "ui/print.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableView>
#include <QVBoxLayout>
#include <tuple>

using namespace Qt::StringLiterals;
using kelumbar::ui::button;
using kelumbar::ui::dateBox;
using kelumbar::ui::label;

namespace kelumbar::receipts {

namespace {

// Makes a read-only grid that selects one whole row at a time. The view does not take ownership of
// the model, so the caller keeps it; here the models are members of the window.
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
    // Columns fit their contents until showCounter() lets one of them take the spare width.
    g->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    return g;
}

// "kutipan-2026-12-22.csv", or "kutipan-2026-12-20-2026-12-22.csv" for a range.
QString suggestedName(const Collection& c)
{
    const QString from = c.from.toString(Qt::ISODate);
    return c.from == c.to ? u"kutipan-%1.csv"_s.arg(from)
                          : u"kutipan-%1-%2.csv"_s.arg(from, c.to.toString(Qt::ISODate));
}

} // namespace

Kutipan::Kutipan(const ui::Context& context, QWidget* parent)
    : QWidget(parent, ui::kFixedWindow), m_ctx(context), m_conn(context.databasePath)
{
    setObjectName(u"Kutipan"_s);
    setWindowTitle(u"Laporan Kutipan Harian"_s);
    // Closing destroys the window, so it has to be created with new, and a pointer kept to it
    // dangles after the close.
    setAttribute(Qt::WA_DeleteOnClose);

    auto* heading = label(u"Label1"_s, u"Laporan Kutipan Harian"_s);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    DTPicker1 = dateBox(u"DTPicker1"_s, u"Dari"_s);
    DTPicker2 = dateBox(u"DTPicker2"_s, u"Hingga"_s);
    DataGrid1 = grid(u"DataGrid1"_s, u"Resit"_s, &m_receipts);
    DataGrid1->setMinimumSize(640, 240);
    Label5 = label(u"Label5"_s, QString());
    auto* cancelled = label(u"Label6"_s, u"Resit Dibatalkan"_s);
    cancelled->setFont(bold);
    DataGrid2 = grid(u"DataGrid2"_s, cancelled->text(), &m_cancelled);
    DataGrid2->setMinimumSize(640, 100);
    Command1 = button(u"Command1"_s, u"Cetak"_s);
    Command2 = button(u"Command2"_s, u"Eksport CSV"_s);
    Command3 = button(u"Command3"_s, u"Tutup"_s);
    Command4 = button(u"Command4"_s, u"Import Bayaran Bank..."_s);
    for (QPushButton* b : {Command1, Command2, Command3, Command4})
        b->setAccessibleName(b->text());

    auto* range = new QHBoxLayout;
    for (auto [name, text, box] : {std::tuple{u"Label2"_s, u"Dari"_s, DTPicker1},
                                   std::tuple{u"Label3"_s, u"Hingga"_s, DTPicker2}}) {
        QLabel* l = label(name, text);
        l->setBuddy(box);
        range->addWidget(l);
        range->addWidget(box);
    }
    Label7 = label(u"Label7"_s, u"Kaunter"_s);
    Combo1 = new QComboBox;
    Combo1->setObjectName(u"Combo1"_s);
    Combo1->setAccessibleName(u"Kaunter"_s);
    Label7->setBuddy(Combo1);
    range->addWidget(Label7);
    range->addWidget(Combo1);
    // Hidden until reload() finds counters in the collection.
    Label7->hide();
    Combo1->hide();
    range->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    buttons->addWidget(Command4);
    buttons->addStretch();
    buttons->addWidget(Command3);

    auto* top = new QVBoxLayout(this);
    top->addWidget(heading);
    top->addLayout(range);
    top->addWidget(DataGrid1, 1);
    top->addWidget(Label5);
    top->addWidget(cancelled);
    top->addWidget(DataGrid2);
    top->addLayout(buttons);

    // A date past the other end moves that end with it: one day, or a range.
    connect(DTPicker1, &QDateEdit::dateChanged, this, [this](const QDate& d) {
        // Keeps Dari no later than Hingga, as readCollection() takes them. With 20 to 22 December
        // shown, choosing 25 as Dari makes the range 25 to 25. The blocker stops the second box
        // from starting a reload of its own, so one change gives one read.
        if (d > DTPicker2->date()) {
            const QSignalBlocker b(DTPicker2);
            DTPicker2->setDate(d);
        }
        reload();
    });
    connect(DTPicker2, &QDateEdit::dateChanged, this, [this](const QDate& d) {
        // The mirror case: with 20 to 22 December shown, choosing 18 as Hingga makes the range 18
        // to 18.
        if (d < DTPicker1->date()) {
            const QSignalBlocker b(DTPicker1);
            DTPicker1->setDate(d);
        }
        reload();
    });
    connect(Combo1, &QComboBox::currentIndexChanged, this, [this] { showCounter(); });
    connect(Command1, &QPushButton::clicked, this, &Kutipan::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &Kutipan::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &QWidget::close);
    connect(Command4, &QPushButton::clicked, this, &Kutipan::Command4_Click);
    // Payments taken in the account screen meanwhile show when the window is used again.
    auto* watch = new ui::ActivationWatcher(this);
    connect(watch, &ui::ActivationWatcher::activated, this, [this] {
        // The window can be activated while the connection is not open, before load() or after it
        // failed; there is nothing to read then.
        if (m_conn.isOpen())
            reload();
    });
}

Kutipan::~Kutipan() = default;

bool Kutipan::load()
{
    QString error;
    if (!m_conn.open(&error)) {
        m_ctx.dialogs->notice(this, u"Mesej"_s, error, ui::Icon::Critical);
        return false;
    }
    {
        // Both boxes are set silently, since each change would otherwise read the collection
        // through the handlers above. The one reload() below also covers the case where the boxes
        // already hold today and would signal nothing.
        const QSignalBlocker b1(DTPicker1), b2(DTPicker2);
        DTPicker1->setDate(QDate::currentDate());
        DTPicker2->setDate(QDate::currentDate());
    }
    reload();
    return true;
}

// Reads into a local collection and moves it to m_all only on success, so after a failed read the
// window goes on showing the earlier one.
void Kutipan::reload()
{
    m_conn.follow();
    QString error;
    Collection c;
    if (!readCollection(m_conn.database(), DTPicker1->date(), DTPicker2->date(), &c, &error)) {
        m_ctx.dialogs->notice(this, u"Mesej"_s, error, ui::Icon::Critical);
        return;
    }
    m_all = std::move(c);
    // A server's counters: "Semua" and each that took a receipt of the range; the one chosen
    // stays chosen while it is there.
    const QString chosen = Combo1->currentIndex() > 0 ? Combo1->currentText() : QString();
    {
        // Clearing and refilling the box changes its current index, which would call showCounter()
        // with the list half built.
        const QSignalBlocker b(Combo1);
        Combo1->clear();
        Combo1->addItem(u"Semua"_s);
        for (const auto& [name, total] : std::as_const(m_all.counters))
            Combo1->addItem(name);
        // findText() gives -1 when the chosen counter took nothing in the new range; max turns
        // that into 0, "Semua".
        Combo1->setCurrentIndex(std::max(0, Combo1->findText(chosen)));
    }
    const bool counters = !m_all.counters.isEmpty();
    Label7->setVisible(counters);
    Combo1->setVisible(counters);
    // Called directly because the blocker held back the box's own signal, and the collection is
    // new even when the choice is not.
    showCounter();
}

void Kutipan::showCounter()
{
    // Index 0 is "Semua" and -1 is no choice; both pass an empty name, for which ofCounter()
    // returns the collection as it is.
    m_collection = ofCounter(m_all, Combo1->currentIndex() > 0 ? Combo1->currentText() : QString());
    m_receipts.setTable(receiptsTable(m_collection));
    m_cancelled.setTable(cancelledTable(m_collection));
    // Column 3 is Nama here and column 6 is Sebab in the cancelled grid, counted from 0; a change
    // of column order in those tables has to be followed here. It comes after setTable() because a
    // header can set the mode only of a column it has.
    DataGrid1->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Stretch);
    DataGrid2->horizontalHeader()->setSectionResizeMode(6, QHeaderView::Stretch);
    Label5->setText(summaryLines(m_collection).join(u'\n'));
}

void Kutipan::Command1_Click()
{
    if (!m_ctx.dialogs->question(this, u"Cetak"_s, u"Anda pasti?"_s))
        return;
    reload(); // what is stored now
    ui::print(m_ctx, this, u"kutipan"_s,
              [this](printing::Surface& surface) { printCollection(surface, m_collection); });
}

// The import window of its own; the collection is read again when this window is used again.
void Kutipan::Command4_Click()
{
    // The window is the connection's context object, so if it is destroyed before the import
    // window, the handler goes with it and is not called on a dead object.
    if (auto* w = bank::importPayments(m_ctx, this))
        connect(w, &QObject::destroyed, this, [this] {
            if (m_conn.isOpen())
                reload();
        });
}

void Kutipan::Command2_Click()
{
    // The name comes from the collection on show; the reload() below uses the same date boxes. An
    // empty path means that no file was chosen, and nothing is read or written.
    const QString file = m_ctx.dialogs->saveFile(this, u"Eksport CSV"_s, u"Fail CSV (*.csv)"_s,
                                                 suggestedName(m_collection));
    if (file.isEmpty())
        return;
    reload();
    QString error;
    if (!exporting::writeCsv(csvTable(m_collection), file, &error)) {
        m_ctx.dialogs->notice(this, u"Mesej"_s, error, ui::Icon::Critical);
        return;
    }
    m_ctx.dialogs->notice(this, u"Mesej"_s,
                          u"Laporan kutipan telah disimpan sebagai fail CSV:\r\n%1"_s.arg(file),
                          ui::Icon::Information);
}

} // namespace kelumbar::receipts
