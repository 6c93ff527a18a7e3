#include "store/engine/server.h"

#include <QAtomicInteger>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QSysInfo>
#include <QUrl>
#include <QUrlQuery>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace kelumbar::store {

namespace {

constexpr auto kScheme = u"postgresql:";

// The bytes of a name PostgreSQL keeps (NAMEDATALEN - 1); it cuts a longer one there.
constexpr qsizetype kNameBytes = 63;

// The longest beginning of `text` in whole letters (code points) whose UTF-8 has at most `bytes`.
QString clippedToBytes(const QString& text, qsizetype bytes)
{
    qsizetype used = 0, end = 0;
    while (end < text.size()) {
        const qsizetype width =
            text[end].isHighSurrogate() && end + 1 < text.size() && text[end + 1].isLowSurrogate()
                ? 2
                : 1;
        const qsizetype size = QStringView(text).mid(end, width).toUtf8().size();
        if (used + size > bytes)
            break;
        used += size;
        end += width;
    }
    return text.left(end);
}

struct Registry
{
    QMutex guard;
    QHash<QString, QString> passwords; // by location
    QHash<QString, QString> counters;  // by connection name
};

Registry& registry()
{
    static Registry r;
    return r;
}

const QStringList& sslModes()
{
    static const QStringList modes{u"disable"_s, u"allow"_s,     u"prefer"_s,
                                   u"require"_s, u"verify-ca"_s, u"verify-full"_s};
    return modes;
}

// A value inside libpq's connection string: in single quotes, its quotes and backslashes escaped.
QString quoted(QString v)
{
    v.replace(u'\\', u"\\\\"_s).replace(u'\'', u"\\'"_s).replace(u';', u' ');
    return u"'%1'"_s.arg(v);
}

// libpq's message without its line breaks and the "FATAL:" of the server.
QString plain(QString text)
{
    text = text.trimmed();
    text.replace(u"\n"_s, u" "_s);
    return text.simplified();
}

} // namespace

QString confPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::ConfigLocation) +
           u"/kelumbar/kelumbar.conf"_s;
}

Choice readConf(const QString& file)
{
    Choice out;
    if (!QFileInfo::exists(file))
        return out;
    QSettings ini(file, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError) {
        out.error = u"Fail tetapan \"%1\" tidak dapat dibaca."_s.arg(file);
        return out;
    }
    ini.beginGroup(u"pangkalan_data"_s);
    const QStringList keys = ini.childKeys();
    const auto text = [&](const QString& key) { return ini.value(key).toString().trimmed(); };
    const auto missing = [&](const QString& key) {
        return u"Fail tetapan \"%1\": kunci \"%2\" tiada dalam kumpulan [pangkalan_data]."_s.arg(
            file, key);
    };
    const auto wrong = [&](const QString& key, const QString& why) {
        return u"Fail tetapan \"%1\": nilai kunci \"%2\" (\"%3\") tidak boleh digunakan: %4"_s.arg(
            file, key, text(key), why);
    };
    if (keys.isEmpty())
        return out;
    if (!keys.contains(u"jenis"_s)) {
        out.error = missing(u"jenis"_s);
        return out;
    }
    const QString jenis = text(u"jenis"_s).toLower();
    if (jenis == u"sqlite")
        return out;
    if (jenis != u"postgresql") {
        out.error = wrong(u"jenis"_s, u"hanya \"sqlite\" atau \"postgresql\"."_s);
        return out;
    }
    Server s;
    for (const QString& key : {u"hos"_s, u"nama"_s, u"pengguna"_s}) {
        if (!keys.contains(key) || text(key).isEmpty()) {
            out.error = missing(key);
            return out;
        }
    }
    s.host = text(u"hos"_s);
    s.name = text(u"nama"_s);
    s.user = text(u"pengguna"_s);
    if (keys.contains(u"port"_s)) {
        bool ok = false;
        const int port = text(u"port"_s).toInt(&ok);
        if (!ok || port < 1 || port > 65535) {
            out.error = wrong(u"port"_s, u"nombor port mesti antara 1 dan 65535."_s);
            return out;
        }
        s.port = port;
    }
    if (keys.contains(u"sslmode"_s)) {
        s.sslmode = text(u"sslmode"_s);
        if (!sslModes().contains(s.sslmode)) {
            out.error =
                wrong(u"sslmode"_s, u"hanya salah satu daripada %1."_s.arg(sslModes().join(u", ")));
            return out;
        }
    }
    s.counter = keys.contains(u"kaunter"_s) ? text(u"kaunter"_s) : QSysInfo::machineHostName();
    if (s.counter.isEmpty() || s.counter.size() > 40 ||
        std::any_of(s.counter.cbegin(), s.counter.cend(), [](QChar c) { return !c.isPrint(); })) {
        out.error =
            wrong(u"kaunter"_s, u"nama kaunter mesti 1 hingga 40 aksara yang boleh dicetak."_s);
        return out;
    }
    out.server = s;
    return out;
}

