#include "dipadam.h"

#include "sejarah.h"
#include "store/operations/accounts.h"
#include "ui/controls.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

using namespace Qt::StringLiterals;
using kelumbar::ui::button;

namespace kelumbar::history {

AkaunDipadam::AkaunDipadam(const ui::Context& context, QWidget* parent)
    : QWidget(parent, ui::kFixedWindow), m_ctx(context), m_conn(context.databasePath)
{
    setObjectName(u"AkaunDipadam"_s);
    setWindowTitle(u"Akaun Dipadam"_s);
    // The window frees itself when closed, so a caller must not keep the pointer past that.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);

    DataGrid1 = new QTableView;
    DataGrid1->setObjectName(u"DataGrid1"_s);
    DataGrid1->setAccessibleName(u"Akaun Dipadam"_s);
    // The view does not own the model, which is a member of this window.
    DataGrid1->setModel(&m_model);
    DataGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DataGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DataGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DataGrid1->verticalHeader()->hide();
    DataGrid1->horizontalHeader()->setStretchLastSection(true);
    DataGrid1->setMinimumSize(600, 240);
    Command1 = button(u"Command1"_s, u"Lihat Penyata"_s);
    Command2 = button(u"Command2"_s, u"Pulihkan"_s);
    Command3 = button(u"Command3"_s, u"Tutup"_s);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {Command1, Command2, Command3}) {
        b->setAccessibleName(b->text());
        buttons->addWidget(b);
    }
    buttons->insertStretch(2);
    auto* top = new QVBoxLayout(this);
    top->addWidget(DataGrid1, 1);
    top->addLayout(buttons);

    connect(DataGrid1, &QTableView::doubleClicked, this, &AkaunDipadam::Command1_Click);
    connect(Command1, &QPushButton::clicked, this, &AkaunDipadam::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &AkaunDipadam::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &QWidget::close);
}

AkaunDipadam::~AkaunDipadam() = default;

bool AkaunDipadam::load()
{
    QString error;
    if (!m_conn.open(&error)) {
        m_ctx.dialogs->notice(this, u"Mesej"_s, error, ui::Icon::Critical);
        return false;
    }
    return readList();
}

bool AkaunDipadam::readList()
{
    m_conn.follow();
    QString error;
    // On failure m_accounts and the grid both keep their earlier contents, so rows and accounts
    // still agree.
    if (!deletedAccounts(m_conn.database(), &m_accounts, &error)) {
        m_ctx.dialogs->notice(this, u"Mesej"_s, error, ui::Icon::Critical);
        return false;
    }
    // Noted before the table is replaced, so that the selection can go back to the same place. The
    // clamp below turns row 4 of a list now 3 long into 2, and -1 (no row yet) into 0.
    const int row = DataGrid1->currentIndex().row();
    m_model.setTable(deletedTable(m_accounts));
    DataGrid1->resizeColumnsToContents();
    if (!m_accounts.isEmpty())
        DataGrid1->selectRow(std::clamp(row, 0, int(m_accounts.size()) - 1));
    Command1->setEnabled(!m_accounts.isEmpty());
    Command2->setEnabled(!m_accounts.isEmpty());
    return true;
}

// The pointer leads into m_accounts and holds only until readList fills that list again; nullptr
// when no row is current.
const Deleted* AkaunDipadam::chosen() const
{
    const int row = DataGrid1->currentIndex().row();
    return row >= 0 && row < m_accounts.size() ? &m_accounts[row] : nullptr;
}

void AkaunDipadam::Command1_Click()
{
    if (const Deleted* d = chosen())
        showStatement(m_ctx, d->deletion.account, this);
}

void AkaunDipadam::Command2_Click()
{
    const Deleted* d = chosen();
    if (!d)
        return;
    const Deleted account = *d; // the list is read again below
    const QString& nama = account.deletion.nama;
    if (account.restored) {
        m_ctx.dialogs->notice(this, u"Mesej"_s,
                              u"Akaun %1 telah pun dipulihkan pada %2."_s.arg(
                                  nama, shownTime(account.restored->masa)),
                              ui::Icon::Exclamation);
        return;
    }
    if (!m_ctx.dialogs->question(this, u"Pulihkan"_s, u"Pulihkan akaun %1?"_s.arg(nama),
                                 {ui::Icon::Question, false}))
        return;
    const store::Stored restored = store::Accounts(m_conn).restoreDeleted(account.deletion.id);
    if (!restored.ok()) {
        ui::tellStoreFailure(*m_ctx.dialogs, this, restored.error);
        return;
    }
    readList();
    m_ctx.dialogs->notice(this, u"Mesej"_s, u"Akaun %1 telah dipulihkan."_s.arg(nama),
                          ui::Icon::Information);
}

AkaunDipadam* showDeleted(const ui::Context& context, QWidget* parent)
{
    auto* w = new AkaunDipadam(context, parent);
    if (!w->load()) {
        // The window was never shown or closed, so WA_DeleteOnClose does not apply and it is
        // deleted by hand. load has already told the user why.
        delete w;
        return nullptr;
    }
    w->show();
    return w;
}

} // namespace kelumbar::history
