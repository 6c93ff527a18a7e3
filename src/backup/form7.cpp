#include "form7.h"

#include "busy.h"
#include "checks.h"
#include "restoring.h"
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

// Seconds are included, so that backups made within the same minute can be told apart in the list
// and in the restore questions.
const QString kTime = u"dd/MM/yyyy HH:mm:ss"_s;

// Groups thousands the same way whatever the machine's own locale: 12345 becomes "12,345".
QString count(qint64 n)
{
    return QLocale(QLocale::English).toString(n);
}

} // namespace

// The window's own work, during which the end of a check waits to be shown; the list is read
// again once the work is done.
struct Form7::Working
{
    // A counter and not a flag, because guards nest: a click handler holds one while fill() takes
    // another, and only the end of the outermost may set off a new reading.
    explicit Working(Form7* w) : w(w) { ++w->m_working; }
    ~Working()
    {
        // The reading is posted, so it starts after the handler holding this guard has returned.
        // With the window as context the timer is dropped if the window is destroyed first. Both
        // conditions are tested again when it fires, since new work may have begun or another
        // fill() may already have cleared the flag.
        if (--w->m_working == 0 && w->m_checkedMeanwhile)
            QTimer::singleShot(0, w, [w = w] {
                if (!w->m_working && w->m_checkedMeanwhile)
                    w->fill();
            });
    }
    Form7* w;
};

QString sizeText(qint64 bytes)
{
    // The unit changes at 1048576 bytes: 1536 bytes gives "1.5 KB" and 1048576 gives "1.0 MB". One
    // byte less than that still counts as KB and rounds to "1024.0 KB".
    if (bytes < 1024 * 1024)
        return u"%1 KB"_s.arg(QString::number(double(bytes) / 1024.0, 'f', 1));
    return u"%1 MB"_s.arg(QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 1));
}

// Builds the widgets and connections only; the list stays empty until load() is called.
Form7::Form7(const ui::Context& context, Hooks hooks, QWidget* parent)
    : QWidget(parent, ui::kFixedWindow), m_ctx(context), m_hooks(std::move(hooks)),
      m_onServer(store::isServer(context.databasePath))
{
    setObjectName(u"Form7"_s);
    setWindowTitle(u"Sandaran dan Pemulihan"_s);
    // The window deletes itself when closed, so it must be created with new and not used by its
    // creator after that.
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
    // The date column takes the spare width; the other three keep to their contents.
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

    // The buttons follow chosen() and not the bare selection, so they are enabled only for a row
    // that stands for a usable backup.
    connect(List1, &QTreeWidget::itemSelectionChanged, this,
            [this] { butang(chosen().has_value()); });
    connect(Command1, &QPushButton::clicked, this, &Form7::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &Form7::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &Form7::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &Form7::Command4_Click);
    connect(Command5, &QPushButton::clicked, this, &Form7::Command5_Click);
    // The checks are shared by the whole program, so this signal also arrives for other databases;
    // checksEnded() sorts those out.
    connect(&Checks::instance(), &Checks::finished, this, &Form7::checksEnded);
}

Form7::~Form7() = default;

bool Form7::load()
{
    fill();
    return true;
}

// Rebuilds the list from disk. The rows are gathered first and the widget is touched only once a
// reading has gone through without a check ending in the middle of it.
void Form7::fill()
{
    // While this guard lives, the end of a check only sets m_checkedMeanwhile and cannot start a
    // second fill() inside this one.
    const Working working(this);
    struct Row
    {
        Backup backup;
        std::optional<Contents> held;
        bool checked;
    };
    QList<Row> rows;
    do {
        // Cleared before the reading and not after it: a check that ends during the reading sets
        // it again and forces another pass. Rows of the pass before are thrown away, or each
        // backup would appear twice.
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
            // No failure is reported from here: a backup whose contents cannot be read still gets
            // its row, with "-" for the two counts.
            return QString();
        });
    } while (m_checkedMeanwhile);
    // Newest first. The sort is stable, so of two backups with the same time the checked one,
    // appended earlier, stays above the waiting one.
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
            // The row remembers its place in m_backups, taken before the append. Waiting rows have
            // no place there, so positions in the list and in m_backups differ: checked, waiting,
            // checked get 0, none, 1.
            item->setData(0, Qt::UserRole, int(m_backups.size()));
            m_backups << r.backup;
        } else {
            item->setFlags(Qt::NoItemFlags);
        }
    }
    // Clearing the list removed the selection, so copying and restoring stay disabled until a row
    // is picked again.
    butang(false);
    // Shown last, with the new list already behind the messages. The guard still holds here, so a
    // check that ends while a message is open leads to a later fill().
    for (const QString& failed : Checks::instance().takeFailures(m_ctx.databasePath))
        m_ctx.dialogs->notice(this, u"Mesej"_s, failed, ui::Icon::Critical);
}

