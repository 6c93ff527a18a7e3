#include "form7.h"

#include "busy.h"
#include "checks.h"
#include "dump.h"
#include "restore.h"
#include "store/engine/server.h"
#include "store/steps/transfer.h"
#include "ui/controls.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTimer>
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

// The window's own work, during which the end of a check waits to be shown; the list is read
// again once the work is done.
struct Form7::Working
{
    explicit Working(Form7* w) : w(w) { ++w->m_working; }
    ~Working()
    {
        if (--w->m_working == 0 && w->m_checkedMeanwhile)
            QTimer::singleShot(0, w, [w = w] {
                if (!w->m_working && w->m_checkedMeanwhile)
                    w->fill();
            });
    }
    Form7* w;
};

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
    : QWidget(parent, ui::kFixedWindow), m_ctx(context), m_hooks(std::move(hooks)),
      m_onServer(store::isServer(context.databasePath))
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
    Command5 = button(u"Command5"_s, u"Salin Ke Fail"_s);
    Command5->setVisible(m_onServer);

    auto* row = new QHBoxLayout;
    for (QPushButton* b : {Command1, Command2, Command3, Command4, Command5})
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
    connect(Command5, &QPushButton::clicked, this, &Form7::Command5_Click);
    connect(&Checks::instance(), &Checks::finished, this, &Form7::checksEnded);
}

Form7::~Form7() = default;

bool Form7::load()
{
    fill();
    return true;
}

void Form7::fill()
{
    const Working working(this);
    struct Row
    {
        Backup backup;
        std::optional<Contents> held;
        bool checked;
    };
    QList<Row> rows;
    do {
        m_checkedMeanwhile = false;
        rows.clear();
        runBusy(this, u"Senarai sandaran sedang dibaca..."_s, [&](const Progress&) {
            // The checked first: one that passes meanwhile is then met as a backup or not at all.
            for (const Backup& b : list(m_ctx.databasePath))
                rows << Row{b, contentsOf(b.path), true};
            // Backups left unchecked by a program that ended before their check are checked now.
            const QList<Backup> waiting = unchecked(m_ctx.databasePath);
            if (!waiting.isEmpty())
                Checks::instance().start(m_ctx.databasePath);
            for (const Backup& b : waiting)
                rows << Row{b, contentsOf(b.path), false};
            return QString();
        });
    } while (m_checkedMeanwhile);
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Row& a, const Row& b) { return a.backup.time > b.backup.time; });
    m_backups.clear();
    List1->clear();
    for (const Row& r : std::as_const(rows)) {
        const auto& c = r.held;
        auto* item =
            new QTreeWidgetItem(List1, {r.backup.time.toString(kTime) +
                                            (r.checked ? QString() : u" (sedang disemak)"_s),
                                        sizeText(r.backup.size), c ? count(c->accounts()) : u"-"_s,
                                        c ? count(c->entries()) : u"-"_s});
        for (int col = 1; col < 4; ++col)
            item->setTextAlignment(col, Qt::AlignRight | Qt::AlignVCenter);
        // A backup still to pass its check is shown, and cannot be chosen.
        if (r.checked) {
            item->setData(0, Qt::UserRole, int(m_backups.size()));
            m_backups << r.backup;
        } else {
            item->setFlags(Qt::NoItemFlags);
        }
    }
    butang(false);
    for (const QString& failed : Checks::instance().takeFailures(m_ctx.databasePath))
        m_ctx.dialogs->notice(this, u"Mesej"_s, failed, ui::Icon::Critical);
}

void Form7::checksEnded(const QString& databasePath)
{
    if (QFileInfo(databasePath).absoluteFilePath() !=
        QFileInfo(m_ctx.databasePath).absoluteFilePath())
        return;
    if (m_working)
        m_checkedMeanwhile = true;
    else
        fill();
}

std::optional<Backup> Form7::chosen() const
{
    const QList<QTreeWidgetItem*> picked = List1->selectedItems();
    bool isBackup = false;
    const int i = picked.isEmpty() ? -1 : picked.first()->data(0, Qt::UserRole).toInt(&isBackup);
    if (!isBackup || i < 0 || i >= m_backups.size())
        return std::nullopt;
    return m_backups[i];
}

void Form7::butang(bool flag)
{
    Command2->setEnabled(flag);
    Command3->setEnabled(flag);
}

