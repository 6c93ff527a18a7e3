#pragma once

#include "ui/context.h"

namespace kelumbar::app {

// Runs the program's windows until the last of them has closed, whichever it is, meanwhile
// checking the backups an earlier run left unchecked; then waits for the checks still running
// and makes the backup of the program's end (when the database changed since the newest
// backup). The exit status of the event loop.
int runUntilLastWindowCloses(const ui::Context& context);

} // namespace kelumbar::app
