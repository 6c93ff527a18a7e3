#include "busy.h"

#include "checks.h"
#include "store/engine/server.h"

#include <QApplication>
#include <QEventLoop>
#include <QProgressDialog>
#include <QThread>
#include <memory>

using namespace Qt::StringLiterals;

namespace kelumbar::backup {

QString runBusy(QWidget* parent, const QString& label,
                const std::function<QString(const Progress&)>& work, const QString& title)
{
    // Here the work gets an empty Progress, so it has to test it before calling it.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return work({});
    QProgressDialog window(label, QString(), 0, 1000, parent);
    window.setWindowTitle(title);
    window.setWindowModality(Qt::ApplicationModal);
    // Otherwise reaching 1000 would reset and hide the window while the work still runs.
    window.setAutoClose(false);
    window.setAutoReset(false);
    // Shown only when the work lasts longer than this.
    window.setMinimumDuration(1000);
    window.setValue(0);
    QProgressDialog* shown = &window; // outlives the work, whose last calls it then drops
    // The work calls this from its own thread, but widgets may be touched only in the window's, so
    // each report is queued there. 250 stands for a quarter done; a negative value turns the bar
    // into a busy one with no end.
    const Progress progress = [shown](int permille) {
        QMetaObject::invokeMethod(
            shown,
            [shown, permille] {
                if (permille < 0) {
                    shown->setRange(0, 0);
                } else {
                    shown->setRange(0, 1000);
                    shown->setValue(permille);
                }
            },
            Qt::QueuedConnection);
    };
    QString result;
    QEventLoop loop;
    std::unique_ptr<QThread> thread(QThread::create([&] { result = work(progress); }));
    // Connected before the start, so even work that ends at once still stops the loop.
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    thread->start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // The finished signal comes just before the thread really ends, and a QThread must not be
    // destroyed while it runs.
    thread->wait();
    QGuiApplication::restoreOverrideCursor();
    return result;
}

void atProgramEnd(const QString& databasePath, ui::Dialogs& dialogs)
{
    if (store::isServer(databasePath)) // a server's database is no file to copy
        return;
    // A backup made without waiting for its check counts only once it passed: the check ends
    // before the program does, and what failed is told.
    Checks& checks = Checks::instance();
    checks.start(databasePath);
    if (checks.running(databasePath))
        runBusy(nullptr, u"Sandaran sedang disemak..."_s, [&](const Progress& p) {
            if (p)
                p(-1);
            checks.wait(databasePath);
            return QString();
        });
    for (const QString& failed : checks.takeFailures(databasePath))
        dialogs.notice(nullptr, u"Mesej"_s, failed, ui::Icon::Critical);
    const QString why =
        runBusy(nullptr, u"Sandaran pangkalan data sedang dibuat..."_s, [&](const Progress& p) {
            // An empty text here means there is nothing new to copy, and counts as success.
            if (!changedSinceNewest(databasePath))
                return QString();
            Options o;
            o.progress = p;
            QString error;
            return make(databasePath, &error, o) ? QString() : error;
        });
    if (!why.isEmpty())
        dialogs.notice(
            nullptr, u"Mesej"_s,
            u"Sandaran tidak dapat dibuat semasa program ditutup. %1\r\nSandaran yang lama tidak diubah."_s
                .arg(why),
            ui::Icon::Critical);
}

bool beforeAChangeToEveryAccount(const QString& databasePath, QString* error)
{
    const QString why =
        runBusy(nullptr, QStringLiteral("Sandaran sedang dibuat..."), [&](const Progress& p) {
            Options o;
            o.progress = p;
            QString e;
            return make(databasePath, &e, o) ? QString() : e;
        });
    if (error)
        *error = why;
    return why.isEmpty();
}

} // namespace kelumbar::backup
