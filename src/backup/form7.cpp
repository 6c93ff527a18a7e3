#include "form7.h"

#include "busy.h"
#include "restore.h"
#include "ui/controls.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using kelumbar::ui::button;

namespace kelumbar::backup {

namespace {

const QString kTime = u"dd/MM/yyyy HH:mm:ss"_s;

QString count(qint64 n)
{
    return QLocale(QLocale::English).toString(n);
}

// "A", "A dan B", "A, B dan C".
QString joined(const QStringList& names)
{
    if (names.size() < 2)
        return names.value(0);
    return names.mid(0, names.size() - 1).join(u", "_s) + u" dan "_s + names.last();
}

} // namespace

QString describe(const QString& file)
{
    const QDateTime time = timeOfName(file);
    if (time.isValid())
        return u"sandaran bertarikh %1"_s.arg(time.toString(kTime));
    return u"fail \"%1\" (diubah pada %2)"_s.arg(QDir::toNativeSeparators(file),
                                                 QFileInfo(file).lastModified().toString(kTime));
}

QString sizeText(qint64 bytes)
{
    if (bytes < 1024 * 1024)
        return u"%1 KB"_s.arg(QString::number(double(bytes) / 1024.0, 'f', 1));
    return u"%1 MB"_s.arg(QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 1));
}

Form7::Form7(const ui::Context& context, Hooks hooks, QWidget* parent)
    : QWidget(parent, ui::kFixedWindow), m_ctx(context), m_hooks(std::move(hooks))
{
    setObjectName(u"Form7"_s);
    setWindowTitle(u"Sandaran dan Pemulihan"_s);
    setAttribute(Qt::WA_DeleteOnClose);

    Label1 = new QLabel(u"Sandaran dalam folder: %1"_s.arg(
        QDir::toNativeSeparators(folderOf(context.databasePath))));
    Label1->setObjectName(u"Label1"_s);
    List1 = new QTreeWidget;
    List1->setObjectName(u"List1"_s);
    List1->setAccessibleName(u"Sandaran"_s);
    List1->setRootIsDecorated(false);
    List1->setSelectionMode(QAbstractItemView::SingleSelection);
    List1->setHeaderLabels({u"Tarikh dan Masa"_s, u"Saiz"_s, u"Akaun"_s, u"Entri Sejarah"_s});
    List1->header()->setStretchLastSection(false);
    List1->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    List1->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    List1->setMinimumSize(520, 260);
    Command1 = button(u"Command1"_s, u"Buat Sandaran"_s);
    Command2 = button(u"Command2"_s, u"Salin Ke..."_s);
    Command3 = button(u"Command3"_s, u"Pulihkan"_s);
    Command4 = button(u"Command4"_s, u"Pulih Dari Fail..."_s);

    auto* row = new QHBoxLayout;
    for (QPushButton* b : {Command1, Command2, Command3, Command4})
        row->addWidget(b);
    auto* top = new QVBoxLayout(this);
    top->addWidget(Label1);
    top->addWidget(List1);
    top->addLayout(row);

    connect(List1, &QTreeWidget::itemSelectionChanged, this,
            [this] { butang(chosen().has_value()); });
    connect(Command1, &QPushButton::clicked, this, &Form7::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &Form7::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &Form7::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &Form7::Command4_Click);
}

Form7::~Form7() = default;

bool Form7::load()
{
    fill();
    return true;
}

void Form7::fill()
{
    QList<std::optional<Contents>> held;
    runBusy(this, u"Senarai sandaran sedang dibaca..."_s, [&](const Progress&) {
        m_backups = list(m_ctx.databasePath);
        for (const Backup& b : std::as_const(m_backups))
            held << contentsOf(b.path);
        return QString();
    });
    List1->clear();
    for (qsizetype i = 0; i < m_backups.size(); ++i) {
        const Backup& b = m_backups[i];
        const auto& c = held[i];
        auto* item = new QTreeWidgetItem(List1, {b.time.toString(kTime), sizeText(b.size),
                                                 c ? count(c->accounts()) : u"-"_s,
                                                 c ? count(c->entries()) : u"-"_s});
        for (int col = 1; col < 4; ++col)
            item->setTextAlignment(col, Qt::AlignRight | Qt::AlignVCenter);
    }
    butang(false);
}

std::optional<Backup> Form7::chosen() const
{
    const QList<QTreeWidgetItem*> picked = List1->selectedItems();
    const int i = picked.isEmpty() ? -1 : List1->indexOfTopLevelItem(picked.first());
    if (i < 0 || i >= m_backups.size())
        return std::nullopt;
    return m_backups[i];
}

void Form7::butang(bool flag)
{
    Command2->setEnabled(flag);
    Command3->setEnabled(flag);
}

// "Buat Sandaran": a backup now, whether or not anything changed.
void Form7::Command1_Click()
{
    std::optional<Made> made;
    const QString why = runBusy(this, u"Sandaran sedang dibuat..."_s, [&](const Progress& p) {
        Options o;
        o.progress = p;
        QString error;
        made = make(m_ctx.databasePath, &error, o);
        return error;
    });
    fill();
    if (!made) {
        m_ctx.dialogs->notice(this, u"Mesej"_s, u"Sandaran tidak dapat dibuat. %1"_s.arg(why),
                              ui::Icon::Critical);
        return;
    }
    m_ctx.dialogs->notice(this, u"Mesej"_s,
                          u"Sandaran telah dibuat dan disemak:\r\n%1"_s.arg(
                              QDir::toNativeSeparators(made->backup.path)),
                          ui::Icon::Information);
}

