#pragma once

#include "import/run.h"
#include "ui/dialogs.h"

#include <QString>

namespace kelumbar::app {

// What the first start, or any start, ends with before the login window opens.
enum class Start {
    Ready,     // the database is there and sound
    Cancelled, // the operator chose not to create a database: nothing was created
    Failed,    // the operator has been told what is wrong; the file is unchanged
};

struct StartOptions
{
    // How the import helper is run.
    import::RunOptions import;
    // A progress window while a long import runs (only in a program with windows).
    bool progressWindow = true;
};

// Makes sure a sound database is at path: on first start it offers to create an empty
// database (after asking for the first password twice) or to import the old Access file;
// otherwise it checks the file without changing it.
Start prepareDatabase(const QString& path, ui::Dialogs& dialogs, const StartOptions& options = {});

} // namespace kelumbar::app
