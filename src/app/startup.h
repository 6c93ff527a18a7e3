#pragma once

#include "ui/dialogs.h"

#include <QString>

namespace kelumbar::app {

// What the first start, or any start, ends with before the login window opens.
enum class Start {
    Ready,     // the database is there and sound
    Cancelled, // the operator chose not to create a database: nothing was created
    Failed,    // the operator has been told what is wrong; the file is unchanged
};

// Makes sure a sound database is at path: on first start it asks for the first password
// (twice) and creates the database; otherwise it checks the file without changing it.
Start prepareDatabase(const QString& path, ui::Dialogs& dialogs);

} // namespace kelumbar::app
