#pragma once

#include "store/schema/connection.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>

namespace kelumbar::store {

// The channel on which a server announces every journal entry at its commit, and the payload
// of each: the account's key (or "*": every account), the server process of the connection that
// wrote it, the entry's kind and its counter, separated by '|', the counter last.
inline const QString kChangesChannel = QStringLiteral("kelumbar_akaun");
// Past this many entries in one transaction, one announcement names every account instead.
inline constexpr int kAnnouncedPerTransaction = 100;

// What the stores of other connections changed, as the server announced it since the last time.
struct Changes
{
    // More than could be named: many accounts at once, or announcements that may have been
    // missed while the connection was away.
    bool everything = false;
    QSet<qint64> accounts;
    // An entry that may add, remove or move an account, or rename its block: lists of blocks
    // may differ.
    bool blocks = false;
    QStringList counters; // who changed them, each once

    bool touches(qint64 account) const { return everything || accounts.contains(account); }
    bool isEmpty() const { return !everything && accounts.isEmpty() && !blocks; }
};

// One announcement as the server sends it; false when it is not one of the program's.
struct Announcement
{
    qint64 account = 0; // 0 with `everything`, and for the system values
    bool everything = false;
    qint64 process = 0; // the server process of the connection that stored it
    QString kind, counter;
};
bool parseAnnouncement(const QString& payload, Announcement* out);

// Follows the stores of other connections on a server: a connection of its own listens to the
// announcements of the journal and hands them on, those of one turn of the event loop together.
// Stores made through `own` (the connection of the window, which shows what it stored) are
// passed over. On the file it does nothing: one counter uses it, and its windows read again at
// each activation. A connection the server dropped is opened again and listens again; what was
// announced meanwhile is not known, so that return says everything may have changed.
class Watch : public QObject
{
    Q_OBJECT
public:
    Watch(const QString& location, const Connection* own, QObject* parent = nullptr);
    ~Watch() override;

    bool isWatching() const;
    // While `held` says so (an entry open, a question asked), changes are kept and handed on
    // together once it no longer does.
    void holdWhile(std::function<bool()> held);
    // How often a dropped connection is looked for, and a held change tried again.
    void setCheckInterval(int milliseconds);

Q_SIGNALS:
    void changed(const kelumbar::store::Changes& changes);

private:
    bool listen();
    void heard(const QString& name, const QVariant& payload);
    void check();
    void handOn();
    qint64 ownProcess();

    std::unique_ptr<Connection> m_conn;
    const Connection* m_own = nullptr;
    qint64 m_ownProcess = 0;
    quint64 m_ownGeneration = 0;
    bool m_listening = false;
    std::function<bool()> m_held;
    QList<Announcement> m_heard; // since the last hand-on
    bool m_missed = false;       // the connection came back: announcements may have been missed
    bool m_handOnQueued = false;
    QTimer m_check;
};

} // namespace kelumbar::store

Q_DECLARE_METATYPE(kelumbar::store::Changes)
