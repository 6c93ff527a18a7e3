/*
 * Runs the checks over the stored selection and, when they name accounts, lists them in a window
 * that can go on to printing, export the list or show an account. beforePrint() and semak() both
 * start with checked(), return when it fails, and open a Semakan only for a list that is not
 * empty. The window is opened without waiting for an answer, so what follows hangs on its signals,
 * which also delete it.
 */
#include "semakan.h"

#include "ui/controls.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace kelumbar::checks {

// The list of the window, read-only.
class ListModel : public QAbstractTableModel
{
public:
    // Keeps a reference, so the list must outlive the model and stay unchanged: no signal here
    // would tell the view of a change.
    explicit ListModel(const QList<Listed>& listed) : m_listed(listed) {}

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_listed.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : 4;
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
            return {};
        const Listed& l = m_listed[index.row()];
        switch (index.column()) {
        case 0:
            return l.no;
        case 1:
            return l.gerai;
        case 2:
            return l.nama;
        default:
            // The reasons get their separator by role: a space in the cell, a line break in the
            // tooltip.
            return reasons(l.found, role == Qt::ToolTipRole ? u"\n" : u" ");
        }
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        return QStringList{u"No"_s, u"Gerai"_s, u"Nama"_s, u"Sebab"_s}.value(section);
    }

private:
    const QList<Listed>& m_listed;
};

namespace {

// The busy pointer while the selection is checked.
class Busy
{
public:
    Busy() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~Busy() { QApplication::restoreOverrideCursor(); }
    // Qt stacks override cursors, so each one set needs exactly one restore; a copy would restore
    // twice.
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;
};

// No value means the checks failed and the user has been told, so callers just return. An empty
// list is a success that named no account.
std::optional<QList<Listed>> checked(ui::Dialogs& dialogs, QWidget* parent, const QSqlDatabase& db)
{
    QString error;
    std::optional<QList<Listed>> listed;
    {
        // The inner block ends the busy pointer before the notice opens, which would otherwise be
        // shown under it.
        Busy busy;
        listed = checkSelection(db, storedLimits(db), today(), &error);
    }
    if (!listed)
        dialogs.notice(parent, kSemakanSebelumCetak, error, ui::Icon::Critical);
    return listed;
}

} // namespace

// The model is built from the member m_listed, not from the parameter, which is moved from by
// then; m_listed must therefore stay declared before m_model.
Semakan::Semakan(ui::Dialogs& dialogs, QList<Listed> listed, bool beforePrint, QWidget* parent,
                 std::function<void()> lihatSemula, std::function<void(qint64)> showAccount)
    : QDialog(parent), m_dialogs(dialogs), m_listed(std::move(listed)),
      m_model(std::make_unique<ListModel>(m_listed)), m_showAccount(std::move(showAccount))
{
    setObjectName(u"Semakan"_s);
    setWindowTitle(kSemakanSebelumCetak);
    setWindowModality(Qt::WindowModal);

    Label1 = new QLabel(u"%1 akaun perlu disemak sebelum bilnya dicetak:"_s.arg(m_listed.size()));
    Label1->setObjectName(u"Label1"_s);
    List1 = new QTableView;
    List1->setObjectName(u"List1"_s);
    List1->setAccessibleName(kSemakanSebelumCetak);
    List1->setModel(m_model.get());
    List1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    List1->setSelectionBehavior(QAbstractItemView::SelectRows);
    List1->setWordWrap(false);
    List1->verticalHeader()->hide();
    List1->horizontalHeader()->setStretchLastSection(true);
    List1->setColumnWidth(0, 50);
    List1->setColumnWidth(1, 130);
    List1->setColumnWidth(2, 180);

    Command1 = ui::button(u"Command1"_s, u"Cetak Juga"_s);
    Command2 = ui::button(u"Command2"_s, beforePrint ? u"Batal"_s : u"Tutup"_s);
    Command3 = ui::button(u"Command3"_s, u"Eksport"_s);
    Command1->setVisible(beforePrint);
    Command4 = ui::button(u"Command4"_s, u"Lihat Semula"_s);
    // One changed account in the list is enough, whatever else was found.
    const bool changed = std::any_of(m_listed.cbegin(), m_listed.cend(), [](const Listed& l) {
        return std::any_of(l.found.cbegin(), l.found.cend(),
                           [](const Finding& f) { return f.rule == Rule::BerubahSelepasLihat; });
    });
    // Needs both a callback and a changed account; semak() passes no callback, so its window does
    // not show this button.
    Command4->setVisible(bool(lihatSemula) && changed);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Command4);
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    buttons->addWidget(Command3);
    auto* top = new QVBoxLayout(this);
    top->addWidget(Label1);
    top->addWidget(List1, 1);
    top->addLayout(buttons);
    resize(1000, 440);

    connect(Command1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Command2, &QPushButton::clicked, this, &QDialog::reject);
    connect(Command3, &QPushButton::clicked, this, &Semakan::Command3_Click);
    connect(List1, &QTableView::doubleClicked, this, &Semakan::List1_DblClick);
    if (m_showAccount)
        List1->setToolTip(u"Klik dua kali pada akaun untuk memaparkannya di skrin akaun."_s);
    // Captured by value, since the click comes after the constructor's parameter is gone. The
    // window is closed first, then the callback runs.
    connect(Command4, &QPushButton::clicked, this, [this, lihatSemula] {
        reject();
        lihatSemula();
    });
}

