#include "bacaan_blok.h"

#include "actions.h"
#include "csv.h"
#include "import.h"
#include "import_bacaan.h"
#include "sheet.h"
#include "tukar_meter.h"
#include "ui/activation.h"
#include "ui/controls.h"
#include "ui/print.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using kelumbar::ui::button;
using kelumbar::ui::label;

namespace kelumbar::readings {

namespace {

const QString kMesej = u"Mesej"_s;

bool isNumber(int column)
{
    return column == BacaanDahulu || column == BacaanSemasa || column == Kegunaan ||
           column == Caj || column == Jumlah || column == Digit;
}

} // namespace

// --- The model ----------------------------------------------------------------------------

BlockModel::BlockModel(Block& block, QObject* parent) : QAbstractTableModel(parent), m_block(block)
{
    filter();
}

// m_rows holds block row numbers in block order, so grid row 2 may stand for block row 7. It is
// rebuilt here and nowhere else: an account just read stays in the unread view until the next
// reset, and the rows do not shift under the cursor while readings are entered.
void BlockModel::filter()
{
    m_rows.clear();
    const QList<Row>& rows = m_block.rows();
    for (int i = 0; i < rows.size(); ++i)
        if (!m_unreadOnly || !rows[i].read)
            m_rows << i;
}

void BlockModel::setUnreadOnly(bool unread)
{
    beginResetModel();
    m_unreadOnly = unread;
    filter();
    endResetModel();
}

void BlockModel::reset()
{
    beginResetModel();
    filter();
    endResetModel();
}

// Repaints the whole row, as one entry can alter usage, charge, total and remark besides the cell
// typed in. A block row hidden by the filter has nothing to repaint.
void BlockModel::changed(int blockRow)
{
    const int row = gridRow(blockRow);
    if (row >= 0)
        Q_EMIT dataChanged(index(row, 0), index(row, kColumns - 1));
}

int BlockModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int BlockModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumns;
}

QVariant BlockModel::data(const QModelIndex& index, int role) const
{
    // blockRow() gives -1 for a row outside the mapping, an invalid index included, so the block
    // is not asked for a row it lacks.
    const int r = blockRow(index.row());
    if (!index.isValid() || r < 0)
        return {};
    const Column column = Column(index.column());
    const Row& row = m_block.rows()[r];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        // The estimate column shows a tick box in place of text; its word is still given through
        // the accessible role.
        return column == Anggaran ? QVariant() : QVariant(m_block.cell(r, column));
    case Qt::AccessibleTextRole:
        return m_block.cell(r, column);
    case Qt::CheckStateRole:
        if (column == Anggaran)
            return m_block.cell(r, column).isEmpty() ? Qt::Unchecked : Qt::Checked;
        return {};
    case Qt::TextAlignmentRole:
        return int(Qt::AlignVCenter | (isNumber(column) ? Qt::AlignRight : Qt::AlignLeft));
    case Qt::ForegroundRole:
        if (column == Semakan && row.warning)
            return QColor(192, 0, 0);
        // A value typed over a reading of this cycle brings the row back to its normal colour
        // until it is stored or dropped.
        if (row.read && row.typed.isEmpty())
            return QColor(128, 128, 128); // read this cycle: greyed
        return {};
    default:
        return {};
    }
}

QVariant BlockModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal &&
        (role == Qt::DisplayRole || role == Qt::AccessibleTextRole))
        return headings().value(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags BlockModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const int r = blockRow(index.row());
    if (r < 0)
        return f;
    switch (index.column()) {
    case BacaanSemasa:
    case Digit:
        return f | Qt::ItemIsEditable;
    case Anggaran:
        return m_block.rows()[r].read ? f : f | Qt::ItemIsUserCheckable;
    default:
        return f;
    }
}

bool BlockModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    const int r = blockRow(index.row());
    if (r < 0)
        return false;
    // The typed text goes into the block at once, so the cell keeps showing it while the reading
    // waits to be taken, and after a refusal.
    if (index.column() == BacaanSemasa && role == Qt::EditRole) {
        m_block.setTyped(r, value.toString().trimmed());
        changed(r);
        Q_EMIT edited(r, BacaanSemasa, value.toString());
        return true;
    }
    // Digits are not put into the block first: the cell goes on showing the stored count until the
    // store has accepted the new one.
    if (index.column() == Digit && role == Qt::EditRole) {
        Q_EMIT edited(r, Digit, value.toString());
        return true;
    }
    // Unticking falls through to false, since an estimate is not undone from this cell.
    if (index.column() == Anggaran && role == Qt::CheckStateRole && value.toInt() == Qt::Checked) {
        Q_EMIT edited(r, Anggaran, {});
        return true;
    }
    return false;
}

// --- The window ---------------------------------------------------------------------------

