#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace kelumbar::backup {

// The integrity_check of the backups made without the clerk waiting for it (Options::checkLater),
// and of those a program left unchecked when it ended before their check did. One thread per
// database checks them, oldest first, until none is left (settle): one that passes becomes a
// backup, one that fails is removed and the sentence for the clerk is kept until asked for.
class Checks : public QObject
{
    Q_OBJECT

public:
    // The checks of the program.
    static Checks& instance();
    ~Checks() override;

    // Begins checking the unchecked backups of the database, when there are any; a check already
    // running takes up those made since before it ends.
    void start(const QString& databasePath);
    bool running(const QString& databasePath);
    // Returns once no check of the database runs.
    void wait(const QString& databasePath);
    // The sentences of the backups that failed since last asked, oldest first.
    QStringList takeFailures(const QString& databasePath);

    // For tests: called in the checking thread with each unchecked backup before its check.
    void setBeforeCheck(std::function<void(const QString& file)> hook);

Q_SIGNALS:
    // The checks of the database ended, from their thread.
    void finished(const QString& databasePath);

private:
    Checks() = default;
    struct Database
    {
        std::thread thread;
        bool running = false;
        bool again = false;
        QStringList failures;
        QSet<QString> givenUp; // failed and could not be removed: not taken up again
    };
    void work(const QString& databasePath);
    QStringList toCheck(const QString& databasePath, const Database& d) const;

    std::mutex m_mutex;
    std::condition_variable m_ended;
    std::map<QString, Database> m_databases; // by the database's absolute path
    std::function<void(const QString&)> m_beforeCheck;
};

} // namespace kelumbar::backup
