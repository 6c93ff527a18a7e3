#include "import_window.h"

#include "store/operations/accounts.h"
#include "store/operations/settings.h"
#include "ui/controls.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using kelumbar::exporting::Cell;
using kelumbar::ui::button;
using kelumbar::ui::label;

namespace kelumbar::bank {

namespace {

// A file of more than this is no daily file of a bank.
constexpr qint64 kLargestFile = 64 * 1024 * 1024;
// How many rows of the file are shown as they are, enough to recognise headings and columns.
constexpr int kRawRows = 12;

// The view does not take ownership of the model, so the model has to be kept by the caller. Cells
// are read-only, and rows are selected whole.
QTableView* grid(const QString& name, const QString& accessible, QAbstractItemModel* model)
{
    auto* g = new QTableView;
    g->setObjectName(name);
    g->setAccessibleName(accessible);
    g->setModel(model);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->verticalHeader()->hide();
    g->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    return g;
}

// Columns are numbered from 1. A minimum of 0 is for settings that may be absent: no time column,
// or no rows to skip.
QSpinBox* spin(const QString& name, const QString& accessible, int minimum)
{
    auto* s = new QSpinBox;
    s->setObjectName(name);
    s->setAccessibleName(accessible);
    s->setRange(minimum, 999);
    return s;
}

// Shows the wait cursor for as long as the object lives. Qt keeps override cursors on a stack, so
// each set needs exactly one restore; the destructor sees to that on every way out, and copying is
// barred because a copy would restore a second time.
class Busy
{
public:
    Busy() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~Busy() { QApplication::restoreOverrideCursor(); }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;
};

// Names only the first and last receipt, so the list has to be in the order of recording. A single
// receipt is given by its number alone, and an empty list gives an empty text.
QString receiptsText(const QList<store::resit::Receipt>& r)
{
    if (r.isEmpty())
        return {};
    return r.size() == 1 ? u"resit %1"_s.arg(r.first().number())
                         : u"resit %1 hingga %2"_s.arg(r.first().number(), r.last().number());
}

} // namespace

// Only builds and connects the controls; load must succeed before the window is of use, since the
// database is opened and the file read there.
ImportBank::ImportBank(const ui::Context& context, QWidget* parent)
    : QWidget(parent, ui::kFixedWindow), m_ctx(context), m_conn(context.databasePath)
{
    setObjectName(u"ImportBank"_s);
    setWindowTitle(u"Import Bayaran Bank"_s);
    setAttribute(Qt::WA_DeleteOnClose);

    Label1 = label(u"Label1"_s, QString());
    Combo1 = new QComboBox;
    Combo1->setObjectName(u"Combo1"_s);
    Combo1->setAccessibleName(u"Profil"_s);
    Combo1->setEditable(true);
    // Text typed here is the name of a profile to be, so Enter must not add it to the list.
    // storeProfile adds it once it is really stored.
    Combo1->setInsertPolicy(QComboBox::NoInsert);
    Combo1->setMinimumContentsLength(20);
    Spin1 = spin(u"Spin1"_s, u"Lajur ID Transaksi"_s, 1);
    Spin2 = spin(u"Spin2"_s, u"Lajur Tarikh"_s, 1);
    Spin3 = spin(u"Spin3"_s, u"Lajur Masa"_s, 0);
    // Shown in place of the lowest value, so a time column of 0 reads "tiada".
    Spin3->setSpecialValueText(u"tiada"_s);
    Spin4 = spin(u"Spin4"_s, u"Lajur Amaun"_s, 1);
    Spin5 = spin(u"Spin5"_s, u"Lajur Ref-1"_s, 1);
    Spin6 = spin(u"Spin6"_s, u"Langkau Baris Atas"_s, 0);
    Spin7 = spin(u"Spin7"_s, u"Langkau Baris Bawah"_s, 0);
    Combo2 = new QComboBox;
    Combo2->setObjectName(u"Combo2"_s);
    Combo2->setAccessibleName(u"Format Tarikh"_s);
    Combo2->setEditable(true);
    Combo2->addItems(dateFormats());
    Check1 = new QCheckBox(u"Baris Treler"_s);
    Check1->setObjectName(u"Check1"_s);
    Check1->setAccessibleName(Check1->text());
    Spin8 = spin(u"Spin8"_s, u"Lajur Bilangan Treler"_s, 1);
    Spin9 = spin(u"Spin9"_s, u"Lajur Jumlah Treler"_s, 1);
    DataGrid1 = grid(u"DataGrid1"_s, u"Baris Fail"_s, &m_raw);
    DataGrid1->setMinimumSize(640, 120);
    DataGrid2 = grid(u"DataGrid2"_s, u"Pratonton"_s, &m_rows);
    DataGrid2->setMinimumSize(800, 260);
    Label2 = label(u"Label2"_s, QString());
    Label2->setWordWrap(true);
    Command1 = button(u"Command1"_s, u"Rekod"_s);
    Command2 = button(u"Command2"_s, u"Eksport Pengecualian..."_s);
    Command3 = button(u"Command3"_s, u"Simpan Profil"_s);
    Command4 = button(u"Command4"_s, u"Tutup"_s);
    for (QPushButton* b : {Command1, Command2, Command3, Command4})
        b->setAccessibleName(b->text());

    auto* profile = new QGroupBox(u"Profil"_s);
    profile->setObjectName(u"Frame1"_s);
    auto* columns = new QFormLayout;
    columns->addRow(u"Profil :"_s, Combo1);
    columns->addRow(u"Lajur ID Transaksi :"_s, Spin1);
    columns->addRow(u"Lajur Tarikh :"_s, Spin2);
    columns->addRow(u"Lajur Masa :"_s, Spin3);
    columns->addRow(u"Lajur Amaun :"_s, Spin4);
    columns->addRow(u"Lajur Ref-1 :"_s, Spin5);
    auto* rows = new QFormLayout;
    rows->addRow(u"Format Tarikh :"_s, Combo2);
    rows->addRow(u"Langkau Baris Atas :"_s, Spin6);
    rows->addRow(u"Langkau Baris Bawah :"_s, Spin7);
    rows->addRow(Check1);
    rows->addRow(u"Lajur Bilangan Treler :"_s, Spin8);
    rows->addRow(u"Lajur Jumlah Treler :"_s, Spin9);
    auto* g = new QHBoxLayout(profile);
    g->addLayout(columns);
    g->addLayout(rows);
    g->addWidget(Command3, 0, Qt::AlignBottom);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    buttons->addStretch();
    buttons->addWidget(Command4);
    auto* top = new QVBoxLayout(this);
    top->addWidget(Label1);
    top->addWidget(profile);
    top->addWidget(DataGrid1);
    top->addWidget(DataGrid2, 1);
    top->addWidget(Label2);
    top->addLayout(buttons);

    // Connected after the ranges and first entries are set, so building the window does not
    // trigger a reread before load has opened the database.
    for (QSpinBox* s : {Spin1, Spin2, Spin3, Spin4, Spin5, Spin6, Spin7, Spin8, Spin9})
        connect(s, &QSpinBox::valueChanged, this, [this] {
            if (!m_showing)
                reread();
        });
    connect(Combo2, &QComboBox::currentTextChanged, this, [this] {
        if (!m_showing)
            reread();
    });
    connect(Check1, &QCheckBox::toggled, this, [this] {
        if (!m_showing)
            reread();
    });
    // A profile chosen by its name shows its mapping.
    connect(Combo1, &QComboBox::activated, this, [this](int i) {
        // activated comes only from a choice by the user, not from setEditText or addItems.
        // showProfile holds back the rereads of the single controls, so the one below does for all
        // of them.
        if (const auto p = storedProfile(m_conn.database(), Combo1->itemText(i)))
            showProfile(*p);
        reread();
    });
    connect(Command1, &QPushButton::clicked, this, &ImportBank::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &ImportBank::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &ImportBank::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &QWidget::close);
}

ImportBank::~ImportBank() = default;

// Each failure is told to the user here and returns false, so the caller has only to discard the
// window.
bool ImportBank::load(const QString& file)
{
    QString error;
    if (!m_conn.open(&error)) {
        m_ctx.dialogs->notice(this, u"Mesej"_s, error, ui::Icon::Critical);
        return false;
    }
    // Made only once the connection is open; Command1_Click records through it.
    m_accounts = std::make_unique<store::Accounts>(m_conn);
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        m_ctx.dialogs->notice(this, u"Mesej"_s,
                              u"Fail %1 tidak dapat dibaca: %2"_s.arg(file, f.errorString()),
                              ui::Icon::Critical);
        return false;
    }
    // Checked before readAll, so that an oversized file is never brought into memory.
    if (f.size() > kLargestFile) {
        m_ctx.dialogs->notice(this, u"Mesej"_s,
                              u"Fail %1 terlalu besar untuk fail bayaran bank."_s.arg(file),
                              ui::Icon::Critical);
        return false;
    }
    m_file = file;
    m_parsed = csv::read(f.readAll());
    Label1->setText(u"Fail : %1"_s.arg(QFileInfo(file).fileName()));
    const QStringList names = profileNames(m_conn.database());
    Combo1->addItems(names);
    // The profile used last is shown if it is still among the stored names, else the first name in
    // the list. When no stored profile is found, the controls take the defaults of Profile.
    const QString last = lastProfile(m_conn.database());
    if (const auto p =
            storedProfile(m_conn.database(), names.contains(last) ? last : names.value(0)))
        showProfile(*p);
    else
        showProfile(Profile{});
    showRaw();
    // Needed here because showProfile suppresses the change signals; without it the window would
    // open with no preview.
    reread();
    return true;
}