QString locationOf(const Server& s)
{
    QUrlQuery q;
    q.addQueryItem(u"hos"_s, s.host);
    q.addQueryItem(u"port"_s, QString::number(s.port));
    q.addQueryItem(u"nama"_s, s.name);
    q.addQueryItem(u"pengguna"_s, s.user);
    q.addQueryItem(u"sslmode"_s, s.sslmode);
    q.addQueryItem(u"kaunter"_s, s.counter);
    const QString location = QString::fromUtf16(kScheme) + q.toString(QUrl::FullyEncoded);
    Registry& r = registry();
    const QMutexLocker lock(&r.guard);
    r.passwords.insert(location, s.password);
    return location;
}

bool isServer(const QString& location)
{
    return location.startsWith(QStringView(kScheme));
}

std::optional<Server> serverAt(const QString& location)
{
    if (!isServer(location))
        return std::nullopt;
    const QUrlQuery q(location.mid(QStringView(kScheme).size()));
    const auto item = [&](const QString& key) { return q.queryItemValue(key, QUrl::FullyDecoded); };
    Server s;
    s.host = item(u"hos"_s);
    s.port = item(u"port"_s).toInt();
    s.name = item(u"nama"_s);
    s.user = item(u"pengguna"_s);
    s.sslmode = item(u"sslmode"_s);
    s.counter = item(u"kaunter"_s);
    Registry& r = registry();
    const QMutexLocker lock(&r.guard);
    s.password = r.passwords.value(location);
    return s;
}

Server withDatabase(Server server, const QString& name)
{
    server.name = name;
    return server;
}

bool openServer(QSqlDatabase& db, const Server& s, QString* error, bool* needsPassword)
{
    db.setHostName(s.host);
    db.setPort(s.port);
    db.setDatabaseName(s.name);
    db.setUserName(s.user);
    db.setPassword(s.password);
    QStringList options{u"connect_timeout=10"_s, u"application_name=%1"_s.arg(quoted(clippedToBytes(
                                                     u"kelumbar "_s + s.counter, kNameBytes)))};
    if (!s.sslmode.isEmpty())
        options << u"sslmode=%1"_s.arg(quoted(s.sslmode));
    db.setConnectOptions(options.join(u';'));
    if (needsPassword)
        *needsPassword = false;
    if (!db.open()) {
        const QString why =
            plain(db.lastError().databaseText().isEmpty() ? db.lastError().text()
                                                          : db.lastError().databaseText());
        if (needsPassword)
            *needsPassword =
                why.contains(u"no password supplied"_s) ||
                (!s.password.isEmpty() && why.contains(u"password authentication failed"_s));
        if (error)
            *error = serverFailure(s, why);
        return false;
    }
    Registry& r = registry();
    const QMutexLocker lock(&r.guard);
    r.counters.insert(db.connectionName(), s.counter);
    return true;
}

QString serverFailure(const Server& s, const QString& libpqText)
{
    const QString where =
        s.host.startsWith(u'/') ? u"soket %1"_s.arg(s.host) : u"%1:%2"_s.arg(s.host).arg(s.port);
    return u"Pangkalan data \"%1\" pada pelayan PostgreSQL (%2, pengguna %3) tidak dapat digunakan: %4"_s
        .arg(s.name, where, s.user, libpqText);
}

