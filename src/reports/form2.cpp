#include "form2.h"

#include "batch.h"
#include "blocks.h"
#include "checks/semakan.h"
#include "report.h"
#include "report_export.h"
#include "selection.h"
#include "selection_model.h"
#include "store/engine/dialect.h"
#include "store/schema/schema.h"
#include "store/schema/versions.h"
#include "totals.h"
#include "ui/activation.h"
#include "ui/controls.h"
#include "ui/print.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace kelumbar::reports {

namespace {

// Screen positions are given in twips; the screen has 15 twips to a pixel.
constexpr int px(int twips)
{
    return twips / 15;
}

template <typename W> W* place(W* w, const QString& name, int left, int top, int width, int height)
{
    w->setObjectName(name);
    w->setGeometry(px(left), px(top), px(width), px(height));
    return w;
}

QPushButton* button(QWidget* parent, const QString& name, const QString& caption, int left, int top,
                    int width)
{
    auto* b = place(new QPushButton(caption, parent), name, left, top, width, 375);
    b->setAutoDefault(false);
    return b;
}

QGroupBox* frame(QWidget* parent, const QString& name, const QString& caption,
                 const QString& colour, int left, int top, int width, int height)
{
    auto* f = place(new QGroupBox(caption, parent), name, left, top, width, height);
    f->setStyleSheet(u"QGroupBox#%1 { color: %2; }"_s.arg(name, colour));
    return f;
}

QFrame* line(QWidget* parent, const QString& name, int left, int top, int width, int height)
{
    auto* l = new QFrame(parent);
    l->setObjectName(name);
    l->setGeometry(px(left), px(top), std::max(1, px(width)), std::max(1, px(height)));
    l->setStyleSheet(u"QFrame { background: black; }"_s);
    return l;
}

// The column of the totals of the whole selection, right of the block's, in twips.
constexpr int kWholeWidth = 3000;
const QString kKeseluruhan = u"Keseluruhan : RM"_s;

// What each total is of, as the labels name them.
QStringList totalFieldNames()
{
    return {u"Semasa"_s, u"Tunggak"_s, u"Lain-lain"_s, u"Perlu Bayar"_s, u"Bayaran"_s};
}

// The busy pointer from its making to restore() or its end, whichever comes first.
class BusyPointer
{
public:
    BusyPointer() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyPointer() { restore(); }
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;
    void restore()
    {
        if (m_on)
            QApplication::restoreOverrideCursor();
        m_on = false;
    }

private:
    bool m_on = true;
};

} // namespace

