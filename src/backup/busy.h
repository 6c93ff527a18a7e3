#pragma once

#include "sandaran.h"
#include "ui/dialogs.h"

#include <QString>
#include <functional>

class QWidget;

namespace kelumbar::backup {

// Runs `work` in a thread of its own while the clerk sees the busy pointer and, once it has
// lasted a second, a progress window with `label`; the windows stay painted meanwhile and the
// clerk's clicks wait until it is done. Without windows (no QApplication) it runs here.
// Returns what the work returns.
QString runBusy(QWidget* parent, const QString& label,
                const std::function<QString(const Progress&)>& work,
                const QString& title = QStringLiteral("Sandaran"));

// The program's end: the checks of backups still running, and of any left unchecked, are waited
// for, and those that failed told; then the backup of the end is made when the database changed
// since the newest backup. Both with the busy pointer and their progress window. A failure is
// told, and then the program may end.
void atProgramEnd(const QString& databasePath, ui::Dialogs& dialogs);

// A backup now, before a change to every account, with the busy pointer and its progress
// window. False with the Malay reason when none could be made.
bool beforeAChangeToEveryAccount(const QString& databasePath, QString* error);

} // namespace kelumbar::backup