QString counterOf(const QSqlDatabase& db)
{
    if (db.driverName() != u"QPSQL")
        return {};
    Registry& r = registry();
    const QMutexLocker lock(&r.guard);
    return r.counters.value(db.connectionName());
}

QString counterSchema(const QString& counter)
{
    // A name that fits is "kaunter_" and the counter's name, as it always was: the schemas a
    // server already holds stay the counters' own. A longer one keeps what fits of the name, in
    // whole letters, before a hash of the whole name; it begins "kaunter-", as no schema of a
    // name that fits does.
    const QString plain = u"kaunter_"_s + counter;
    if (plain.toUtf8().size() <= kNameBytes)
        return plain;
    const QString hash = QString::fromLatin1(
        QCryptographicHash::hash(counter.toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
    const QString head = u"kaunter-"_s;
    return head + clippedToBytes(counter, kNameBytes - head.size() - 1 - hash.size()) + u'-' + hash;
}

namespace {

// The presences of this program, by location.
struct Presences
{
    QMutex guard;
    QMultiHash<QString, CounterPresence*> all;
};

Presences& presences()
{
    static Presences p;
    return p;
}

} // namespace

CounterPresence::CounterPresence(QString location) : m_location(std::move(location))
{
    static QAtomicInteger<quint64> counter;
    m_name = u"kelumbar-kaunter-%1"_s.arg(counter.fetchAndAddRelaxed(1));
    Presences& p = presences();
    const QMutexLocker lock(&p.guard);
    p.all.insert(m_location, this);
}

CounterPresence::~CounterPresence()
{
    {
        Presences& p = presences();
        const QMutexLocker lock(&p.guard);
        p.all.remove(m_location, this);
    }
    close();
    if (QSqlDatabase::contains(m_name))
        QSqlDatabase::removeDatabase(m_name);
}

void CounterPresence::close()
{
    // The lock is let go of before the connection closes: the server ends a closed connection's
    // session in its own time, and whoever asks next (a restore's exclusive lock) must find the
    // lock free at once.
    if (QSqlDatabase::contains(m_name)) {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        if (m_held && db.isOpen())
            QSqlQuery(db).exec(u"SELECT pg_advisory_unlock_shared(hashtext('kelumbar'))"_s);
        db.close();
    }
    m_held = false;
    m_backend = 0;
}

bool CounterPresence::hold(QString* error)
{
    if (m_held)
        return true;
    const auto server = serverAt(m_location);
    if (!server) {
        if (error)
            *error = u"Lokasi \"%1\" bukan pelayan PostgreSQL."_s.arg(m_location);
        return false;
    }
    QSqlDatabase db = QSqlDatabase::contains(m_name)
                          ? QSqlDatabase::database(m_name, false)
                          : QSqlDatabase::addDatabase(u"QPSQL"_s, m_name);
    if (!db.isOpen() && !openServer(db, *server, error))
        return false;
    QSqlQuery q(db);
    if (!q.exec(u"SELECT pg_advisory_lock_shared(hashtext('kelumbar')), pg_backend_pid()"_s) ||
        !q.next()) {
        if (error)
            *error = serverFailure(*server, plain(q.lastError().databaseText()));
        return false;
    }
    m_backend = q.value(1).toLongLong();
    m_held = true;
    return true;
}

void CounterPresence::letGo(const QString& location)
{
    Presences& p = presences();
    const QMutexLocker lock(&p.guard);
    for (CounterPresence* c : p.all.values(location))
        c->close();
}

bool CounterPresence::holdAgain(const QString& location, QString* error)
{
    Presences& p = presences();
    const QMutexLocker lock(&p.guard);
    bool ok = true;
    for (CounterPresence* c : p.all.values(location))
        ok = c->hold(error) && ok;
    return ok;
}

QList<qint64> CounterPresence::backends(const QString& location)
{
    Presences& p = presences();
    const QMutexLocker lock(&p.guard);
    QList<qint64> out;
    for (const CounterPresence* c : p.all.values(location))
        if (c->m_held)
            out << c->m_backend;
    return out;
}

} // namespace kelumbar::store