Form2::Form2(const ui::Context& context, QWidget* parent)
    : QWidget(parent, ui::kFixedWindow), m_ctx(context),
      Data3(context.databasePath, store::harga()), m_store(context.databasePath),
      Adodc1(context.databasePath)
{
    setObjectName(u"Form2"_s);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(u"Majlis Daerah Tembulor"_s);
    move(px(45), px(330));
    // Wider than the window was by the totals of the whole selection beside the block's.
    setFixedSize(px(11910 + kWholeWidth), px(6945));

    Label1 = place(new QLabel(u"Tajuk :"_s, this), u"Label1"_s, 1920, 120, 720, 285);
    QFont bold(u"Arial"_s, 9);
    bold.setBold(true);
    Label1->setFont(bold);
    Text1 = place(new QLineEdit(this), u"Text1"_s, 2640, 120, 6135, 285);
    Text1->setAccessibleName(u"Tajuk"_s);

    DataGrid1 = place(new QTableView(this), u"DataGrid1"_s, 0, 480, 11895, 5055);
    DataGrid1->setAccessibleName(u"Senarai Laporan"_s);
    DataGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DataGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DataGrid1->setWordWrap(false); // names and blocks on one line
    // All eight columns fit the window; the names take what the others leave.
    DataGrid1->horizontalHeader()->setDefaultSectionSize(78);

    // The controls below the grid are as wide as their captions need in the screen's font,
    // the totals as wide as a total of seven figures needs; each frame follows its controls.
    Frame1 =
        frame(this, u"Frame1"_s, u"Paparan Laporan"_s, u"rgb(0,0,128)"_s, 120, 5640, 4800, 1215);
    Combo1 = place(new QComboBox(Frame1), u"Combo1"_s, 120, 240, 2295, 315);
    Combo1->setAccessibleName(u"Paparan Laporan"_s);
    Combo1->setEditable(true);
    Combo1->setInsertPolicy(QComboBox::NoInsert);
    Combo1->setCompleter(nullptr); // block names are matched exactly, as typed
    Check1 = place(new QCheckBox(u"Tambah Gerai Ke Laporan"_s, Frame1), u"Check1"_s, 120, 600, 2790,
                   300);
    Check1->setAccessibleName(u"Tambah Gerai Ke Laporan"_s);
    Command1 = place(new QPushButton(u"Lihat"_s, Frame1), u"Command1"_s, 3000, 720, 780, 375);
    Command3 = place(new QPushButton(u"Bersih"_s, Frame1), u"Command3"_s, 3870, 720, 810, 375);
    Command7 = place(new QPushButton(u"Semak"_s, Frame1), u"Command7"_s, 3000, 240, 1680, 375);

    Frame2 = frame(this, u"Frame2"_s, u"Jumlah RM Untuk Gerai"_s, u"rgb(255,0,0)"_s, 5040, 5640,
                   3780, 765);
    Combo2 = place(new QComboBox(Frame2), u"Combo2"_s, 120, 240, 3540, 315);
    Combo2->setAccessibleName(u"Jumlah RM Untuk Gerai"_s);

    QLabel** labels[] = {&Label2, &Label3, &Label4, &Label5, &Label6};
    const QStringList captions = designCaptions();
    for (int i = 0; i < 5; ++i)
        *labels[i] = place(new QLabel(captions[i], this), u"Label%1"_s.arg(i + 2), 9030,
                           5640 + 240 * i, 2760, 240);

    Line1 = line(this, u"Line1"_s, 8940, 5640, 2880, 0);
    Line2 = line(this, u"Line2"_s, 8940, 6840, 2880, 0);
    Line3 = line(this, u"Line3"_s, 8940, 5640, 0, 1200);
    Line4 = line(this, u"Line4"_s, 11820, 5640, 0, 1215);

    // The totals of the whole selection, each beside the block's total of the same field.
    QLabel** whole[] = {&Label7, &Label8, &Label9, &Label10, &Label11};
    const QStringList fields = totalFieldNames();
    for (int i = 0; i < 5; ++i) {
        *whole[i] = place(new QLabel(kKeseluruhan, this), u"Label%1"_s.arg(i + 7), 11910,
                          5640 + 240 * i, 2880, 240);
        (*whole[i])->setAccessibleName(u"Jumlah Keseluruhan %1"_s.arg(fields[i]));
        (*whole[i])->setToolTip(u"Jumlah Keseluruhan: semua akaun dalam senarai laporan"_s);
    }
    Line5 = line(this, u"Line5"_s, 11820, 5640, kWholeWidth - 30, 0);
    Line6 = line(this, u"Line6"_s, 11820, 6840, kWholeWidth - 30, 0);
    Line7 = line(this, u"Line7"_s, 11820 + kWholeWidth - 30, 5640, 0, 1215);

    Command2 = button(this, u"Command2"_s, u"Cetak Laporan"_s, 5040, 6480, 1470);
    Command5 = button(this, u"Command5"_s, u"Cetak Bil"_s, 6600, 6480, 1080);
    Command4 = button(this, u"Command4"_s, u"Keluar"_s, 7770, 6480, 1050);
    Command6 = button(this, u"Command6"_s, u"Eksport"_s, 9000, 60, 1200);
    Command1->setAutoDefault(false);
    Command3->setAutoDefault(false);
    Command6->setAutoDefault(false);
    Command7->setAutoDefault(false);

    connect(Command1, &QPushButton::clicked, this, &Form2::Command1_Click);
    connect(Command3, &QPushButton::clicked, this, &Form2::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &Form2::Command4_Click);
    connect(Command2, &QPushButton::clicked, this, &Form2::Command2_Click);
    connect(Command5, &QPushButton::clicked, this, &Form2::Command5_Click);
    connect(Command6, &QPushButton::clicked, this, &Form2::Command6_Click);
    connect(Command7, &QPushButton::clicked, this, &Form2::Command7_Click);
    connect(Combo2, &QComboBox::activated, this, &Form2::Combo2_Click);
    auto* watcher = new ui::ActivationWatcher(this);
    connect(watcher, &ui::ActivationWatcher::activated, this, &Form2::buildLists);
}

Form2::~Form2()
{
    // The grid's model goes before the connection it reads from.
    DataGrid1->setModel(nullptr);
    m_grid.reset();
}