// Takes the mapping from the controls as they stand, stored or not, so a preview can be tried
// before a profile is saved. The trailer columns are carried along even when the trailer box is
// not ticked.
Profile ImportBank::typedProfile() const
{
    Profile p;
    p.nama = Combo1->currentText().trimmed();
    p.idColumn = Spin1->value();
    p.dateColumn = Spin2->value();
    p.timeColumn = Spin3->value();
    p.amountColumn = Spin4->value();
    p.refColumn = Spin5->value();
    p.skipTop = Spin6->value();
    p.skipBottom = Spin7->value();
    p.dateFormat = Combo2->currentText().trimmed();
    p.trailer = Check1->isChecked();
    p.trailerCountColumn = Spin8->value();
    p.trailerTotalColumn = Spin9->value();
    return p;
}

void ImportBank::showProfile(const Profile& p)
{
    // Without this flag each setter that changes a value would run a full preview on a mapping
    // half old and half new. The caller rereads once afterwards.
    m_showing = true;
    Combo1->setEditText(p.nama);
    Spin1->setValue(p.idColumn);
    Spin2->setValue(p.dateColumn);
    Spin3->setValue(p.timeColumn);
    Spin4->setValue(p.amountColumn);
    Spin5->setValue(p.refColumn);
    Spin6->setValue(p.skipTop);
    Spin7->setValue(p.skipBottom);
    Combo2->setEditText(p.dateFormat);
    Check1->setChecked(p.trailer);
    Spin8->setValue(p.trailerCountColumn);
    Spin9->setValue(p.trailerTotalColumn);
    m_showing = false;
}

