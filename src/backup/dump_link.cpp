#include "dump_link.h"

#include <QAtomicInteger>
#include <QDir>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

using namespace Qt::StringLiterals;

namespace kelumbar::backup::dump {

QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

QString quotedName(const QString& name)
{
    QString n = name;
    return u'"' + n.replace(u'"', u"\"\""_s) + u'"';
}

QString serverText(const QSqlError& e)
{
    const QString t = e.databaseText().isEmpty() ? e.text() : e.databaseText();
    return t.simplified();
}

Link::Link(store::Server server) : m_server(std::move(server))
{
    static QAtomicInteger<quint64> counter;
    m_name = u"kelumbar-sandaran-pg-%1"_s.arg(counter.fetchAndAddRelaxed(1));
}

Link::~Link()
{
    close();
    if (QSqlDatabase::contains(m_name))
        QSqlDatabase::removeDatabase(m_name);
}

bool Link::open(QString* error)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(u"QPSQL"_s, m_name);
    return store::openServer(db, m_server, error);
}

void Link::close()
{
    if (QSqlDatabase::contains(m_name))
        QSqlDatabase::database(m_name, false).close();
}

QProcessEnvironment environmentOf(const store::Server& s)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& key : env.keys())
        if (key.startsWith(u"PG"_s) && key != u"PGPASSFILE")
            env.remove(key);
    env.insert(u"PGHOST"_s, s.host);
    env.insert(u"PGPORT"_s, QString::number(s.port));
    env.insert(u"PGUSER"_s, s.user);
    env.insert(u"PGDATABASE"_s, s.name);
    if (!s.sslmode.isEmpty())
        env.insert(u"PGSSLMODE"_s, s.sslmode);
    if (!s.password.isEmpty())
        env.insert(u"PGPASSWORD"_s, s.password);
    env.insert(u"PGAPPNAME"_s, (u"kelumbar "_s + s.counter + u" (sandaran)"_s).left(60));
    env.insert(u"PGCONNECT_TIMEOUT"_s, u"10"_s);
    env.insert(u"PGOPTIONS"_s, u"-c lock_timeout=%1"_s.arg(kLockWait));
    return env;
}

QString toolSaid(QProcess& p)
{
    QStringList lines =
        QString::fromUtf8(p.readAllStandardError()).split(u'\n', Qt::SkipEmptyParts);
    if (lines.size() > 3)
        lines = lines.mid(lines.size() - 3);
    return lines.join(u' ').simplified();
}

int majorOf(const QSqlDatabase& db, QString* error)
{
    QSqlQuery q(db);
    if (!q.exec(u"SELECT current_setting('server_version_num')::integer"_s) || !q.next()) {
        if (error)
            *error =
                u"Versi pelayan PostgreSQL tidak dapat dibaca: %1"_s.arg(serverText(q.lastError()));
        return 0;
    }
    return q.value(0).toInt() / 10000;
}

namespace {

QString maintenanceFailure(const QString& why)
{
    return u"Pangkalan data penyelenggaraan pelayan (\"postgres\") tidak dapat dibuka: %1"_s.arg(
        why);
}

} // namespace

bool openMaintenance(Link& link, QString* error)
{
    QString why;
    if (link.open(&why))
        return true;
    if (error)
        *error = maintenanceFailure(why);
    return false;
}

bool exec(const QSqlDatabase& db, const QString& sql, QSqlError* err)
{
    QSqlQuery q(db);
    if (q.exec(sql))
        return true;
    if (err)
        *err = q.lastError();
    return false;
}

void dropDatabase(const store::Server& server, const QString& name)
{
    Link m(store::withDatabase(server, u"postgres"_s));
    if (m.open(nullptr))
        exec(m.database(), u"DROP DATABASE IF EXISTS %1"_s.arg(quotedName(name)), nullptr);
}

QString refusal(const QSqlError& e, const store::Server& s, const QString& what)
{
    const QString code = e.nativeErrorCode();
    if (code == u"42501")
        return u"Peranan \"%1\" tidak dibenarkan %2 (hak CREATEDB atau pemilik pangkalan data "
               "diperlukan). Pelayan berkata: %3"_s.arg(s.user, what, serverText(e));
    if (code == u"55006")
        return u"Pangkalan data masih digunakan, maka ia tidak dapat %1. Pelayan berkata: %2"_s.arg(
            what, serverText(e));
    return u"Pelayan tidak dapat %1: %2"_s.arg(what, serverText(e));
}

} // namespace kelumbar::backup::dump
