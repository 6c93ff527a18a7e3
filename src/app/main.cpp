#include "app/form1.h"
#include "app/logo.h"
#include "app/run.h"
#include "app/startup.h"
#include "app/windows.h"
#include "backup/busy.h"
#include "printing/qt_surface.h"
#include "store/engine/server.h"
#include "store/steps/database.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <optional>

using namespace Qt::StringLiterals;
using namespace kelumbar;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"kelumbar"_s);
    QApplication::setApplicationDisplayName(u"Kelumbar"_s);
    QGuiApplication::setDesktopFileName(u"kelumbar"_s); // the menu entry, for the window's icon
    QApplication::setWindowIcon(app::logoIcon());

    ui::MessageBoxDialogs dialogs;
    std::optional<store::Server> server;
    if (app::chooseDatabase(dialogs, &server) != app::Start::Ready)
        return 1;
    QString path = store::defaultDatabasePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QString printouts = path; // printouts go beside the data folder's file on a server too

    std::optional<store::InstanceLock> lock;
    std::optional<store::CounterPresence> presence;
    bool existed = true;
    if (server) {
        // On a server many copies run at once; each holds the counters' shared lock for its run.
        switch (app::prepareServer(*server, dialogs, &path)) {
        case app::Start::Ready:
            break;
        case app::Start::Cancelled:
            return 0;
        case app::Start::Failed:
            return 1;
        }
        presence.emplace(path);
        QString error;
        if (!presence->hold(&error)) {
            dialogs.notice(nullptr, u"Mesej"_s, error, ui::Icon::Critical);
            return 1;
        }
    } else {
        lock.emplace(path);
        if (!lock->tryLock()) {
            dialogs.notice(nullptr, u"Mesej"_s, u"Program Kelumbar sudah dibuka."_s,
                           ui::Icon::Exclamation);
            return 1;
        }
        // A new file is made or imported before any window, as the first start asks. A file that
        // is there already is checked, and brought up to date, right after the login window
        // shows: the window takes no input until then.
        existed = QFileInfo::exists(path);
        if (!existed) {
            switch (app::prepareDatabase(path, dialogs)) {
            case app::Start::Ready:
                break;
            case app::Start::Cancelled:
                return 0;
            case app::Start::Failed:
                return 1;
            }
        }
    }

    ui::Context context{path, &dialogs, printing::systemPrinters(printouts)};
    // The safety net before a change to every account: a checked backup of the file, or a dump
    // of the server's database.
    context.backup = [path](QString* error) {
        return backup::beforeAChangeToEveryAccount(path, error);
    };
    auto* form1 = new app::Form1(context, app::windows(context));
    form1->setEnabled(false);
    form1->show();
    return app::runUntilLastWindowCloses(context, [&] {
        if ((!server && existed && app::prepareDatabase(path, dialogs) != app::Start::Ready) ||
            !form1->load())
            return false;
        form1->setEnabled(true);
        form1->activateWindow();
        return true;
    });
}