// The file's first rows as they are, each column by its number, so that the columns can be told.
void ImportBank::showRaw()
{
    // The headings follow the widest of the rows shown: rows of 3 and 8 fields give columns 1 to
    // 8, the same numbers that are typed in the column boxes.
    qsizetype width = 0;
    for (qsizetype i = 0; i < m_parsed.rows.size() && i < kRawRows; ++i)
        width = std::max(width, m_parsed.rows[i].size());
    exporting::Table t{u"Baris Fail"_s, {u"Baris"_s}, {}};
    for (qsizetype c = 1; c <= width; ++c)
        t.headings << QString::number(c);
    for (qsizetype i = 0; i < m_parsed.rows.size() && i < kRawRows; ++i) {
        // The line number in the file, not the row's index, since a quoted line break can spread
        // one row over several lines.
        exporting::Row r{Cell::of(QString::number(m_parsed.lines.value(i)))};
        for (const QString& f : m_parsed.rows[i])
            r << Cell::of(f);
        t.rows << r;
    }
    m_raw.setTable(t);
}

// The one place where m_preview, its table, the summary and the Rekod button are renewed, so the
// four agree. It works on the rows already parsed and does not read the file again, but it does
// ask the database afresh.
void ImportBank::reread()
{
    m_conn.follow();
    m_preview = bank::preview(m_conn.database(), m_parsed, typedProfile(),
                              QFileInfo(m_file).fileName(), QDate::currentDate());
    m_rows.setTable(previewTable(m_preview));
    QStringList lines = summaryLines(m_preview);
    if (!m_posted.isEmpty())
        lines << u"%1 bayaran direkod dari fail ini dalam tetingkap ini."_s.arg(m_posted.size());
    Label2->setText(lines.join(u'\n'));
    Command1->setEnabled(m_preview.canPost());
}

// Stores the typed profile and tells the user of any failure itself. A missing name is reported
// first, then whatever the profile finds wrong with its own mapping.
bool ImportBank::storeProfile()
{
    const Profile p = typedProfile();
    QString problem = p.nama.isEmpty()
                          ? u"Taip nama profil (contoh: nama bank) di ruangan Profil."_s
                          : p.problem();
    if (!problem.isEmpty()) {
        m_ctx.dialogs->notice(this, u"Mesej"_s, problem, ui::Icon::Exclamation);
        return false;
    }
    QString error;
    if (!m_conn.write(
            [&](QSqlDatabase& db, QSqlError& err) { return bank::storeProfile(db, p, err); },
            &error)) {
        ui::tellStoreFailure(*m_ctx.dialogs, this, error);
        return false;
    }
    if (Combo1->findText(p.nama) < 0) {
        // The list is only catching up with what was stored, so its signals are held back. The
        // edit text is set again because adding an item may change the current one.
        const QSignalBlocker b(Combo1);
        Combo1->addItem(p.nama);
        Combo1->setEditText(p.nama);
    }
    return true;
}

