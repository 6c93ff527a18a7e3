#pragma once

#include "sandaran.h"

#include <QString>
#include <QStringList>
#include <functional>

// The restore the clerk asks for, of a backup or of a file from elsewhere, as one operation:
// the windows open on the database refused, the file checked, the two questions, the program
// letting go of the database, the restore itself (of a file, or of a server's dump into a new
// database swapped in), and what the clerk is to be told of it. It knows no widgets: it asks
// and waits through Questions, which the window answers with the dialog interface.
namespace kelumbar::backup {

// What a restore asks of the clerk and of the program around it.
class Questions
{
public:
    virtual ~Questions() = default;

    // "Ya" / "Tidak" under "Pulihkan", Enter answering "Tidak". True on "Ya".
    virtual bool ask(const QString& text) = 0;
    // The names of the windows open on the database, which must be closed before a restore.
    virtual QStringList openWindows() { return {}; }
    // Runs `work` while the clerk waits, told `label` once it lasts; what it returns. The work
    // may be run in a thread of its own; by default it runs here.
    virtual QString whileWaiting(const QString& label,
                                 const std::function<QString(const Progress&)>& work)
    {
        (void)label;
        return work({});
    }
    // The program lets go of the database just before the restore begins to change it, and
    // takes it up again afterwards: `replaced` when another database has been put in place.
    virtual void release() {}
    virtual void resume(bool replaced) { (void)replaced; }
};

struct RestoreOutcome
{
    enum class Kind
    {
        Declined,   // "Tidak" to a question: nothing changed, nothing to tell
        Refused,    // not begun: a window open, another counter connected (a warning)
        Unreadable, // the file or the dump failed its checks before any question (a failure)
        Failed,     // the restore itself failed (a failure); the list may have changed
        Restored,   // done (information): the clerk logs in again
    };
    Kind kind = Kind::Declined;
    // What the clerk is told; empty when Declined.
    QString text;
    // Whether another database is now in place (a restore done, or a file renamed into place
    // whose sync failed): the login window then asks for the password.
    bool replaced = false;
    // Of a restore done: the safety backup of the file as it was, or the name the server's old
    // database now has.
    QString keptAs;
};

// Restores `file` (a backup, or a file picked from elsewhere) in place of the database at
// `databasePath`, asking `questions` on the way. On a file: refused while a window is open on
// it; the file checked (inspect) and the numbers issued since it read; the two questions, the
// first naming those numbers; then restore(). On a server: the same refusal; the dump read
// back and the other counters looked for; the two questions; then dump::prepare() waited for
// and dump::swap() here, in the caller's thread, where this program's presence lives.
RestoreOutcome restoreChosen(const QString& databasePath, const QString& file,
                             Questions& questions);

// The name of a backup for the clerk: "sandaran bertarikh 22/12/2026 17:30:05", or for another
// file its path and when it was last changed.
QString describe(const QString& file);

} // namespace kelumbar::backup
