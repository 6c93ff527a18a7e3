#pragma once

#include "ui/context.h"

#include <functional>

namespace kelumbar::app {

// Runs the program's windows until the last of them has closed, whichever it is, meanwhile
// checking the backups an earlier run left unchecked; then waits for the checks still running
// and makes the backup of the program's end (when the database changed since the newest
// backup). The exit status of the event loop. `ready`, when given, runs once the loop has
// started (the windows shown are on the screen by then); when it says no, the program ends with
// status 1 and no backup.
int runUntilLastWindowCloses(const ui::Context& context, const std::function<bool()>& ready = {});

} // namespace kelumbar::app
