#include "run.h"

#include "backup/busy.h"

#include <QApplication>

namespace kelumbar::app {

int runUntilLastWindowCloses(const ui::Context& context)
{
    // The login window may close first ("Keluar" closes only it): the program, and its
    // backup, end with the last window.
    const int status = QApplication::exec();
    backup::atProgramEnd(context.databasePath, *context.dialogs);
    return status;
}

} // namespace kelumbar::app