bool Form2::load()
{
    QString error;
    if (!Data3.open(&error) || !m_store.open(&error) || !Adodc1.open(&error)) {
        m_ctx.dialogs->notice(this, u"Mesej"_s, error, ui::Icon::Critical);
        return false;
    }
    m_tanda = std::make_unique<ui::BoundLineEdit>(Text1, Data3, u"tanda"_s);
    m_grid = std::make_unique<SelectionModel>(Adodc1);
    DataGrid1->setModel(m_grid.get());
    DataGrid1->horizontalHeader()->setSectionResizeMode(SelectionModel::Nama, QHeaderView::Stretch);
    DataGrid1->horizontalHeader()->resizeSection(SelectionModel::No, 60);
    DataGrid1->horizontalHeader()->resizeSection(SelectionModel::Gerai, 130);
    readGrid();
    buildLists();
    return true;
}

void Form2::readGrid()
{
    QString error;
    if (!m_grid->load(&error))
        m_ctx.dialogs->notice(this, u"Mesej"_s, error, ui::Icon::Critical);
}

qint64 Form2::dataVersion()
{
    return store::dataVersion(m_store.database());
}

void Form2::buildLists()
{
    const qint64 version = dataVersion();
    if (version < 0 || version != m_allBlocksVersion) {
        const auto runs = readBlockList(m_store.database(), store::bilAir().name, std::nullopt);
        if (!runs)
            return; // the database cannot be read just now: the lists stay as they are
        // The same list as read with "Semua" first: an entry comes only where the block changes.
        BlockList all(kSemua);
        for (const QString& gerai : *runs)
            all.add(gerai);
        m_allRuns = *runs;
        m_allBlocks = all.entries();
        m_allBlocksVersion = version;
    }
    // Read again only when the selection may have changed since it was last read.
    if (!m_chosenKnown || version < 0 || version != m_chosenVersion) {
        const auto chosen =
            readBlockList(m_store.database(), store::bilAirAktif().name, std::nullopt);
        if (!chosen)
            return;
        m_chosen = *chosen;
        m_chosenVersion = version;
        m_chosenKnown = version >= 0;
    }
    const QString typed = Combo1->currentText();
    const int picked = Combo2->currentIndex();

    Combo1->clear();
    Combo1->addItems(m_allBlocks);
    Combo1->setCurrentIndex(-1);
    Combo1->setEditText(typed);

    Combo2->clear();
    Combo2->addItems(m_chosen);
    Combo2->setCurrentIndex(picked < Combo2->count() ? picked : -1);
}

bool Form2::storeTitle()
{
    if (!Data3.isOpen() || Data3.storeChanges())
        return true;
    ui::tellStoreFailure(*m_ctx.dialogs, this, Data3.lastError());
    return false;
}

void Form2::reload(bool keepChoice)
{
    // The window as it opens: an unstored title stays in the box for another try. After "Lihat"
    // the block typed or chosen and the tick stay, for the next block to be added.
    if (storeTitle())
        Data3.MoveFirst();
    readGrid();
    if (!keepChoice)
        Combo1->clearEditText();
    Combo2->setCurrentIndex(-1);
    buildLists();
    if (!keepChoice)
        Check1->setChecked(false);
    const QStringList captions = designCaptions();
    QLabel* labels[] = {Label2, Label3, Label4, Label5, Label6};
    QLabel* whole[] = {Label7, Label8, Label9, Label10, Label11};
    for (int i = 0; i < 5; ++i) {
        labels[i]->setText(captions[i]);
        whole[i]->setText(kKeseluruhan);
    }
    m_wholeKnown = false;
}

std::optional<BillSettings> Form2::printSettings()
{
    QString error;
    auto settings = storedSettings(m_store.database(), &error);
    if (!settings)
        m_ctx.dialogs->notice(this, u"Mesej"_s, error, ui::Icon::Critical);
    return settings;
}