// "Buat Sandaran": a backup now, whether or not anything changed. The clerk waits for the copy
// and the check of its bytes; its integrity_check runs afterwards.
void Form7::Command1_Click()
{
    const Working working(this);
    std::optional<Made> made;
    const QString why = runBusy(this, u"Sandaran sedang dibuat..."_s, [&](const Progress& p) {
        Options o;
        o.progress = p;
        o.checkLater = true;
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
    if (made->checked) { // a server's dump, read back whole before it counted
        m_ctx.dialogs->notice(this, u"Mesej"_s,
                              u"Sandaran telah dibuat dan disemak:\r\n%1"_s.arg(
                                  QDir::toNativeSeparators(made->backup.path)),
                              ui::Icon::Information);
        return;
    }
    m_ctx.dialogs->notice(this, u"Mesej"_s,
                          u"Sandaran telah dibuat:\r\n%1\r\nSemakan penuhnya sedang berjalan; "
                          u"sandaran ini hanya boleh "
                          "dipulihkan selepas ia lulus semakan itu."_s.arg(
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
    const Working working(this);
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
    const QString file = m_onServer
                             ? m_ctx.dialogs->openFile(this, u"Pilih Sandaran Pelayan"_s,
                                                       u"Sandaran pelayan Kelumbar (*.dump)"_s)
                             : m_ctx.dialogs->openFile(this, u"Pilih Fail Pangkalan Data"_s,
                                                       u"Pangkalan data Kelumbar (*.db)"_s);
    if (!file.isEmpty())
        pulihkan(file, describe(file));
}

// "Salin Ke Fail": the whole server database into a new SQLite file the clerk names.
void Form7::Command5_Click()
{
    if (!m_onServer)
        return;
    const auto server = store::serverAt(m_ctx.databasePath);
    const QString target =
        m_ctx.dialogs->saveFile(this, u"Salin Ke Fail"_s, u"Pangkalan data Kelumbar (*.db)"_s,
                                (server ? server->name : u"bil air"_s) + u".db"_s);
    if (target.isEmpty())
        return;
    if (QFileInfo::exists(target)) {
        m_ctx.dialogs->notice(this, u"Mesej"_s,
                              u"Fail \"%1\" sudah ada dan tidak akan ditulis ganti. Pilih nama "
                              "fail yang lain."_s.arg(QDir::toNativeSeparators(target)),
                              ui::Icon::Exclamation);
        return;
    }
    const Working working(this);
    const QString why = runBusy(
        this, u"Pangkalan data pelayan sedang disalin ke fail..."_s, [&](const Progress& p) {
            QString error;
            store::copyServerToFile(m_ctx.databasePath, target, &error,
                                    [&](qint64 done, qint64 all) {
                                        if (p)
                                            p(all > 0 ? int(done * 1000 / all) : -1);
                                    });
            return error;
        });
    if (!why.isEmpty()) {
        m_ctx.dialogs->notice(this, u"Mesej"_s, why, ui::Icon::Critical);
        return;
    }
    m_ctx.dialogs->notice(this, u"Mesej"_s,
                          u"Pangkalan data pelayan telah disalin dan disemak:\r\n%1"_s.arg(
                              QDir::toNativeSeparators(target)),
                          ui::Icon::Information);
}

bool Form7::othersClosed()
{
    const QStringList open = m_hooks.openWindows ? m_hooks.openWindows() : QStringList();
    if (open.isEmpty())
        return true;
    m_ctx.dialogs->notice(this, u"Mesej"_s,
                          u"Sila tutup tetingkap %1 dahulu. Pangkalan data hanya boleh dipulihkan "
                          "apabila tetingkap itu ditutup."_s.arg(joined(open)),
                          ui::Icon::Exclamation);
    return false;
}

void Form7::pulihkanPelayan(const QString& file, const QString& what)
{
    if (!othersClosed())
        return;
    const Working working(this);
    std::optional<Contents> theirs;
    std::optional<QStringList> others;
    const QString why = runBusy(this, u"Sandaran sedang disemak..."_s, [&](const Progress&) {
        QString error;
        theirs = dump::readBack(file, &error);
        if (theirs)
            others = dump::othersConnected(m_ctx.databasePath, &error);
        return error;
    });
    if (!theirs || !others) {
        m_ctx.dialogs->notice(
            this, u"Mesej"_s,
            u"Sandaran ini tidak dapat dipulihkan. %1\r\nPangkalan data tidak diubah."_s.arg(why),
            ui::Icon::Critical);
        return;
    }
    if (!others->isEmpty()) {
        m_ctx.dialogs->notice(this, u"Mesej"_s, dump::othersText(*others), ui::Icon::Exclamation);
        return;
    }
    const ui::Asking carefully{ui::Icon::None, true};
    if (!m_ctx.dialogs->question(
            this, u"Pulihkan"_s,
            u"Pulihkan %1 ke pelayan?\r\nIa mengandungi %2 akaun.\r\nPangkalan data semasa di "
            "pelayan tidak dibuang: ia disimpan di pelayan dengan nama lain."_s.arg(
                what, count(theirs->accounts())),
            carefully) ||
        !m_ctx.dialogs->question(
            this, u"Pulihkan"_s,
            u"Anda pasti? Pangkalan data pelayan akan digantikan dengan %1 (%2 akaun)."_s.arg(
                what, count(theirs->accounts())),
            carefully))
        return;

    if (m_hooks.release)
        m_hooks.release();
    std::optional<dump::Prepared> prepared;
    QString failure =
        runBusy(this, u"Pangkalan data sedang dipulihkan..."_s, [&](const Progress& p) {
            QString error;
            prepared = dump::prepare(m_ctx.databasePath, file, &error, p);
            return error;
        });
    // The swap is quick, and here: this program's presence on the server lives in this thread.
    const bool swapped = prepared && dump::swap(*prepared, &failure);
    if (m_hooks.resume)
        m_hooks.resume(swapped);
    if (!swapped) {
        fill();
        m_ctx.dialogs->notice(this, u"Mesej"_s, failure, ui::Icon::Critical);
        return;
    }
    QStringList lost;
    for (const QString& w : {lostWarning(prepared->lost), lostWarning(prepared->lostNotices)})
        if (!w.isEmpty())
            lost << w;
    m_ctx.dialogs->notice(
        this, u"Mesej"_s,
        u"Pangkalan data pelayan telah dipulihkan daripada %1.\r\nPangkalan data sebelumnya "
        "disimpan di pelayan sebagai \"%2\".\r\n"_s.arg(what, prepared->aside) +
            (lost.isEmpty() ? QString() : lost.join(u"\r\n"_s) + u"\r\n"_s) +
            u"Sila log masuk semula."_s,
        ui::Icon::Information);
    close();
}

void Form7::pulihkan(const QString& file, const QString& what)
{
    if (m_onServer) {
        pulihkanPelayan(file, what);
        return;
    }
    if (!othersClosed())
        return;
    const Working working(this);
    const Spare spare(file); // the keeping rule of a check ending meanwhile leaves it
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
