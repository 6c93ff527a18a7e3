#include "run.h"

#include "backup/busy.h"
#include "backup/checks.h"

#include <QApplication>
#include <QTimer>

namespace kelumbar::app {

int runUntilLastWindowCloses(const ui::Context& context, const std::function<bool()>& ready)
{
    // Backups an earlier run left unchecked are checked meanwhile, once the file is ready.
    bool started = !ready;
    if (ready)
        QTimer::singleShot(0, QCoreApplication::instance(), [&] {
            started = ready();
            if (!started)
                QCoreApplication::exit(1);
            else
                backup::Checks::instance().start(context.databasePath);
        });
    else
        backup::Checks::instance().start(context.databasePath);
    // The login window may close first ("Keluar" closes only it): the program, and its
    // backup, end with the last window.
    const int status = QApplication::exec();
    if (!started)
        return 1;
    // The file's backup of the end.
    backup::atProgramEnd(context.databasePath, *context.dialogs);
    return status;
}

} // namespace kelumbar::app