// "Lihat": the accounts of the chosen block, or of all blocks, into the selection.
void Form2::Command1_Click()
{
    QString error;
    const QString block = Combo1->currentText();
    const bool tambah = Check1->isChecked();
    // The tick stays after "Lihat": a block already in the selection is added again only when
    // the clerk says so.
    if (tambah) {
        const auto held = holdsBlock(m_store.database(), block, &error);
        if (!held) {
            ui::tellStoreFailure(*m_ctx.dialogs, this, error);
            return;
        }
        if (*held &&
            !m_ctx.dialogs->question(
                this, u"Lihat"_s,
                u"Gerai %1 sudah ada dalam senarai laporan. Tambah akaunnya sekali lagi?"_s.arg(
                    block.trimmed()),
                {ui::Icon::Question, /*defaultNo=*/true}))
            return;
    }
    m_chosenKnown = false;
    switch (salin(m_store, block, tambah, &error)) {
    case Salin::Failed:
        ui::tellStoreFailure(*m_ctx.dialogs, this, error);
        return;
    case Salin::NoAccount: // the selection and the window stay as they are
        m_ctx.dialogs->notice(this, u"Mesej"_s, u"Tiada akaun bagi gerai ini."_s,
                              ui::Icon::Exclamation);
        return;
    case Salin::Copied:
        break;
    }
    // Every account copied in order while nobody else wrote: the selection's blocks are the
    // runs of bil_air as last read, which spares reading the whole selection again.
    if (block == kSemua && !tambah && m_allBlocksVersion >= 0 &&
        dataVersion() == m_allBlocksVersion) {
        m_chosen = m_allRuns;
        m_chosenVersion = m_allBlocksVersion;
        m_chosenKnown = true;
    }
    reload(/*keepChoice=*/true);
}

// "Bersih": the selection emptied.
void Form2::Command3_Click()
{
    QString error;
    m_chosenKnown = false;
    if (!emptySelection(m_store, &error)) {
        ui::tellStoreFailure(*m_ctx.dialogs, this, error);
        return;
    }
    reload();
}

// "Keluar": the selection emptied, then the window closed. The close box keeps it.
void Form2::Command4_Click()
{
    QString error;
    m_chosenKnown = false;
    if (!emptySelection(m_store, &error)) {
        ui::tellStoreFailure(*m_ctx.dialogs, this, error);
        return;
    }
    close();
}

void Form2::Combo2_Click(int index)
{
    QString error;
    const QString block = Combo2->itemText(index);
    // The totals of the whole selection are read with the block's, and again only once the
    // selection may have changed.
    const qint64 version = dataVersion();
    std::optional<BlockTotals> totals;
    if (m_wholeKnown && version >= 0 && version == m_wholeVersion) {
        totals = blockTotals(m_store.database(), block, &error);
    } else if (const auto both = blockAndWholeTotals(m_store.database(), block, &error)) {
        totals = both->block;
        m_whole = both->whole;
        m_wholeVersion = version;
        m_wholeKnown = version >= 0;
    }
    if (!totals) {
        m_ctx.dialogs->notice(this, u"Mesej"_s, error, ui::Icon::Critical);
        return;
    }
    const QStringList captions = totalCaptions(*totals);
    QLabel* labels[] = {Label2, Label3, Label4, Label5, Label6};
    QLabel* whole[] = {Label7, Label8, Label9, Label10, Label11};
    for (int i = 0; i < 5; ++i) {
        labels[i]->setText(captions[i]);
        whole[i]->setText(kKeseluruhan + u' ' + m_whole.shown(size_t(i)));
    }
}

// "Cetak Laporan": the summary report of the selection.
void Form2::Command2_Click()
{
    if (!m_ctx.dialogs->question(this, u"Cetak Laporan"_s, u"Anda pasti?"_s))
        return;
    const QString title = Text1->text();
    const auto settings = printSettings();
    if (!settings)
        return;
    bool any = false;
    QString failure;
    ui::print(m_ctx, this, u"laporan"_s, [&](printing::Surface& surface) {
        beginReport(surface, settings->orientation);
        // One read of the whole selection in its order: a move per account re-reads the row.
        QSqlQuery rows(m_store.database());
        rows.setForwardOnly(!store::dialect::onServer(m_store.database()));
        failure.clear();
        const QString fields = u"\"%1\""_s.arg(reportFields().join(u"\", \""_s));
        if (rows.exec(u"SELECT %1 FROM \"%2\" ORDER BY \"%3\""_s.arg(
                fields, store::bilAirAktif().name, store::kKey)))
            any = printReport(surface, title, rows);
        else
            failure = store::storeFailure(rows.lastError());
        rows.finish();
    });
    if (!failure.isEmpty())
        m_ctx.dialogs->notice(this, u"Mesej"_s, failure, ui::Icon::Critical);
    else if (!any)
        m_ctx.dialogs->notice(this, u"Mesej"_s, u"Tiada maklumat dicetak"_s, ui::Icon::Exclamation);
}

