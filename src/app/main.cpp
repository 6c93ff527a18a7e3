#include "app/form1.h"
#include "backup/busy.h"
#include "app/logo.h"
#include "app/run.h"
#include "app/startup.h"
#include "app/windows.h"
#include "printing/qt_surface.h"
#include "store/database.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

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
    const QString path = store::defaultDatabasePath();
    QDir().mkpath(QFileInfo(path).absolutePath());

    store::InstanceLock lock(path);
    if (!lock.tryLock()) {
        dialogs.notice(nullptr, u"Mesej"_s, u"Program Kelumbar sudah dibuka."_s, ui::Icon::Exclamation);
        return 1;
    }
    switch (app::prepareDatabase(path, dialogs)) {
    case app::Start::Ready:
        break;
    case app::Start::Cancelled:
        return 0;
    case app::Start::Failed:
        return 1;
    }

    ui::Context context{path, &dialogs, printing::systemPrinters(path)};
    context.backup = [path](QString* error) { return backup::beforeAChangeToEveryAccount(path, error); };
    auto* form1 = new app::Form1(context, app::windows(context));
    if (!form1->load()) {
        delete form1;
        return 1;
    }
    form1->show();
    return app::runUntilLastWindowCloses(context);
}