void Form7::checksEnded(const QString& databasePath)
{
    // Both paths are made absolute first, so a relative and a full spelling of the same file
    // match.
    if (QFileInfo(databasePath).absoluteFilePath() !=
        QFileInfo(m_ctx.databasePath).absoluteFilePath())
        return;
    if (m_working)
        m_checkedMeanwhile = true;
    else
        fill();
}

// Gives a copy of the backup, which stays valid when a later fill() empties m_backups.
std::optional<Backup> Form7::chosen() const
{
    const QList<QTreeWidgetItem*> picked = List1->selectedItems();
    bool isBackup = false;
    // A row without a stored index would convert to 0, the first backup; isBackup tells that case
    // from a real 0.
    const int i = picked.isEmpty() ? -1 : picked.first()->data(0, Qt::UserRole).toInt(&isBackup);
    if (!isBackup || i < 0 || i >= m_backups.size())
        return std::nullopt;
    return m_backups[i];
}

// Switches only the two buttons that need a chosen backup; the others work without one.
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
    // Read again before any message, after a failure too, so the list behind the message is up to
    // date.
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
    // Taken before the folder is asked for: no guard is held yet, so a check ending while the
    // dialog is open may rebuild the list and lose the selection, but not this copy.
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
    // An empty path is what marks a failure; the text in "why" only explains it.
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
        pulihkan(b->path);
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
        pulihkan(file);
}

// "Salin Ke Fail": the whole server database into a new SQLite file the clerk names.
void Form7::Command5_Click()
{
    if (!m_onServer)
        return;
    const auto server = store::serverAt(m_ctx.databasePath);
    // The suggested name is the server database's own with ".db" added, or "bil air.db" when the
    // location yields no server.
    const QString target =
        m_ctx.dialogs->saveFile(this, u"Salin Ke Fail"_s, u"Pangkalan data Kelumbar (*.db)"_s,
                                (server ? server->name : u"bil air"_s) + u".db"_s);
    if (target.isEmpty())
        return;
    // Refused before any copying starts; the clerk has to press the button again to give another
    // name.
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
                                        // Progress is in thousandths: 3 of 8 gives 375. A total of
                                        // zero gives -1 instead of a division by zero.
                                        if (p)
                                            p(all > 0 ? int(done * 1000 / all) : -1);
                                    });
            return error;
        });
    // Here the text alone decides: an empty one means that the copy was made.
    if (!why.isEmpty()) {
        m_ctx.dialogs->notice(this, u"Mesej"_s, why, ui::Icon::Critical);
        return;
    }
    m_ctx.dialogs->notice(this, u"Mesej"_s,
                          u"Pangkalan data pelayan telah disalin dan disemak:\r\n%1"_s.arg(
                              QDir::toNativeSeparators(target)),
                          ui::Icon::Information);
}

namespace {

// The restore's questions put to the clerk through the dialog interface, its work waited for
// with the busy pointer, and the login window lending the database.
class Asked : public Questions
{
public:
    Asked(QWidget* window, ui::Dialogs& dialogs, const Hooks& hooks)
        : m_window(window), m_dialogs(dialogs), m_hooks(hooks)
    {
    }
    bool ask(const QString& text) override
    {
        return m_dialogs.question(m_window, u"Pulihkan"_s, text, {ui::Icon::None, true});
    }
    QStringList openWindows() override
    {
        return m_hooks.openWindows ? m_hooks.openWindows() : QStringList();
    }
    QString whileWaiting(const QString& label,
                         const std::function<QString(const Progress&)>& work) override
    {
        return runBusy(m_window, label, work);
    }
    void release() override
    {
        if (m_hooks.release)
            m_hooks.release();
    }
    void resume(bool replaced) override
    {
        if (m_hooks.resume)
            m_hooks.resume(replaced);
    }

private:
    QWidget* m_window;
    ui::Dialogs& m_dialogs;
    const Hooks& m_hooks;
};

ui::Icon iconOf(RestoreOutcome::Kind kind)
{
    switch (kind) {
    case RestoreOutcome::Kind::Refused:
        return ui::Icon::Exclamation;
    case RestoreOutcome::Kind::Restored:
        return ui::Icon::Information;
    default:
        return ui::Icon::Critical;
    }
}

} // namespace

void Form7::pulihkan(const QString& file)
{
    const Working working(this);
    Asked asked(this, *m_ctx.dialogs, m_hooks);
    const RestoreOutcome done = restoreChosen(m_ctx.databasePath, file, asked);
    if (done.kind == RestoreOutcome::Kind::Failed)
        fill();
    if (!done.text.isEmpty())
        m_ctx.dialogs->notice(this, u"Mesej"_s, done.text, iconOf(done.kind));
    if (done.replaced)
        close(); // the login window asks for the password of the database now in place
}

} // namespace kelumbar::backup