Semakan::~Semakan()
{
    // The members, m_model among them, are destroyed before the QDialog base deletes the child
    // widgets, so the view lets go of the model first.
    List1->setModel(nullptr);
}

// The account of the row on the account screen, where it can be put right.
void Semakan::List1_DblClick(const QModelIndex& index)
{
    if (!m_showAccount || !index.isValid())
        return;
    const qint64 account = m_listed.value(index.row()).account;
    if (account <= 0) {
        m_dialogs.notice(
            this, kSemakanSebelumCetak,
            u"Baris ini disalin oleh versi program yang lebih lama dan tidak menyimpan akaunnya: "
            "cari akaun itu di skrin akaun."_s,
            ui::Icon::Exclamation);
        return;
    }
    m_showAccount(account);
}

void Semakan::Command3_Click()
{
    const QString path =
        m_dialogs.saveFile(this, u"Eksport"_s, u"Fail CSV (*.csv);;Buku Kerja Excel (*.xlsx)"_s,
                           u"semakan-sebelum-cetak.csv"_s);
    if (path.isEmpty())
        return;
    QString error;
    QStringList written;
    // The suffix of the path picks the format, .xlsx or .csv in either letter case; another suffix
    // fails with a message. One table makes one file, so the path in the notice is the whole
    // export.
    if (!exporting::writeTables({listTable(m_listed)}, path, &written, &error)) {
        m_dialogs.notice(this, kSemakanSebelumCetak, error, ui::Icon::Critical);
        return;
    }
    m_dialogs.notice(this, kSemakanSebelumCetak, u"Senarai disimpan dalam %1."_s.arg(path),
                     ui::Icon::Information);
}

void beforePrint(ui::Dialogs& dialogs, QWidget* parent, const QSqlDatabase& db,
                 const std::function<void()>& print, const std::function<void()>& lihatSemula,
                 const std::function<void(qint64)>& showAccount)
{
    auto listed = checked(dialogs, parent, db);
    if (!listed)
        return;
    if (listed->isEmpty()) {
        print();
        return;
    }
    // The window goes only once the printing is done: the printing lets pending events run,
    // which would otherwise delete it inside its own "Cetak Juga".
    auto* w = new Semakan(dialogs, std::move(*listed), true, parent, lihatSemula, showAccount);
    // Copied into the lambda because open() returns at once, and the caller's reference may be
    // gone by the click.
    QObject::connect(w, &QDialog::accepted, parent, [w, print] {
        print();
        w->deleteLater();
    });
    // Nothing is left to run after a refusal, so the window is deleted directly.
    QObject::connect(w, &QDialog::rejected, w, &QObject::deleteLater);
    w->open();
}

void semak(ui::Dialogs& dialogs, QWidget* parent, const QSqlDatabase& db,
           const std::function<void(qint64)>& showAccount)
{
    auto listed = checked(dialogs, parent, db);
    if (!listed)
        return;
    if (listed->isEmpty()) {
        dialogs.notice(parent, kSemakanSebelumCetak,
                       u"Tiada akaun dalam senarai laporan yang perlu disemak."_s,
                       ui::Icon::Information);
        return;
    }
    auto* w = new Semakan(dialogs, std::move(*listed), false, parent, {}, showAccount);
    // Emitted for accept and reject alike, so one connection covers each way of closing.
    QObject::connect(w, &QDialog::finished, w, &QObject::deleteLater);
    w->open();
}

} // namespace kelumbar::checks
