#pragma once

#include "import/run.h"
#include "store/engine/server.h"
#include "ui/dialogs.h"

#include <QString>
#include <optional>

namespace kelumbar::app {

// What the first start, or any start, ends with before the login window opens.
enum class Start
{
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

// Which database this start opens, as kelumbar.conf chooses: `server` set when it names one, else
// the file as always. A settings file that cannot serve is told, naming it and the key (Failed);
// nothing changes.
Start chooseDatabase(ui::Dialogs& dialogs, std::optional<store::Server>* server,
                     const QString& conf = store::confPath());

// Makes sure the server's database is sound: opens it, asking for the password in a masked box
// while libpq has none that the server takes (kept in memory only); a database without the
// program's tables gets the first-start choice (create, import the Access file, or copy a
// "bil air.db" onto it); an existing one is checked and brought up to date. `location` is the
// location the windows open.
Start prepareServer(store::Server server, ui::Dialogs& dialogs, QString* location,
                    const StartOptions& options = {});

} // namespace kelumbar::app
