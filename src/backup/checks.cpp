#include "checks.h"

#include "sandaran.h"
#include "store/engine/server.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>

namespace kelumbar::backup {

namespace {

QString keyOf(const QString& databasePath)
{
    return QFileInfo(databasePath).absoluteFilePath();
}

} // namespace

Checks& Checks::instance()
{
    static Checks* checks = [] {
        static Checks one;
        // Made wherever it is first asked for, perhaps in a thread about to end.
        if (QCoreApplication* app = QCoreApplication::instance())
            one.moveToThread(app->thread());
        return &one;
    }();
    return *checks;
}

Checks::~Checks()
{
    for (auto& [path, d] : m_databases)
        if (d.thread.joinable())
            d.thread.join();
}

// Reads `d`, so the caller must hold m_mutex.
QStringList Checks::toCheck(const QString& databasePath, const Database& d) const
{
    QStringList out;
    for (const Backup& b : unchecked(databasePath))
        if (!d.givenUp.contains(b.path))
            out << b.path;
    return out;
}

void Checks::start(const QString& databasePath)
{
    if (store::isServer(databasePath)) // the backups checked here are files of the SQLite file
        return;
    const QString key = keyOf(databasePath);
    const std::lock_guard lock(m_mutex);
    Database& d = m_databases[key];
    if (d.running) {
        d.again = true;
        return;
    }
    if (toCheck(key, d).isEmpty())
        return;
    // Assigning over a std::thread that is still joinable would terminate the program.
    if (d.thread.joinable())
        d.thread.join(); // ended already: it has only to be let go
    d.running = true;
    d.again = false;
    d.thread = std::thread([this, key] { work(key); });
}

void Checks::work(const QString& databasePath)
{
    for (;;) {
        QStringList files;
        std::function<void(const QString&)> hook;
        {
            const std::lock_guard lock(m_mutex);
            Database& d = m_databases[databasePath];
            files = toCheck(databasePath, d);
            // The decision to stop is made under the lock that start takes. A start that comes
            // earlier sees `running` and sets `again`, which brings one more round; a later one
            // begins a new thread, so no request is lost.
            if (files.isEmpty() && !d.again) {
                d.running = false;
                break;
            }
            d.again = false;
            hook = m_beforeCheck;
        }
        for (const QString& file : std::as_const(files)) {
            if (hook)
                hook(file);
            const QString why = settle(databasePath, file);
            if (why.isEmpty())
                continue;
            const std::lock_guard lock(m_mutex);
            Database& d = m_databases[databasePath];
            d.failures << why;
            // A failed file that still exists is passed over from now on; otherwise it could come
            // up in every round and the loop would not end.
            if (QFileInfo::exists(file))
                d.givenUp.insert(file);
        }
    }
    m_ended.notify_all();
    Q_EMIT finished(databasePath);
}

bool Checks::running(const QString& databasePath)
{
    const std::lock_guard lock(m_mutex);
    const auto it = m_databases.find(keyOf(databasePath));
    return it != m_databases.end() && it->second.running;
}

// Returns at once for a database with no check running.
void Checks::wait(const QString& databasePath)
{
    const QString key = keyOf(databasePath);
    std::unique_lock lock(m_mutex);
    m_ended.wait(lock, [&] {
        const auto it = m_databases.find(key);
        return it == m_databases.end() || !it->second.running;
    });
}

QStringList Checks::takeFailures(const QString& databasePath)
{
    const std::lock_guard lock(m_mutex);
    const auto it = m_databases.find(keyOf(databasePath));
    // The list is emptied as it is handed over, so each failure is told once.
    return it == m_databases.end() ? QStringList() : std::exchange(it->second.failures, {});
}

void Checks::setBeforeCheck(std::function<void(const QString& file)> hook)
{
    // work copies the hook once a round, so a new one takes effect from the next round.
    const std::lock_guard lock(m_mutex);
    m_beforeCheck = std::move(hook);
}

} // namespace kelumbar::backup
