/*
 * Lets the clerk look over a planned import of readings and then store it. The constructor takes
 * over the plan, counts what each store button would do and fills the grid. Both store buttons
 * lead to store(), which passes the plan on to storePlan, draws the grid again from it, signals
 * any stored readings, reports the outcome and closes the window. The plan in m_plan is shared by
 * all these steps, and the grid is always built from it.
 */
#include "import_bacaan.h"

#include "ui/controls.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using kelumbar::ui::button;

namespace kelumbar::readings {

ImportBacaan::ImportBacaan(const ui::Context& context, store::Accounts& accounts,
                           const QString& file, QList<Planned> plan, QWidget* parent)
    : QWidget(parent, ui::kFixedWindow), m_ctx(context), m_accounts(accounts),
      m_plan(std::move(plan))
{
    setObjectName(u"ImportBacaan"_s);
    setWindowTitle(u"Import Bacaan"_s);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);

    // The second count includes the first, so their difference is the lines that have findings.
    // With 12 and 15 the label says 12 will be stored and 3 more with "Simpan Juga". Both read
    // m_plan, since the parameter has been moved from.
    const int toStore = countToStore(m_plan, false), withFindings = countToStore(m_plan, true);
    Label1 = ui::label(
        u"Label1"_s,
        u"Fail %1: %2 baris bacaan. %3 akan disimpan; %4 lagi dengan semakan (Simpan Juga); yang "
        "lain tidak disimpan."_s.arg(file)
            .arg(m_plan.size())
            .arg(toStore)
            .arg(withFindings - toStore));
    Label1->setWordWrap(true);
    m_model.setTable(previewTable(m_plan));
    DataGrid1 = new QTableView;
    DataGrid1->setObjectName(u"DataGrid1"_s);
    DataGrid1->setAccessibleName(u"Baris Fail"_s);
    DataGrid1->setModel(&m_model);
    DataGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DataGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DataGrid1->verticalHeader()->hide();
    DataGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    DataGrid1->horizontalHeader()->setStretchLastSection(true);
    DataGrid1->setMinimumSize(860, 320);
    Command1 = button(u"Command1"_s, u"Simpan"_s);
    Command2 = button(u"Command2"_s, u"Simpan Juga"_s);
    Command3 = button(u"Command3"_s, u"Batal"_s);
    for (QPushButton* b : {Command1, Command2, Command3})
        b->setAccessibleName(b->text());
    // "Simpan Juga" is offered only when findings add at least one line; with counts of 12 and 12
    // both buttons would store the same lines.
    Command1->setEnabled(toStore > 0);
    Command2->setEnabled(withFindings > toStore);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    buttons->addStretch();
    buttons->addWidget(Command3);
    auto* all = new QVBoxLayout(this);
    all->addWidget(Label1);
    all->addWidget(DataGrid1, 1);
    all->addLayout(buttons);

    connect(Command1, &QPushButton::clicked, this, [this] { store(false); });
    connect(Command2, &QPushButton::clicked, this, [this] { store(true); });
    connect(Command3, &QPushButton::clicked, this, &QWidget::close);
}

void ImportBacaan::store(bool withFindings)
{
    const ImportOutcome outcome = storePlan(m_accounts, m_plan, withFindings);
    m_model.setTable(previewTable(m_plan));
    // Sent even when a line stopped the import, because the lines before it have been stored
    // already.
    if (!outcome.stored.isEmpty())
        Q_EMIT stored();
    m_ctx.dialogs->notice(this, u"Import Bacaan"_s, outcomeText(outcome),
                          outcome.failedLine ? ui::Icon::Exclamation : ui::Icon::Information);
    // The window deletes itself on close, so nothing here may use it afterwards.
    close();
}

} // namespace kelumbar::readings
