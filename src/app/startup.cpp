#include "startup.h"

#include "backup/busy.h"
#include "damaged.h"
#include "store/operations/password.h"
#include "store/reads/kept.h"
#include "store/schema/connection.h"
#include "store/steps/database.h"
#include "store/steps/steps.h"
#include "store/steps/transfer.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QProgressDialog>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <memory>
#include <thread>

using namespace Qt::StringLiterals;

namespace kelumbar::app {

namespace {

// Asks for the first password twice until both agree; no value when cancelled.
std::optional<QString> firstPassword(ui::Dialogs& dialogs)
{
    const QString title = u"Kata Laluan Pertama"_s;
    for (;;) {
        const auto first =
            dialogs.input(nullptr, title, u"Masukkan kata laluan untuk program ini:"_s, true);
        if (!first)
            return std::nullopt;
        if (first->isEmpty()) {
            dialogs.notice(nullptr, u"Mesej"_s, u"Kata laluan tidak boleh kosong."_s,
                           ui::Icon::Exclamation);
            continue;
        }
        const auto again =
            dialogs.input(nullptr, title, u"Taip kata laluan itu sekali lagi:"_s, true);
        if (!again)
            return std::nullopt;
        if (*again == *first)
            return first;
        dialogs.notice(nullptr, u"Mesej"_s, u"Kedua-dua kata laluan tidak sama. Sila cuba lagi."_s,
                       ui::Icon::Exclamation);
    }
}

// Runs a long work with the busy pointer on and, when it takes a while, a progress window;
// empty when done, else the Malay message.
QString withProgress(const QString& label, const QString& title, const StartOptions& options,
                     const std::function<QString(const store::TransferProgress&)>& work)
{
    std::unique_ptr<QProgressDialog> window;
    if (options.progressWindow && qobject_cast<QApplication*>(QCoreApplication::instance())) {
        window = std::make_unique<QProgressDialog>(label, QString(), 0, 1000);
        window->setWindowTitle(title);
        window->setWindowModality(Qt::ApplicationModal);
        // Shown only when the work lasts longer than this, as it does for a large file.
        window->setMinimumDuration(1000);
        window->setValue(0);
    }
    const bool busy = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
    if (busy)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const QString message = work([&](qint64 done, qint64 total) {
        if (window && total > 0)
            window->setValue(int(qMin<qint64>(1000, done * 1000 / total)));
    });
    if (busy)
        QGuiApplication::restoreOverrideCursor();
    return message;
}

// Imports the Access file with the busy pointer and its progress; empty when done, else the
// Malay message.
QString importFile(const QString& source, const QString& path, const StartOptions& options)
{
    return withProgress(u"Pangkalan data Access sedang diimport..."_s, u"Import"_s, options,
                        [&](const store::TransferProgress& progress) {
                            return import::importAccess(source, path, options.import, progress);
                        });
}

// Copies a SQLite file onto the server with the busy pointer and its progress.
QString copyFile(const QString& file, const QString& location, const StartOptions& options)
{
    return withProgress(u"Pangkalan data sedang disalin ke pelayan..."_s, u"Salin Dari Fail"_s,
                        options, [&](const store::TransferProgress& progress) {
                            QString error;
                            return store::copyFileToServer(file, location, &error, progress)
                                       ? QString()
                                       : error;
                        });
}

// The first password asked twice, and an empty database made with it at the location: Ready,
// Cancelled, or Failed with why in `error`.
Start createNew(const QString& location, ui::Dialogs& dialogs, QString* error)
{
    const auto typed = firstPassword(dialogs);
    if (!typed)
        return Start::Cancelled;
    const QString hashed = store::hashPassword(*typed);
    if (hashed.isEmpty()) {
        *error = u"Kata laluan tidak dapat disulitkan."_s;
        return Start::Failed;
    }
    return store::createDatabase(location, hashed, error) ? Start::Ready : Start::Failed;
}

// The schema steps that bring the database at the location up to date, with their progress;
// empty when done, else why.
QString upgradeShown(const QString& location)
{
    return backup::runBusy(
        nullptr, u"Pangkalan data sedang dikemas kini..."_s,
        [&](const backup::Progress& p) {
            QString why;
            return store::upgrade(location, &why, {}, p) ? QString() : why;
        },
        u"Kemas Kini"_s);
}

// A backup of the file as it was, before its first step changes it.
bool backUp(const QString& path, QString* error)
{
    const QString why = backup::runBusy(nullptr, u"Sandaran pangkalan data sedang dibuat..."_s,
                                        [&](const backup::Progress& p) {
                                            backup::Options o;
                                            o.progress = p;
                                            QString e;
                                            return backup::make(path, &e, o) ? QString() : e;
                                        });
    if (!why.isEmpty() && error)
        *error =
            u"Sandaran pangkalan data tidak dapat dibuat sebelum ia dikemas kini. %1"_s.arg(why);
    return why.isEmpty();
}

// What the start finds in a file before anything writes to it.
struct Found
{
    QString damage;              // SQLite's finding; empty when it finds the file whole
    std::optional<bool> drifted; // the kept runs and totals differ from the rows; none: not read
};

// Whether the kept runs and totals of the file differ from what its rows say, read in one
// snapshot without writing anything; none when the file keeps none or they cannot be read, or
// (`latestOnly`) when it is of an older version, whose steps come first.
std::optional<bool> driftOf(const QString& path, bool latestOnly = false)
{
    static int opened = 0;
    const QString name = u"kelumbar-susunan-%1"_s.arg(++opened);
    std::optional<bool> out;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        db.setDatabaseName(store::readOnlyName(path));
        db.setConnectOptions(u"QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI"_s);
        const int version = db.open() ? store::versionOf(db) : -1;
        if (version >= store::kept::kFromVersion &&
            (!latestOnly || version == store::latestVersion()) && db.transaction()) {
            QSqlError err;
            out = store::kept::drifted(db, err);
            db.rollback();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return out;
}

// SQLite's quick_check of the file and, beside it on a connection of its own, the comparison of
// what it keeps with its rows (when it is of the latest version: an older one's steps come
// first), with the busy pointer and, past a second, a progress window; the login window takes no
// input meanwhile.
Found checkShown(const QString& path)
{
    Found found;
    backup::runBusy(
        nullptr, u"Pangkalan data sedang disemak..."_s,
        [&](const backup::Progress& p) {
            if (p)
                p(-1);
            std::thread check([&] { found.damage = store::damageOf(path); });
            found.drifted = driftOf(path, true);
            check.join();
            return QString();
        },
        u"Semakan"_s);
    return found;
}

// Puts the runs and totals the file keeps right from its rows, and says so.
Start mendDrift(const QString& path, ui::Dialogs& dialogs)
{
    store::Connection conn(path);
    QString why;
    const bool ok = conn.open(&why) && conn.write(
                                           [](QSqlDatabase& db, QSqlError& err) {
                                               return store::kept::rebuild(db, err) &&
                                                      store::kept::rebuildSelection(db, err);
                                           },
                                           &why);
    conn.close();
    if (!ok) {
        dialogs.notice(
            nullptr, u"Mesej"_s,
            u"Fail pangkalan data telah diubah di luar program, dan susunan serta "
            "jumlah gerai tidak dapat dikira semula: %1\r\nProgram akan ditutup."_s.arg(why),
            ui::Icon::Critical);
        return Start::Failed;
    }
    dialogs.notice(nullptr, u"Mesej"_s,
                   u"Fail pangkalan data telah diubah di luar program; susunan dan jumlah gerai "
                   "telah dikira semula."_s,
                   ui::Icon::Information);
    return Start::Ready;
}

// A file SQLite finds damaged: told, with the offer of the newest backup that passes its checks,
// restored through the copy of a restore; the damaged file is never written. Ready once the
// backup is in place, else Failed.
Start damagedFile(const QString& path, const QString& damage, ui::Dialogs& dialogs)
{
    QString text = u"Fail pangkalan data rosak: %1"_s.arg(damage);
    if (!text.endsWith(u'.'))
        text += u'.';
    std::optional<backup::Backup> sound;
    IssuedAfter issued;
    backup::runBusy(
        nullptr, u"Sandaran sedang disemak..."_s,
        [&](const backup::Progress& p) {
            if (p)
                p(-1);
            sound = newestSoundBackup(path);
            if (sound)
                issued = issuedAfter(path, sound->path);
            return QString();
        },
        u"Sandaran"_s);
    if (!sound) {
        dialogs.notice(nullptr, u"Mesej"_s,
                       text + u"\r\nTiada sandaran yang lulus semakan untuk dipulihkan. Fail itu "
                              "tidak diubah.\r\nProgram akan ditutup."_s,
                       ui::Icon::Critical);
        return Start::Failed;
    }
    QString question = text + u"\r\n\r\n"_s;
    if (!issued.readable)
        question += u"Resit dan notis yang dikeluarkan selepas sandaran itu tidak dapat dibaca "
                    "daripada fail yang rosak.\r\n\r\n"_s;
    if (const QString w = backup::lostWarning(issued.receipts); !w.isEmpty())
        question += w + u"\r\n\r\n"_s;
    if (const QString w = backup::lostWarning(issued.notices); !w.isEmpty())
        question += w + u"\r\n\r\n"_s;
    question += u"Pulihkan sandaran %1?"_s.arg(sound->time.toString(u"dd/MM/yyyy HH:mm:ss"_s));
    if (!dialogs.question(nullptr, u"Kelumbar"_s, question, {ui::Icon::Critical, false})) {
        dialogs.notice(nullptr, u"Mesej"_s,
                       u"Fail pangkalan data tidak diubah.\r\nProgram akan ditutup."_s,
                       ui::Icon::Information);
        return Start::Failed;
    }
    QString kept;
    bool replaced = false;
    const QString why = backup::runBusy(
        nullptr, u"Sandaran sedang dipulihkan..."_s,
        [&](const backup::Progress& p) {
            return restoreOverDamaged(path, *sound, issued, &kept, p, &replaced);
        },
        u"Pemulihan"_s);
    if (!why.isEmpty()) {
        dialogs.notice(nullptr, u"Mesej"_s, why + u"\r\nProgram akan ditutup."_s,
                       ui::Icon::Critical);
        return Start::Failed;
    }
    dialogs.notice(
        nullptr, u"Mesej"_s,
        u"Sandaran %1 telah dipulihkan. Fail yang rosak disimpan sebagai \"%2\"."_s.arg(
            sound->time.toString(u"dd/MM/yyyy HH:mm:ss"_s), QDir::toNativeSeparators(kept)),
        ui::Icon::Information);
    return Start::Ready;
}

} // namespace

Start prepareDatabase(const QString& path, ui::Dialogs& dialogs, const StartOptions& options)
{
    while (!QFileInfo::exists(path)) {
        const int pick = dialogs.choice(nullptr, u"Kelumbar"_s,
                                        u"Pangkalan data belum ada:\r\n%1\r\n\r\nCipta pangkalan "
                                        u"data baharu, atau import pangkalan "
                                        "data Access yang lama (bil air.mdb)?"_s.arg(path),
                                        {u"Cipta Baharu"_s, u"Import Access"_s, u"Batal"_s});
        if (pick == 1) {
            const QString source = dialogs.openFile(nullptr, u"Pilih Pangkalan Data Access"_s,
                                                    u"Pangkalan data Access (*.mdb)"_s);
            if (source.isEmpty())
                continue;
            const QString problem = importFile(source, path, options);
            if (!problem.isEmpty()) {
                dialogs.notice(nullptr, u"Mesej"_s, problem, ui::Icon::Critical);
                continue;
            }
            dialogs.notice(
                nullptr, u"Mesej"_s,
                u"Pangkalan data Access telah diimport. Log masuk dengan kata laluan yang lama."_s,
                ui::Icon::Information);
            break;
        }
        if (pick != 0)
            return Start::Cancelled;
        QString error;
        const Start made = createNew(path, dialogs, &error);
        if (made == Start::Failed)
            dialogs.notice(nullptr, u"Mesej"_s, error, ui::Icon::Critical);
        return made;
    }
    // SQLite walks the file before anything is written to it: a damaged one is told, with the
    // offer of a backup, and never written.
    Found found = checkShown(path);
    if (!found.damage.isEmpty()) {
        if (damagedFile(path, found.damage, dialogs) != Start::Ready)
            return Start::Failed;
        found.drifted = driftOf(path);
    }
    const QString problem = store::checkDatabase(path);
    if (!problem.isEmpty()) {
        dialogs.notice(nullptr, u"Mesej"_s, problem + u"\r\nProgram akan ditutup."_s,
                       ui::Icon::Critical);
        return Start::Failed;
    }
    // A file of an older version, or an imported one, is brought up to date before the windows
    // use it: a backup of it as it was first, then the steps, with their progress.
    QString error;
    const int version = store::versionAt(path, &error);
    if (version >= 0 && version < store::latestVersion()) {
        if (backUp(path, &error))
            error = upgradeShown(path);
    }
    if (!error.isEmpty()) {
        dialogs.notice(nullptr, u"Mesej"_s, error + u"\r\nProgram akan ditutup."_s,
                       ui::Icon::Critical);
        return Start::Failed;
    }
    // The runs and totals kept beside the accounts are what their rows say, whoever wrote them
    // (a script, a database browser): else they are made again, and the clerk told.
    if (version >= 0 && version < store::latestVersion())
        found.drifted = driftOf(path);
    if (found.drifted.value_or(false))
        return mendDrift(path, dialogs);
    return Start::Ready;
}

Start chooseDatabase(ui::Dialogs& dialogs, std::optional<store::Server>* server,
                     const QString& conf)
{
    const store::Choice choice = store::readConf(conf);
    if (!choice.error.isEmpty()) {
        dialogs.notice(nullptr, u"Mesej"_s, choice.error + u"\r\nProgram akan ditutup."_s,
                       ui::Icon::Critical);
        return Start::Failed;
    }
    *server = choice.server;
    return Start::Ready;
}

namespace {

// Opens the server once, asking for the password (masked) while libpq has none the server
// takes; the password typed stays in `server`, in memory only.
Start reachServer(store::Server& server, ui::Dialogs& dialogs)
{
    static int opened = 0;
    const QString name = u"kelumbar-mula-%1"_s.arg(++opened);
    QString prompt = u"Kata laluan pengguna %1 bagi pangkalan data %2 pada pelayan:"_s.arg(
        server.user, server.name);
    Start result = Start::Ready;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QPSQL"_s, name);
        for (;;) {
            QString error;
            bool needsPassword = false;
            if (store::openServer(db, server, &error, &needsPassword))
                break;
            if (!needsPassword) {
                dialogs.notice(nullptr, u"Mesej"_s, error + u"\r\nProgram akan ditutup."_s,
                               ui::Icon::Critical);
                result = Start::Failed;
                break;
            }
            if (!server.password.isEmpty())
                prompt = u"Kata laluan itu tidak diterima oleh pelayan. Masukkan kata laluan "
                         u"pengguna %1 "
                         "sekali lagi:"_s.arg(server.user);
            const auto typed = dialogs.input(nullptr, u"Kata Laluan Pelayan"_s, prompt, true);
            if (!typed) {
                result = Start::Cancelled;
                break;
            }
            server.password = *typed;
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return result;
}

} // namespace

Start prepareServer(store::Server server, ui::Dialogs& dialogs, QString* location,
                    const StartOptions& options)
{
    if (const Start reached = reachServer(server, dialogs); reached != Start::Ready)
        return reached;
    *location = store::locationOf(server);
    const auto fail = [&](const QString& why) {
        dialogs.notice(nullptr, u"Mesej"_s, why + u"\r\nProgram akan ditutup."_s,
                       ui::Icon::Critical);
        return Start::Failed;
    };
    QString error;
    auto has = store::serverHasTables(*location, &error);
    if (!has)
        return fail(error);
    while (!*has) {
        const int pick = dialogs.choice(
            nullptr, u"Kelumbar"_s,
            u"Pangkalan data %1 belum mempunyai jadual program.\r\n\r\nCipta pangkalan data "
            u"baharu, "
            u"import pangkalan data Access yang lama (bil air.mdb), atau salin fail pangkalan data "
            "Kelumbar (bil air.db) ke pelayan?"_s.arg(store::describe(*location)),
            {u"Cipta Baharu"_s, u"Import Access"_s, u"Salin Dari Fail"_s, u"Batal"_s});
        if (pick == 1 || pick == 2) {
            const QString source =
                pick == 1 ? dialogs.openFile(nullptr, u"Pilih Pangkalan Data Access"_s,
                                             u"Pangkalan data Access (*.mdb)"_s)
                          : dialogs.openFile(nullptr, u"Pilih Pangkalan Data Kelumbar"_s,
                                             u"Pangkalan data Kelumbar (*.db)"_s);
            if (source.isEmpty())
                continue;
            QString problem;
            if (pick == 1) {
                // The Access file goes into a file of its own first, which is then copied whole.
                QTemporaryDir dir;
                const QString imported = dir.filePath(u"bil air.db"_s);
                problem = dir.isValid() ? importFile(source, imported, options)
                                        : u"Folder sementara tidak dapat dicipta."_s;
                if (problem.isEmpty())
                    problem = copyFile(imported, *location, options);
            } else {
                problem = copyFile(source, *location, options);
            }
            if (!problem.isEmpty()) {
                dialogs.notice(nullptr, u"Mesej"_s, problem, ui::Icon::Critical);
                continue;
            }
            dialogs.notice(
                nullptr, u"Mesej"_s,
                pick == 1 ? u"Pangkalan data Access telah diimport ke pelayan. Log masuk dengan "
                            "kata laluan yang lama."_s
                          : u"Fail \"%1\" telah disalin ke pelayan. Log masuk dengan kata laluan "
                            "fail itu."_s.arg(source),
                ui::Icon::Information);
            break;
        }
        if (pick != 0)
            return Start::Cancelled;
        const Start made = createNew(*location, dialogs, &error);
        return made == Start::Failed ? fail(error) : made;
    }
    const QString problem = store::checkDatabase(*location);
    if (!problem.isEmpty())
        return fail(problem);
    // A server's database of an older version is brought up to date as the file is, without the
    // file's backup first: the server's steps run in one transaction, which leaves the database
    // as it was when one fails, and the server's own backups are the office's.
    const int version = store::versionAt(*location, &error);
    if (version < 0)
        return fail(error);
    if (version < store::latestVersion()) {
        error = upgradeShown(*location);
        if (!error.isEmpty())
            return fail(error);
    }
    return Start::Ready;
}

} // namespace kelumbar::app