void ImportBank::Command3_Click()
{
    if (storeProfile())
        m_ctx.dialogs->notice(this, u"Mesej"_s, u"Profil %1 disimpan."_s.arg(typedProfile().nama),
                              ui::Icon::Information);
}

// The order matters: the preview is renewed, the profile stored, the user asked, and only then are
// payments recorded. Because the profile is stored before the question, it stays saved even when
// the user answers no.
void ImportBank::Command1_Click()
{
    reread(); // what the database holds now
    if (!m_preview.canPost()) {
        // Gives the weightiest reason first: an error of the whole file, then a trailer that does
        // not agree, and only then that there is nothing to record.
        const QString why = !m_preview.error.isEmpty() ? m_preview.error
                            : !m_preview.trailerProblem.isEmpty()
                                ? m_preview.trailerProblem
                                : u"Tiada bayaran untuk direkod."_s;
        m_ctx.dialogs->notice(this, u"Mesej"_s, why, ui::Icon::Exclamation);
        return;
    }
    if (!storeProfile())
        return;
    const int n = m_preview.count(Status::AkanDirekod);
    // The file name goes in together with the amount in one arg call, so a "%1" inside the name is
    // not taken for a place to fill.
    if (!m_ctx.dialogs->question(
            this, u"Rekod"_s,
            u"Rekod %1 bayaran berjumlah RM %2 dari fail %3?"_s.arg(n).arg(
                money::text(m_preview.total(Status::AkanDirekod)), m_preview.file)))
        return;
    const QString pegawai =
        store::settings::value(m_conn.database(), kPegawaiBank, kPegawaiBankAsal);
    Posted posted;
    {
        // The inner block ends the wait cursor before any of the messages below is shown.
        Busy busy;
        posted = post(*m_accounts, m_preview, pegawai);
    }
    // Rows recorded before a failure are in posted.rows too, so they are noted whether or not the
    // run reached its end.
    for (int i : posted.rows)
        m_posted.insert(i);
    const QString done = posted.rows.isEmpty()
                             ? u"Tiada bayaran direkod."_s
                             : u"%1 bayaran direkod (%2)."_s.arg(posted.rows.size())
                                   .arg(receiptsText(posted.receipts));
    // failed is an index into m_preview.rows, negative when no row failed. m_preview must
    // therefore stay as it was posted until this message is built, which is why reread comes last.
    if (posted.failed >= 0) {
        const Row& r = m_preview.rows[posted.failed];
        m_ctx.dialogs->notice(
            this, u"Mesej"_s,
            u"Baris %1 (transaksi %2) tidak dapat direkod: %3\r\n%4 Baris selepasnya tidak direkod."_s
                .arg(r.line)
                .arg(r.id, posted.error, done),
            ui::Icon::Critical);
    } else {
        m_ctx.dialogs->notice(this, u"Mesej"_s, done, ui::Icon::Information);
    }
    // Checks the rows against the database again now that it holds the new payments, so the table
    // and the button do not go on showing the state before the run.
    reread();
}

void ImportBank::Command2_Click()
{
    // The suggested name keeps all but the last suffix of the imported file: "bank.jun.csv" gives
    // "pengecualian-bank.jun.csv".
    const QString file =
        m_ctx.dialogs->saveFile(this, u"Eksport Pengecualian"_s, u"Fail CSV (*.csv)"_s,
                                u"pengecualian-%1.csv"_s.arg(QFileInfo(m_file).completeBaseName()));
    if (file.isEmpty())
        return;
    QString error;
    // Exports from the preview on screen without a reread, and passes m_posted along so that the
    // rows recorded in this window are known to it.
    if (!exporting::writeCsv(exceptions(m_preview, m_posted), file, &error)) {
        m_ctx.dialogs->notice(this, u"Mesej"_s, error, ui::Icon::Critical);
        return;
    }
    m_ctx.dialogs->notice(this, u"Mesej"_s,
                          u"Pengecualian telah disimpan sebagai fail CSV:\r\n%1"_s.arg(file),
                          ui::Icon::Information);
}

// Returns null when the user picks no file or load fails. Otherwise the window deletes itself on
// closing, so the caller must not delete it or count on the pointer after that.
ImportBank* importPayments(const ui::Context& context, QWidget* parent)
{
    const QString file = context.dialogs->openFile(parent, u"Import Bayaran Bank"_s,
                                                   u"Fail CSV (*.csv *.txt);;Semua fail (*)"_s);
    if (file.isEmpty())
        return nullptr;
    auto* w = new ImportBank(context, parent);
    // The window was never shown, so no close will come to delete it; it is deleted directly, load
    // having already told the user why.
    if (!w->load(file)) {
        delete w;
        return nullptr;
    }
    w->show();
    return w;
}

} // namespace kelumbar::bank
