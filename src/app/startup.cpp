#include "startup.h"

#include "backup/busy.h"
#include "store/database.h"
#include "store/password.h"
#include "store/versions.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QProgressDialog>
#include <memory>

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

// Imports the Access file with the busy pointer on and, when it takes a while, a progress
// window; empty when done, else the Malay message.
QString importFile(const QString& source, const QString& path, const StartOptions& options)
{
    std::unique_ptr<QProgressDialog> window;
    if (options.progressWindow && qobject_cast<QApplication*>(QCoreApplication::instance())) {
        window = std::make_unique<QProgressDialog>(u"Pangkalan data Access sedang diimport..."_s,
                                                   QString(), 0, 1000);
        window->setWindowTitle(u"Import"_s);
        window->setWindowModality(Qt::ApplicationModal);
        // Shown only when the import lasts longer than this, as it does for a large file.
        window->setMinimumDuration(1000);
        window->setValue(0);
    }
    const bool busy = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
    if (busy)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const QString message =
        import::importAccess(source, path, options.import, [&](qint64 done, qint64 total) {
            if (window && total > 0)
                window->setValue(int(qMin<qint64>(1000, done * 1000 / total)));
        });
    if (busy)
        QGuiApplication::restoreOverrideCursor();
    return message;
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
        const auto typed = firstPassword(dialogs);
        if (!typed)
            return Start::Cancelled;
        QString error;
        const QString hashed = store::hashPassword(*typed);
        if (hashed.isEmpty() || !store::createDatabase(path, hashed, &error)) {
            dialogs.notice(nullptr, u"Mesej"_s,
                           error.isEmpty() ? u"Kata laluan tidak dapat disulitkan."_s : error,
                           ui::Icon::Critical);
            return Start::Failed;
        }
        return Start::Ready;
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
            error = backup::runBusy(
                nullptr, u"Pangkalan data sedang dikemas kini..."_s,
                [&](const backup::Progress& p) {
                    QString why;
                    return store::upgrade(path, &why, {}, p) ? QString() : why;
                },
                u"Kemas Kini"_s);
    }
    if (!error.isEmpty()) {
        dialogs.notice(nullptr, u"Mesej"_s, error + u"\r\nProgram akan ditutup."_s,
                       ui::Icon::Critical);
        return Start::Failed;
    }
    return Start::Ready;
}

} // namespace kelumbar::app
