#include "store/schema/watch.h"

#include "store/engine/server.h"
#include "store/schema/entries.h"

#include <QSqlDriver>
#include <QSqlQuery>
#include <QVariant>

using namespace Qt::StringLiterals;

namespace kelumbar::store {

namespace {

// The kinds that change an account's figures only: no list of blocks differs after them.
bool figuresOnly(const QString& kind)
{
    using K = journal::Kind;
    const auto k = journal::kindNamed(kind);
    if (!k)
        return false;
    switch (*k) {
    case K::BacaanBaru:
    case K::BilTetap:
    case K::Bayaran:
    case K::UbahHarga:
    case K::CajMinimum:
    case K::Tetapan:
    case K::TukarKataLaluan:
    case K::BatalBayaran:
    case K::NotisPeringatan:
    case K::NotisPemotongan:
    case K::PembetulanBacaan:
    case K::BatalBacaan:
    case K::TukarMeter:
    case K::BacaanAnggaran:
    // The users change no account.
    case K::PenggunaBaru:
    case K::UbahPengguna:
    case K::SetKataLaluan:
    case K::LogMasuk:
    case K::LogMasukGagal:
        return true;
    default:
        return false;
    }
}

} // namespace

bool parseAnnouncement(const QString& payload, Announcement* out)
{
    const QStringList parts = payload.split(u'|');
    if (parts.size() < 4)
        return false;
    Announcement a;
    bool ok = true;
    if (parts[0] == u"*")
        a.everything = true;
    else
        a.account = parts[0].toLongLong(&ok);
    if (!ok)
        return false;
    a.process = parts[1].toLongLong(&ok);
    if (!ok)
        return false;
    a.kind = parts[2];
    a.counter = parts.mid(3).join(u'|');
    *out = a;
    return true;
}

Watch::Watch(const QString& location, const Connection* own, QObject* parent)
    : QObject(parent), m_own(own)
{
    qRegisterMetaType<Changes>();
    m_check.setInterval(2000);
    connect(&m_check, &QTimer::timeout, this, &Watch::check);
    if (!isServer(location))
        return;
    m_conn = std::make_unique<Connection>(location);
    listen();
    m_check.start();
}

Watch::~Watch() = default;

bool Watch::isWatching() const
{
    return m_listening && m_conn && m_conn->isOpen();
}

void Watch::holdWhile(std::function<bool()> held)
{
    m_held = std::move(held);
}

void Watch::setCheckInterval(int milliseconds)
{
    m_check.setInterval(milliseconds);
}

bool Watch::listen()
{
    m_listening = false;
    if (!m_conn->open(nullptr))
        return false;
    QSqlDriver* driver = m_conn->database().driver();
    connect(driver, &QSqlDriver::notification, this,
            [this](const QString& name, QSqlDriver::NotificationSource, const QVariant& payload) {
                heard(name, payload);
            });
    m_listening = driver->subscribeToNotification(kChangesChannel);
    return m_listening;
}

void Watch::heard(const QString& name, const QVariant& payload)
{
    Announcement a;
    if (name != kChangesChannel || !parseAnnouncement(payload.toString(), &a))
        return;
    m_heard << a;
    if (!m_handOnQueued) {
        // Every announcement the connection has read arrives before the queued hand-on: a
        // transaction's entries are handed on together.
        m_handOnQueued = true;
        QMetaObject::invokeMethod(this, &Watch::handOn, Qt::QueuedConnection);
    }
}

void Watch::check()
{
    // The driver knows without asking the server: the connection's end was read when it came.
    if (!m_listening || !m_conn->isOpen()) {
        const bool wasListening = m_listening;
        m_conn->close();
        if (listen() && wasListening)
            m_missed = true;
        // A first listening that failed: what the window showed was read when it opened, so
        // nothing was missed before this connection first listened.
    }
    if ((m_missed || !m_heard.isEmpty()) && !m_handOnQueued)
        handOn();
}

void Watch::handOn()
{
    m_handOnQueued = false;
    if (m_heard.isEmpty() && !m_missed)
        return;
    if (m_held && m_held())
        return; // tried again at the next check
    Changes c;
    c.everything = m_missed;
    const qint64 own = ownProcess();
    for (const Announcement& a : std::as_const(m_heard)) {
        if (own != 0 && a.process == own)
            continue;
        c.everything = c.everything || a.everything;
        if (!a.everything)
            c.accounts.insert(a.account);
        c.blocks = c.blocks || a.everything || !figuresOnly(a.kind);
        if (!c.counters.contains(a.counter))
            c.counters << a.counter;
    }
    if (c.everything)
        c.blocks = true;
    m_heard.clear();
    m_missed = false;
    if (!c.isEmpty())
        Q_EMIT changed(c);
}

qint64 Watch::ownProcess()
{
    if (!m_own || !m_own->isOpen())
        return 0;
    if (m_ownProcess != 0 && m_ownGeneration == m_own->generation())
        return m_ownProcess;
    QSqlQuery q(m_own->database());
    q.setForwardOnly(true);
    if (!q.exec(u"SELECT pg_backend_pid()"_s) || !q.next())
        return 0;
    m_ownProcess = q.value(0).toLongLong();
    m_ownGeneration = m_own->generation();
    return m_ownProcess;
}

} // namespace kelumbar::store