// "Salin Ke...": the chosen backup into a folder the clerk picks, checked again there.
void Form7::Command2_Click()
{
    const auto b = chosen();
    if (!b)
        return;
    const QString folder = m_ctx.dialogs->chooseFolder(this, u"Salin Sandaran Ke"_s);
    if (folder.isEmpty())
        return;
    QString copy;
    const QString why = runBusy(this, u"Sandaran sedang disalin..."_s, [&](const Progress& p) {
        QString error;
        copy = copyTo(b->path, folder, &error, p);
        return error;
    });
    if (copy.isEmpty())
        m_ctx.dialogs->notice(this, u"Mesej"_s, u"Sandaran tidak dapat disalin. %1"_s.arg(why),
                              ui::Icon::Critical);
    else
        m_ctx.dialogs->notice(
            this, u"Mesej"_s,
            u"Sandaran telah disalin dan disemak:\r\n%1"_s.arg(QDir::toNativeSeparators(copy)),
            ui::Icon::Information);
}

void Form7::Command3_Click()
{
    if (const auto b = chosen())
        pulihkan(b->path, describe(b->path));
}

// "Pulih Dari Fail...": a database file from elsewhere, after the same checks.
void Form7::Command4_Click()
{
    const QString file = m_ctx.dialogs->openFile(this, u"Pilih Fail Pangkalan Data"_s,
                                                 u"Pangkalan data Kelumbar (*.db)"_s);
    if (!file.isEmpty())
        pulihkan(file, describe(file));
}

void Form7::pulihkan(const QString& file, const QString& what)
{
    const QStringList open = m_hooks.openWindows ? m_hooks.openWindows() : QStringList();
    if (!open.isEmpty()) {
        m_ctx.dialogs->notice(
            this, u"Mesej"_s,
            u"Sila tutup tetingkap %1 dahulu. Pangkalan data hanya boleh dipulihkan apabila "
            "tetingkap itu ditutup."_s.arg(joined(open)),
            ui::Icon::Exclamation);
        return;
    }
    std::optional<Contents> theirs, ours;
    std::optional<QList<store::resit::Lost>> lost;
    std::optional<QList<store::notis::Lost>> lostNotices;
    const QString why = runBusy(this, u"Fail sedang disemak..."_s, [&](const Progress&) {
        QString error;
        theirs = inspect(file, &error);
        if (theirs) {
            ours = contentsOf(m_ctx.databasePath);
            lost = receiptsAfter(m_ctx.databasePath, file, &error);
            if (lost)
                lostNotices = noticesAfter(m_ctx.databasePath, file, &error);
            if (!lost || !lostNotices)
                theirs.reset();
        }
        return error;
    });
    if (!theirs) {
        m_ctx.dialogs->notice(
            this, u"Mesej"_s,
            u"Fail ini tidak dapat dipulihkan. %1\r\nPangkalan data tidak diubah."_s.arg(why),
            ui::Icon::Critical);
        return;
    }
    const QString current = ours ? count(ours->accounts()) : u"-"_s;
    const ui::Asking carefully{ui::Icon::None, true};
    QStringList warnings;
    for (const QString& w : {lostWarning(*lost), lostWarning(*lostNotices)})
        if (!w.isEmpty())
            warnings << w;
    if (!m_ctx.dialogs->question(
            this, u"Pulihkan"_s,
            u"Pulihkan %1?\r\nIa mengandungi %2 akaun; fail semasa mengandungi %3 akaun.\r\n"
            "Satu sandaran fail semasa akan dibuat dahulu."_s.arg(what, count(theirs->accounts()),
                                                                  current) +
                (warnings.isEmpty() ? QString() : u"\r\n"_s + warnings.join(u"\r\n"_s)),
            carefully) ||
        !m_ctx.dialogs->question(
            this, u"Pulihkan"_s,
            u"Anda pasti? Pangkalan data semasa (%1 akaun) akan digantikan dengan %2 (%3 akaun)."_s
                .arg(current, what, count(theirs->accounts())),
            carefully))
        return;

    if (m_hooks.release)
        m_hooks.release();
    std::optional<Restored> done;
    bool replaced = false;
    const QString failure =
        runBusy(this, u"Pangkalan data sedang dipulihkan..."_s, [&](const Progress& p) {
            QString error;
            done = restore(m_ctx.databasePath, file, &error, p, &replaced);
            return error;
        });
    if (m_hooks.resume)
        m_hooks.resume(replaced);
    if (!done) {
        fill();
        m_ctx.dialogs->notice(this, u"Mesej"_s, failure, ui::Icon::Critical);
        if (replaced)
            close(); // the login window asks for the password of the file now in place
        return;
    }
    m_ctx.dialogs->notice(
        this, u"Mesej"_s,
        u"Pangkalan data telah dipulihkan daripada %1.\r\nFail sebelumnya disimpan sebagai "
        u"sandaran \"%2\".\r\n"
        "Sila log masuk semula."_s.arg(what, QDir::toNativeSeparators(done->safety.path)),
        ui::Icon::Information);
    close();
}

} // namespace kelumbar::backup