// "Cetak Bil": the checks of the selection first; what they name is seen before the printing.
void Form2::Command5_Click()
{
    checks::beforePrint(
        *m_ctx.dialogs, this, m_store.database(), [this] { cetakBil(); },
        [this] {
            // The same blocks copied again, then the checks and the question again.
            QString error;
            m_chosenKnown = false;
            if (salinSemula(m_store, &error) == Salin::Failed) {
                ui::tellStoreFailure(*m_ctx.dialogs, this, error);
                return;
            }
            reload(/*keepChoice=*/true);
            Command5_Click();
        },
        m_ctx.showAccount);
}

// "Semak": the same checks, without printing.
void Form2::Command7_Click()
{
    checks::semak(*m_ctx.dialogs, this, m_store.database(), m_ctx.showAccount);
}

// One bill per account of the selection, in one document.
void Form2::cetakBil()
{
    if (!m_ctx.dialogs->question(this, u"Cetak Bil"_s, u"Anda pasti?"_s))
        return;
    const auto settings = printSettings();
    if (!settings)
        return;
    qint64 count = 0;
    QString failure;
    const auto draw = [&](printing::Surface& surface) {
        count = 0;
        failure.clear();
        BusyPointer busy;
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); // shows the pointer
        store::Connection conn(m_ctx.databasePath);
        if (!conn.open(&failure))
            return;
        QSqlQuery rows(conn.database());
        rows.setForwardOnly(!store::dialect::onServer(conn.database()));
        if (!rows.exec(u"SELECT * FROM \"%1\" ORDER BY \"%2\""_s.arg(store::bilAirAktif().name,
                                                                     store::kKey))) {
            failure = store::storeFailure(rows.lastError());
            return;
        }
        count = printBills(
            surface, rows, [&settings] { return *settings; }, bank::storedBlock(conn.database()));
        rows.finish();
    };
    // The count is told only once the document has gone out, before how it went.
    const auto told = [&] {
        if (failure.isEmpty() && count > 0)
            m_ctx.dialogs->notice(this, u"Mesej"_s, u"%1 bil dicetak"_s.arg(count),
                                  ui::Icon::Information);
    };
    ui::print(m_ctx, this, u"bil"_s, draw, told);
    if (!failure.isEmpty())
        m_ctx.dialogs->notice(this, u"Mesej"_s, failure, ui::Icon::Critical);
    else if (count == 0)
        m_ctx.dialogs->notice(this, u"Mesej"_s, u"Tiada Bil Dicetak"_s, ui::Icon::Exclamation);
}

// "Eksport": the selection as the grid shows it and the totals of its blocks, into a workbook
// or two CSV files, as the suffix chosen says.
void Form2::Command6_Click()
{
    const QString file = m_ctx.dialogs->saveFile(this, u"Eksport Laporan"_s,
                                                 u"Buku Kerja Excel (*.xlsx);;Fail CSV (*.csv)"_s,
                                                 u"laporan.xlsx"_s);
    if (file.isEmpty())
        return;
    // The chooser asked about the file named; a file beside it that the export also writes is
    // named before anything is written.
    const QStringList files = exportFiles(file);
    for (qsizetype i = 1; i < files.size(); ++i)
        if (QFileInfo::exists(files[i]) &&
            !m_ctx.dialogs->question(this, u"Eksport Laporan"_s,
                                     u"Fail \"%1\" sudah wujud. Gantikan fail itu?"_s.arg(
                                         QDir::toNativeSeparators(files[i])),
                                     {ui::Icon::Question, /*defaultNo=*/true}))
            return;
    QStringList written;
    QString error;
    if (!exportReport(m_store.database(), Text1->text(), file, &written, &error)) {
        m_ctx.dialogs->notice(this, u"Mesej"_s, error, ui::Icon::Critical);
        return;
    }
    m_ctx.dialogs->notice(this, u"Mesej"_s,
                          u"Laporan telah dieksport:\r\n%1"_s.arg(written.join(u"\r\n"_s)),
                          ui::Icon::Information);
}

void Form2::closeEvent(QCloseEvent* event)
{
    if (!storeTitle()) {
        event->ignore();
        return;
    }
    event->accept();
}

} // namespace kelumbar::reports