BacaanBlok::BacaanBlok(const ui::Context& context, const QString& block, QWidget* parent)
    : QWidget(parent, ui::kFixedWindow), m_ctx(context), m_conn(context.databasePath),
      m_block(m_conn), m_first(block)
{
    setObjectName(u"BacaanBlok"_s);
    setWindowTitle(kTitle);
    setAttribute(Qt::WA_DeleteOnClose);

    Combo1 = new QComboBox;
    Combo1->setObjectName(u"Combo1"_s);
    Combo1->setAccessibleName(u"Gerai"_s);
    Combo1->setMinimumContentsLength(16);
    DTPicker1 = ui::dateBox(u"DTPicker1"_s, u"Tarikh Bacaan"_s);
    // Set before the signals are connected, so it does not run DTPicker1_Change.
    DTPicker1->setDate(m_block.date());
    Check1 = new QCheckBox(u"Belum dibaca sahaja"_s);
    Check1->setObjectName(u"Check1"_s);
    Check1->setAccessibleName(Check1->text());
    m_model = new BlockModel(m_block, this);
    DataGrid1 = new QTableView;
    DataGrid1->setObjectName(u"DataGrid1"_s);
    DataGrid1->setAccessibleName(u"Bacaan Meter"_s);
    DataGrid1->setModel(m_model);
    DataGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DataGrid1->setSelectionBehavior(QAbstractItemView::SelectItems);
    DataGrid1->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                               QAbstractItemView::EditKeyPressed);
    DataGrid1->verticalHeader()->hide();
    // The columns are sized to their texts once a block is shown, on a sample of its rows: sized
    // at every change, a block of thousands of rows would be measured at every Enter.
    DataGrid1->horizontalHeader()->setResizeContentsPrecision(50);
    DataGrid1->horizontalHeader()->setSectionResizeMode(Semakan, QHeaderView::Stretch);
    DataGrid1->setMinimumSize(980, 420);
    DataGrid1->installEventFilter(this);
    Label1 = label(u"Label1"_s, QString());
    Command1 = button(u"Command1"_s, u"Cetak Senarai Bacaan"_s);
    Command2 = button(u"Command2"_s, u"Import Bacaan..."_s);
    Command3 = button(u"Command3"_s, u"Tutup"_s);
    for (QPushButton* b : {Command1, Command2, Command3})
        b->setAccessibleName(b->text());

    auto* top = new QHBoxLayout;
    // The casts give both tuples one type, without which the braced list could not be deduced.
    for (auto [name, text, box] :
         {std::tuple{u"Label2"_s, u"Gerai"_s, static_cast<QWidget*>(Combo1)},
          std::tuple{u"Label3"_s, u"Tarikh Bacaan"_s, static_cast<QWidget*>(DTPicker1)}}) {
        QLabel* l = label(name, text);
        l->setBuddy(box);
        top->addWidget(l);
        top->addWidget(box);
    }
    top->addStretch();
    auto* foot = new QHBoxLayout;
    foot->addWidget(Command1);
    foot->addWidget(Command2);
    foot->addStretch();
    foot->addWidget(Command3);
    auto* all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addWidget(Check1);
    all->addWidget(DataGrid1, 1);
    all->addWidget(Label1);
    all->addLayout(foot);

    connect(Combo1, &QComboBox::activated, this, &BacaanBlok::Combo1_Click);
    connect(DTPicker1, &QDateEdit::dateChanged, this, &BacaanBlok::DTPicker1_Change);
    connect(Check1, &QCheckBox::toggled, this, &BacaanBlok::Check1_Click);
    connect(Command1, &QPushButton::clicked, this, &BacaanBlok::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &BacaanBlok::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &QWidget::close);
    // A cell's text is taken once its editor has closed: a question may then open safely.
    connect(m_model, &BlockModel::edited, this, [this](int row, int column, const QString& text) {
        // With the window as context, the pending call is dropped if the window is destroyed
        // first. Row, column and text are captured by value because the call outlives the signal's
        // arguments.
        QTimer::singleShot(0, this, [this, row, column, text] { take(row, column, text); });
    });
    // Enter on a reading not being typed: the one that found something again, else the next row.
    connect(DataGrid1, &QTableView::activated, this, [this](const QModelIndex& index) {
        if (index.column() != BacaanSemasa || m_taking)
            return;
        const int r = m_model->blockRow(index.row());
        if (r < 0)
            return;
        const QString typed = m_block.rows()[r].typed;
        // Taking the same text a second time is how a warning is passed: Block::enter sees the
        // value unchanged since it was questioned and goes on to store it.
        if (!typed.isEmpty())
            take(r, BacaanSemasa, typed);
        else
            focusReading(index.row() + 1);
    });
    auto* watch = new ui::ActivationWatcher(this);
    connect(watch, &ui::ActivationWatcher::activated, this, &BacaanBlok::reread);
}

