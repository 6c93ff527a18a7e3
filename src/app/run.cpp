#include "run.h"

#include "backup/busy.h"
#include "backup/checks.h"

#include <QApplication>

namespace kelumbar::app {

int runUntilLastWindowCloses(const ui::Context& context)
{
    // Backups an earlier run left unchecked are checked meanwhile.
    backup::Checks::instance().start(context.databasePath);
    // The login window may close first ("Keluar" closes only it): the program, and its
    // backup, end with the last window.
    const int status = QApplication::exec();
    backup::atProgramEnd(context.databasePath, *context.dialogs);
    return status;
}

} // namespace kelumbar::app