BacaanBlok::~BacaanBlok() = default;

void BacaanBlok::tell(const QString& text, bool critical)
{
    m_ctx.dialogs->notice(this, kMesej, text,
                          critical ? ui::Icon::Critical : ui::Icon::Exclamation);
}

// Opens the connection, finds the runs of blocks, fills the list and reads one block, in that
// order, since each step needs the one before. A failure is shown here, so the caller needs no
// notice of its own.
bool BacaanBlok::load()
{
    QString error;
    if (!m_conn.open(&error)) {
        tell(error, true);
        return false;
    }
    const auto found = runs(m_conn, &error);
    if (!found) {
        tell(error, true);
        return false;
    }
    m_runs = *found;
    const QStringList names = blockNames(m_runs);
    {
        const QSignalBlocker b(Combo1);
        Combo1->addItems(names);
        int at = 0;
        // blockNames() keeps one spelling of each block, so ignoring case matches one entry at
        // most. Index 0 stays when the name asked for is absent.
        for (int i = 0; i < names.size(); ++i)
            if (names[i].toUpper() == m_first.trimmed().toUpper())
                at = i;
        Combo1->setCurrentIndex(names.isEmpty() ? -1 : at);
    }
    if (!m_block.load(Combo1->currentText(), m_runs, &error)) {
        tell(error, true);
        return false;
    }
    m_model->reset();
    sizeColumns();
    Label1->setText(m_block.countText());
    focusReading(0);
    m_justLoaded = true; // its first showing needs no second read
    return true;
}

void BacaanBlok::showBlock(const QString& block)
{
    QString error;
    if (const auto found = runs(m_conn, &error))
        m_runs = *found;
    if (!m_block.load(block, m_runs, &error))
        tell(error, true);
    m_model->reset();
    sizeColumns();
    Label1->setText(m_block.countText());
    focusReading(0);
}

void BacaanBlok::sizeColumns()
{
    for (int c = 0; c < kColumns; ++c)
        if (c != Semakan)
            DataGrid1->resizeColumnToContents(c);
}

void BacaanBlok::Combo1_Click()
{
    showBlock(Combo1->currentText());
}

// The date decides which accounts count as read, so the filter and the count are worked out again.
// Block::setDate also drops readings typed and not yet stored.
void BacaanBlok::DTPicker1_Change()
{
    m_block.setDate(DTPicker1->date());
    m_model->reset();
    Label1->setText(m_block.countText());
}

void BacaanBlok::Check1_Click()
{
    m_model->setUnreadOnly(Check1->isChecked());
    focusReading(0);
}

// Another window may have changed the accounts: the rows as stored now.
void BacaanBlok::reread()
{
    // std::exchange clears the flag whatever the outcome, so one reread after load() is skipped
    // and no more. While an entry is being taken, a reread would replace the rows that
    // Block::enter is working on through a reference.
    if (std::exchange(m_justLoaded, false) || m_taking || !m_conn.isOpen())
        return;
    const QModelIndex at = DataGrid1->currentIndex();
    const int r = m_model->blockRow(at.row());
    // The cursor is remembered by account key, as row numbers may differ after the reread. Key 0
    // stands for no current row.
    const qint64 key = r >= 0 ? m_block.rows()[r].account.key : 0;
    QString error;
    if (!m_block.reread(&error)) {
        tell(error, true);
        return;
    }
    m_model->reset();
    Label1->setText(m_block.countText());
    for (int i = 0; i < m_block.rows().size(); ++i)
        if (m_block.rows()[i].account.key == key) {
            const int row = m_model->gridRow(i);
            if (row >= 0)
                DataGrid1->setCurrentIndex(m_model->index(row, at.column()));
        }
}

void BacaanBlok::focusReading(int gridRow)
{
    // Clamps to the rows there are: one past the last of 10 gives row 9, and an empty grid gives
    // -1, which the next check turns away.
    if (gridRow < 0 || gridRow >= m_model->rowCount())
        gridRow = std::min(std::max(gridRow, 0), m_model->rowCount() - 1);
    if (gridRow < 0)
        return;
    const QModelIndex i = m_model->index(gridRow, BacaanSemasa);
    DataGrid1->setCurrentIndex(i);
    DataGrid1->scrollTo(i);
    DataGrid1->setFocus(Qt::OtherFocusReason);
}

void BacaanBlok::take(int blockRow, int column, const QString& text)
{
    if (m_taking || blockRow >= m_block.rows().size())
        return;
    m_taking = true;
    Block::Result result = Block::Result::Nothing;
    if (column == BacaanSemasa)
        result = m_block.enter(
            blockRow, text,
            [this](const QString& title, const QString& question) {
                return m_ctx.dialogs->question(this, title, question, {ui::Icon::Question, false});
            },
            [this](const QString& title, const QString& text, const QStringList& buttons) {
                return m_ctx.dialogs->choice(this, title, text, buttons);
            });
    else if (column == Anggaran)
        result = m_block.estimate(blockRow);
    else if (column == Digit)
        result = m_block.digits(blockRow, text);
    m_taking = false;
    after(blockRow, result, column == BacaanSemasa);
    // A new meter: its change first, then the rows as stored after it.
    if (result == Block::Result::ChangeMeter) {
        auto* w = showTukarMeter(m_ctx, m_block.accounts(), m_block.rows()[blockRow].account, this);
        connect(w, &TukarMeter::stored, this, [this] {
            m_justLoaded = false;
            reread();
        });
    }
}

void BacaanBlok::after(int blockRow, Block::Result result, bool moveOn)
{
    m_model->changed(blockRow);
    Label1->setText(m_block.countText());
    if (result == Block::Result::Failed)
        ui::tellStoreFailure(*m_ctx.dialogs, this, m_block.lastError());
    const int row = m_model->gridRow(blockRow);
    // A reading stored, or nothing typed, goes to the next row. The other results stay on the
    // reading, so it can be corrected, or confirmed with a second Enter.
    if (moveOn && (result == Block::Result::Stored || result == Block::Result::Nothing))
        focusReading(row + 1);
    else if (moveOn)
        focusReading(row);
}

bool BacaanBlok::eventFilter(QObject* watched, QEvent* event)
{
    // Escape on a reading typed and not stored puts back what the cell held.
    if (watched == DataGrid1 && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        const QModelIndex at = DataGrid1->currentIndex();
        const int r = m_model->blockRow(at.row());
        // With nothing typed, the key goes on to the grid; otherwise returning true ends it here.
        if (at.column() == BacaanSemasa && r >= 0 && !m_block.rows()[r].typed.isEmpty()) {
            m_block.clearTyped(r);
            m_model->changed(r);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void BacaanBlok::Command1_Click()
{
    if (m_block.rows().isEmpty()) {
        tell(u"Tiada akaun dalam gerai ini untuk dicetak."_s);
        return;
    }
    // The sheet is made from the block and not the model, so the filter on unread rows has no
    // effect on what is printed.
    const Sheet sheet = sheetOf(m_block);
    ui::print(m_ctx, this, u"senarai_bacaan"_s,
              [&](printing::Surface& surface) { printSheet(surface, sheet); });
}

// A file goes through size check, reading, parsing and planning, and a failure at one of them ends
// the import with a notice. The plan is made for the block and date on screen, then handed to the
// import window.
void BacaanBlok::Command2_Click()
{
    const QString file = m_ctx.dialogs->openFile(this, u"Import Bacaan"_s,
                                                 u"Fail CSV (*.csv *.txt);;Semua fail (*)"_s);
    if (file.isEmpty())
        return;
    QFile f(file);
    // Checked before opening, because readAll() below takes the whole file into memory.
    if (QFileInfo(file).size() > csv::kMaxBytes) {
        tell(u"Fail %1 tidak diimport: ia terlalu besar untuk fail bacaan."_s.arg(file));
        return;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        tell(u"Fail %1 tidak dapat dibaca: %2"_s.arg(file, f.errorString()));
        return;
    }
    QString why;
    const auto parsed = csv::parse(f.readAll(), &why);
    if (!parsed) {
        tell(u"Fail %1 tidak diimport; tiada yang berubah.\n%2"_s.arg(QFileInfo(file).fileName(),
                                                                      why));
        return;
    }
    const auto planned = plan(m_conn, *parsed, m_block.block(), m_block.date(), &why);
    if (!planned) {
        tell(why, true);
        return;
    }
    if (m_import)
        m_import->close();
    m_import =
        new ImportBacaan(m_ctx, m_block.accounts(), QFileInfo(file).fileName(), *planned, this);
    connect(m_import, &ImportBacaan::stored, this, [this] {
        // Clears the flag so that this reread is carried out even if none has run since load().
        m_justLoaded = false;
        reread();
    });
    m_import->show();
}

// closed() is sent after the base class has accepted the event, so a window that stays open does
// not announce its closing.
void BacaanBlok::closeEvent(QCloseEvent* event)
{
    if (m_import)
        m_import->close();
    QWidget::closeEvent(event);
    if (event->isAccepted())
        Q_EMIT closed();
}

BacaanBlok* showBacaanBlok(const ui::Context& context, const QString& block, QWidget* parent)
{
    auto* w = new BacaanBlok(context, block, parent);
    // A window that was never shown is not closed by the user, so it is deleted here. Once shown,
    // it deletes itself on closing, and the caller's pointer is then no longer valid.
    if (!w->load()) {
        delete w;
        return nullptr;
    }
    w->show();
    return w;
}

} // namespace kelumbar::readings
