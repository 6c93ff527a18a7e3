#include "dump.h"

#include "restore.h"
#include "snapshot.h"
#include "store/engine/dialect.h"
#include "store/engine/files.h"
#include "store/engine/server.h"
#include "store/journal/journal.h"
#include "store/schema/connection.h"
#include "store/steps/steps.h"

#include <QAtomicInteger>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QVariant>
#include <algorithm>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace kelumbar::backup::dump {

namespace {

constexpr int kLockWait = 5000; // ms pg_restore and pg_dump may wait for a lock

QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

QString quotedName(const QString& name)
{
    QString n = name;
    return u'"' + n.replace(u'"', u"\"\""_s) + u'"';
}

// The key of a table in Contents: its name in public, "schema.name" elsewhere.
QString tableKey(const QString& schema, const QString& table)
{
    return schema == u"public" ? table : schema + u'.' + table;
}

QString serverText(const QSqlError& e)
{
    const QString t = e.databaseText().isEmpty() ? e.text() : e.databaseText();
    return t.simplified();
}

// A connection of its own to a database of the server, closed with the object.
class Link
{
public:
    explicit Link(store::Server server) : m_server(std::move(server))
    {
        static QAtomicInteger<quint64> counter;
        m_name = u"kelumbar-sandaran-pg-%1"_s.arg(counter.fetchAndAddRelaxed(1));
    }
    ~Link()
    {
        close();
        if (QSqlDatabase::contains(m_name))
            QSqlDatabase::removeDatabase(m_name);
    }
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;

    bool open(QString* error)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QPSQL"_s, m_name);
        return store::openServer(db, m_server, error);
    }
    // Closes the connection; the name goes with the object, once no copy of it is left.
    void close()
    {
        if (QSqlDatabase::contains(m_name))
            QSqlDatabase::database(m_name, false).close();
    }
    QSqlDatabase database() const { return QSqlDatabase::database(m_name, false); }
    const store::Server& server() const { return m_server; }

private:
    store::Server m_server;
    QString m_name;
};

// The environment of pg_dump and pg_restore: the server named in PG* variables, the password
// among them; never on their command line, which every user of the machine can read.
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

// The last lines pg_dump or pg_restore wrote on their error output, for the clerk.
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

// COPY's text form of a field: backslash escapes; \N is null.
QString unescaped(const QByteArray& field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const char c = field[i];
        if (c != '\\' || i + 1 >= field.size()) {
            out += c;
            continue;
        }
        const char n = field[++i];
        switch (n) {
        case 'b':
            out += '\b';
            break;
        case 'f':
            out += '\f';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 't':
            out += '\t';
            break;
        case 'v':
            out += '\v';
            break;
        default:
            out += n;
            break;
        }
    }
    return QString::fromUtf8(out);
}

// One identifier of a COPY line, quoted or not, from `at`; moves `at` past it.
QString identifier(const QString& line, qsizetype& at)
{
    QString out;
    if (at < line.size() && line[at] == u'"') {
        for (++at; at < line.size(); ++at) {
            if (line[at] == u'"') {
                if (at + 1 < line.size() && line[at + 1] == u'"') {
                    out += u'"';
                    ++at;
                    continue;
                }
                ++at;
                break;
            }
            out += line[at];
        }
        return out;
    }
    while (at < line.size() && line[at] != u'.' && line[at] != u' ' && line[at] != u',' &&
           line[at] != u')')
        out += line[at++];
    return out;
}

struct CopyHead
{
    QString schema, table;
    QStringList columns;
};

// "COPY public.sejarah (id, masa, ...) FROM stdin;"
std::optional<CopyHead> copyHead(const QString& line)
{
    if (!line.startsWith(u"COPY "_s) || !line.endsWith(u" FROM stdin;"_s))
        return std::nullopt;
    CopyHead h;
    qsizetype at = 5;
    h.schema = identifier(line, at);
    if (at >= line.size() || line[at] != u'.')
        return std::nullopt;
    ++at;
    h.table = identifier(line, at);
    if (at + 1 < line.size() && line[at] == u' ' && line[at + 1] == u'(') {
        at += 2;
        while (at < line.size() && line[at] != u')') {
            while (at < line.size() && (line[at] == u' ' || line[at] == u','))
                ++at;
            h.columns << identifier(line, at);
        }
    }
    return h;
}

bool syncFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadWrite) && ::fsync(f.handle()) == 0;
}

// A database name of the server (63 bytes at most) from a base and a suffix.
QString databaseName(QString base, const QString& suffix)
{
    while ((base + suffix).toUtf8().size() > 63)
        base.chop(1);
    return base + suffix;
}

QString maintenanceFailure(const QString& why)
{
    return u"Pangkalan data penyelenggaraan pelayan (\"postgres\") tidak dapat dibuka: %1"_s.arg(
        why);
}

// A connection to the server's maintenance database, from which databases are made and renamed.
bool openMaintenance(Link& link, QString* error)
{
    QString why;
    if (link.open(&why))
        return true;
    if (error)
        *error = maintenanceFailure(why);
    return false;
}

// The connections a query found (pid, application_name, usename), each named by its counter
// ("kelumbar <kaunter>"), else by its user and process, leaving out this program's own.
QStringList namesOf(QSqlQuery& q, const QList<qint64>& own)
{
    QStringList out;
    while (q.next()) {
        if (own.contains(q.value(0).toLongLong()))
            continue;
        QString name = q.value(1).toString();
        if (name.startsWith(u"kelumbar "_s))
            name = name.mid(9);
        if (name.isEmpty())
            name = u"%1 (proses %2)"_s.arg(q.value(2).toString()).arg(q.value(0).toLongLong());
        if (!out.contains(name))
            out << name;
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Names of the connections to a database that are not this program's own presences.
QStringList connectedTo(const QSqlDatabase& maintenance, const QString& database,
                        const QList<qint64>& own)
{
    QSqlQuery q(maintenance);
    q.prepare(u"SELECT pid, application_name, usename FROM pg_stat_activity WHERE datname = ? AND "
              "pid <> pg_backend_pid()"_s);
    q.addBindValue(database);
    if (!q.exec())
        return {};
    return namesOf(q, own);
}

QString joined(const QStringList& names)
{
    if (names.size() < 2)
        return names.value(0);
    return names.mid(0, names.size() - 1).join(u", "_s) + u" dan "_s + names.last();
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

// Why the role may not rename the database, before the long steps begin: the server is asked to
// rename it to its own name, which it refuses for the rights first (the owner, CREATEDB) and only
// then for the name taken. Empty when it may.
QString renameRefused(const QSqlDatabase& maintenance, const store::Server& s)
{
    QSqlQuery q(maintenance);
    if (q.exec(u"ALTER DATABASE %1 RENAME TO %1"_s.arg(quotedName(s.name))))
        return {}; // not to be: the name is taken by itself
    const QSqlError e = q.lastError();
    if (e.nativeErrorCode() != u"42501")
        return {};
    return u"Peranan \"%1\" tidak dibenarkan menukar nama pangkalan data \"%2\" (pemiliknya, "
           "dengan hak CREATEDB, diperlukan), maka sandaran tidak dapat dipulihkan ke tempatnya. "
           "Pelayan berkata: %3"_s.arg(s.user, s.name, serverText(e));
}

// The server's refusal of a statement on databases, in Malay with its own words.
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

// What the dumps hold, by their path, size and time of change.
struct Known
{
    QMutex guard;
    QHash<QString, Contents> held;
};

Known& knownDumps()
{
    static Known k;
    return k;
}

QString knownKey(const QString& file)
{
    const QFileInfo f(file);
    return u"%1|%2|%3"_s.arg(f.absoluteFilePath())
        .arg(f.size())
        .arg(f.lastModified().toMSecsSinceEpoch());
}

} // namespace

QString folderOf(const QString& location)
{
    const auto s = store::serverAt(location);
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(u"sandaran/"_s + (s ? s->name : QString()));
}

QString tool(int major, const QString& name, QString* error)
{
    const QString path = u"/usr/lib/postgresql/%1/bin/%2"_s.arg(major).arg(name);
    if (QFileInfo(path).isExecutable())
        return path;
    if (error)
        *error = u"Program %1 bagi PostgreSQL versi %2 (versi pelayan) tiada di komputer ini. "
                 "Pasang pakej Debian \"postgresql-client-%2\" dahulu."_s.arg(name)
                     .arg(major);
    return {};
}

std::optional<Contents> read(const QSqlDatabase& db, QString* error)
{
    const auto fail = [&](const QSqlQuery& q) -> std::optional<Contents> {
        if (error)
            *error =
                u"Pangkalan data pelayan tidak dapat dibaca: %1"_s.arg(serverText(q.lastError()));
        return std::nullopt;
    };
    Contents c;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(u"SELECT n.nspname, c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = "
                "c.relnamespace WHERE c.relkind = 'r' AND n.nspname <> 'information_schema' AND "
                "n.nspname NOT LIKE 'pg\\_%' ORDER BY 1, 2"_s))
        return fail(q);
    QList<std::pair<QString, QString>> tables;
    while (q.next())
        tables.append({q.value(0).toString(), q.value(1).toString()});
    bool journal = false;
    for (const auto& [schema, table] : std::as_const(tables)) {
        if (!q.exec(u"SELECT COUNT(*) FROM %1.%2"_s.arg(quotedName(schema), quotedName(table))) ||
            !q.next())
            return fail(q);
        c.rows.insert(tableKey(schema, table), q.value(0).toLongLong());
        journal = journal || (schema == u"public" && table == store::journal::kTable);
    }
    if (journal) {
        if (!q.exec(u"SELECT id, rantai FROM public.sejarah ORDER BY id DESC LIMIT 1"_s))
            return fail(q);
        if (q.next()) {
            c.journalEnd = q.value(0).toLongLong();
            c.chain = q.value(1).toString();
        }
    }
    QSqlError err;
    c.version = store::versionOf(db, &err);
    if (c.version < 0) {
        if (error)
            *error = u"Pangkalan data pelayan tidak dapat dibaca: %1"_s.arg(serverText(err));
        return std::nullopt;
    }
    return c;
}

std::optional<Contents> readBack(const QString& file, QString* error)
{
    const auto fail = [&](const QString& why) -> std::optional<Contents> {
        if (error)
            *error = u"Sandaran \"%1\" tidak dapat dibaca: %2"_s.arg(shown(file), why);
        return std::nullopt;
    };
    if (!QFileInfo(file).isFile())
        return fail(u"fail tidak dijumpai."_s);
    // pg_restore of any version reads a dump of its own version or older; the newest installed.
    QString restoreTool;
    for (int major = 30; major >= 10 && restoreTool.isEmpty(); --major)
        if (QFileInfo(u"/usr/lib/postgresql/%1/bin/pg_restore"_s.arg(major)).isExecutable())
            restoreTool = u"/usr/lib/postgresql/%1/bin/pg_restore"_s.arg(major);
    if (restoreTool.isEmpty())
        return fail(u"program pg_restore tiada di komputer ini; pasang pakej Debian "
                    "\"postgresql-client\"."_s);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"LC_ALL"_s, u"C"_s);
    p.setProcessEnvironment(env);
    p.start(restoreTool, {u"--data-only"_s, u"--file=-"_s, file});
    if (!p.waitForStarted())
        return fail(u"pg_restore tidak dapat dijalankan."_s);

    Contents c;
    std::optional<CopyHead> in;
    qint64 rows = 0;
    int idColumn = -1, chainColumn = -1, versionColumn = -1;
    bool malformed = false;
    QByteArray pending;
    const auto line = [&](const QByteArray& l) {
        if (!in) {
            if (!l.startsWith("COPY "))
                return;
            in = copyHead(QString::fromUtf8(l));
            if (!in) {
                malformed = true;
                return;
            }
            rows = 0;
            const bool journal = in->schema == u"public" && in->table == store::journal::kTable;
            const bool version = in->schema == u"public" && in->table == u"versi_skema";
            idColumn = journal ? int(in->columns.indexOf(u"id"_s)) : -1;
            chainColumn = journal ? int(in->columns.indexOf(u"rantai"_s)) : -1;
            versionColumn = version ? int(in->columns.indexOf(u"versi"_s)) : -1;
            return;
        }
        if (l == "\\.") {
            c.rows.insert(tableKey(in->schema, in->table), rows);
            in.reset();
            return;
        }
        ++rows;
        if (idColumn >= 0 && chainColumn >= 0) {
            const QList<QByteArray> f = l.split('\t');
            if (f.size() != in->columns.size()) {
                malformed = true;
                return;
            }
            const qint64 id = f[idColumn].toLongLong();
            if (id > c.journalEnd) {
                c.journalEnd = id;
                c.chain = unescaped(f[chainColumn]);
            }
        } else if (versionColumn >= 0) {
            const QList<QByteArray> f = l.split('\t');
            if (f.size() == in->columns.size())
                c.version = f[versionColumn].toInt();
        }
    };
    const auto drain = [&] {
        pending += p.readAllStandardOutput();
        qsizetype start = 0;
        for (qsizetype nl; (nl = pending.indexOf('\n', start)) >= 0; start = nl + 1)
            line(pending.mid(start, nl - start));
        pending.remove(0, start);
    };
    while (p.state() != QProcess::NotRunning) {
        p.waitForReadyRead(1000);
        drain();
    }
    p.waitForFinished(-1);
    drain();
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        const QString said = toolSaid(p);
        return fail(said.isEmpty() ? u"pg_restore gagal."_s : u"pg_restore: %1"_s.arg(said));
    }
    if (malformed || in || !pending.isEmpty())
        return fail(u"kandungannya tidak lengkap."_s);
    return c;
}

std::optional<Contents> known(const QString& file, QString* error)
{
    const QString key = knownKey(file);
    {
        Known& k = knownDumps();
        const QMutexLocker lock(&k.guard);
        if (const auto it = k.held.constFind(key); it != k.held.cend())
            return *it;
    }
    const auto c = readBack(file, error);
    if (c) {
        Known& k = knownDumps();
        const QMutexLocker lock(&k.guard);
        k.held.insert(key, *c);
    }
    return c;
}

std::optional<Contents> write(const QString& location, const QString& target, const Hooks& hooks,
                              const Progress& progress, QString* error)
{
    const auto server = store::serverAt(location);
    if (!server) {
        if (error)
            *error = u"Lokasi \"%1\" bukan pelayan PostgreSQL."_s.arg(location);
        return std::nullopt;
    }
    const QString temporary = target + u".baru"_s;
    const QString folder = QFileInfo(target).absolutePath();
    const auto fail = [&](const QString& why) -> std::optional<Contents> {
        QFile::remove(temporary);
        store::files::syncFolder(folder);
        if (error)
            *error = why;
        return std::nullopt;
    };
    if (QFileInfo::exists(target))
        return fail(u"Fail \"%1\" sudah ada."_s.arg(shown(target)));
    Link link(*server);
    QString why;
    if (!link.open(&why))
        return fail(why);
    const QSqlDatabase db = link.database();
    const int major = majorOf(db, &why);
    if (major == 0)
        return fail(why);
    const QString pgDump = tool(major, u"pg_dump"_s, &why);
    if (pgDump.isEmpty())
        return fail(why);

    // One snapshot: the counts and the journal's end are read in the transaction whose snapshot
    // pg_dump takes, and the transaction stays open while pg_dump reads it.
    QSqlQuery q(db);
    if (!q.exec(u"BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"_s) ||
        !q.exec(u"SELECT pg_export_snapshot()"_s) || !q.next())
        return fail(u"Petikan pangkalan data pelayan tidak dapat diambil: %1"_s.arg(
            serverText(q.lastError())));
    const QString snapshotId = q.value(0).toString();
    q.finish();
    const auto contents = read(db, &why);
    if (!contents)
        return fail(why);
    // What a restore refuses is no backup: the chain of the journal pg_dump reads is whole.
    {
        const auto check = store::journal::verify(db, &why);
        if (!why.isEmpty())
            return fail(u"Sejarah pangkalan data pelayan tidak dapat disemak: %1"_s.arg(why));
        if (!check.whole)
            return fail(u"Sejarah pangkalan data pelayan tidak lengkap: %1"_s.arg(check.why));
    }
    if (hooks.afterSnapshot)
        hooks.afterSnapshot();
    if (progress)
        progress(-1);

    const int fd = store::files::createOwnersFile(temporary, &why);
    if (fd < 0)
        return fail(why);
    ::close(fd);
    QProcess p;
    p.setProcessEnvironment(environmentOf(*server));
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(pgDump, {u"--format=custom"_s, u"--no-password"_s, u"--snapshot=%1"_s.arg(snapshotId),
                     u"--lock-wait-timeout=%1"_s.arg(kLockWait), u"--file=%1"_s.arg(temporary)});
    const bool ran = p.waitForStarted() && p.waitForFinished(-1);
    QSqlQuery(db).exec(u"ROLLBACK"_s);
    link.close();
    if (!ran || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        const QString said = toolSaid(p);
        return fail(u"pg_dump gagal: %1"_s.arg(said.isEmpty() ? p.errorString() : said));
    }
    if (!syncFile(temporary))
        return fail(store::files::writeFailure(errno, temporary));
    if (hooks.afterWrite)
        hooks.afterWrite(temporary);
    const auto back = readBack(temporary, &why);
    if (!back)
        return fail(u"Sandaran yang ditulis tidak dapat dibaca semula. %1"_s.arg(why));
    if (*back != *contents)
        return fail(u"Sandaran yang ditulis tidak sama dengan pangkalan data. %1"_s.arg(
            snapshot::difference(*back, *contents, u"sandaran"_s)));
    if (const int err = store::files::renameNoReplace(temporary, target); err != 0)
        return fail(store::files::writeFailure(err, target));
    // Its name may not be on the disk: no backup made.
    if (const QString unsynced = snapshot::syncFolder(folder); !unsynced.isEmpty()) {
        QFile::remove(target);
        return fail(unsynced);
    }
    Known& k = knownDumps();
    const QMutexLocker lock(&k.guard);
    k.held.insert(knownKey(target), *contents);
    return contents;
}

QString copyTo(const QString& file, const QString& folder, QString* error)
{
    const auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return QString();
    };
    if (!QFileInfo(folder).isDir())
        return fail(u"Folder \"%1\" tidak dijumpai."_s.arg(shown(folder)));
    QString why;
    const auto held = readBack(file, &why);
    if (!held)
        return fail(why);
    const QString base = QFileInfo(file).completeBaseName();
    QString target = QDir(folder).filePath(base + u".dump"_s);
    for (int n = 2; QFileInfo::exists(target) || QFileInfo::exists(target + u".baru"_s); ++n)
        target = QDir(folder).filePath(u"%1-%2.dump"_s.arg(base).arg(n));
    const QString temporary = target + u".baru"_s;
    const auto undo = [&](const QString& reason) {
        QFile::remove(temporary);
        return fail(reason);
    };
    QFile from(file);
    const int fd = store::files::createOwnersFile(temporary, &why, false);
    if (fd < 0)
        return fail(why);
    ::close(fd);
    QFile to(temporary);
    if (!from.open(QIODevice::ReadOnly) || !to.open(QIODevice::WriteOnly))
        return undo(store::files::writeFailure(errno, temporary));
    while (!from.atEnd()) {
        const QByteArray piece = from.read(4 << 20);
        if (piece.isEmpty() && from.error() != QFile::NoError)
            return undo(u"Sandaran \"%1\" tidak dapat dibaca."_s.arg(shown(file)));
        if (to.write(piece) != piece.size())
            return undo(store::files::incompleteWrite(temporary));
    }
    if (!to.flush() || ::fsync(to.handle()) != 0)
        return undo(store::files::writeFailure(errno, temporary));
    to.close();
    const auto copied = readBack(temporary, &why);
    if (!copied)
        return undo(why);
    if (*copied != *held)
        return undo(u"Salinan tidak sama dengan sandaran. %1"_s.arg(
            snapshot::difference(*copied, *held, u"sandaran"_s)));
    if (const int err = store::files::renameNoReplace(temporary, target); err != 0)
        return undo(store::files::writeFailure(err, target));
    if (const QString unsynced = snapshot::syncFolder(folder); !unsynced.isEmpty()) {
        QFile::remove(target);
        store::files::syncFolder(folder);
        return fail(unsynced);
    }
    return target;
}

std::optional<QStringList> othersConnected(const QString& location, QString* error)
{
    const auto server = store::serverAt(location);
    if (!server) {
        if (error)
            *error = u"Lokasi \"%1\" bukan pelayan PostgreSQL."_s.arg(location);
        return std::nullopt;
    }
    Link link(*server);
    if (!link.open(error))
        return std::nullopt;
    // The counters hold the shared advisory lock of one bigint key: its low 32 bits are objid.
    QSqlQuery q(link.database());
    if (!q.exec(u"SELECT DISTINCT l.pid, a.application_name, a.usename FROM pg_locks l JOIN "
                "pg_stat_activity a ON a.pid = l.pid WHERE l.locktype = 'advisory' AND l.granted "
                "AND l.objsubid = 1 AND l.database = (SELECT oid FROM pg_database WHERE datname = "
                "current_database()) AND l.objid::text::bigint = (hashtext('kelumbar')::bigint & "
                "4294967295)"_s)) {
        if (error)
            *error = u"Pelayan tidak dapat memberitahu kaunter yang bersambung: %1"_s.arg(
                serverText(q.lastError()));
        return std::nullopt;
    }
    const QList<qint64> own = store::CounterPresence::backends(location);
    return namesOf(q, own);
}

QString othersText(const QStringList& counters)
{
    return u"Pangkalan data pelayan tidak dapat dipulihkan kerana %1 %2 masih menggunakannya. "
           "Pemulihan memerlukan pangkalan data itu tanpa kaunter lain: minta %3 menutup program "
           "Kelumbar dahulu. Tiada apa-apa yang diubah."_s.arg(
               counters.size() == 1 ? u"kaunter"_s : u"kaunter-kaunter"_s, joined(counters),
               counters.size() == 1 ? u"kaunter itu"_s : u"kaunter-kaunter itu"_s);
}

std::optional<Prepared> prepare(const QString& location, const QString& file, QString* error,
                                const Progress& progress)
{
    const auto fail = [&](const QString& why) -> std::optional<Prepared> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    const auto server = store::serverAt(location);
    if (!server)
        return fail(u"Lokasi \"%1\" bukan pelayan PostgreSQL."_s.arg(location));
    QString why;
    const auto held = readBack(file, &why);
    if (!held)
        return fail(u"Sandaran ini tidak dapat dipulihkan. %1"_s.arg(why));
    if (progress)
        progress(100);
    const auto others = othersConnected(location, &why);
    if (!others)
        return fail(why);
    if (!others->isEmpty())
        return fail(othersText(*others));

    Link maintenance(store::withDatabase(*server, u"postgres"_s));
    if (!openMaintenance(maintenance, &why))
        return fail(why);
    const QSqlDatabase m = maintenance.database();
    if (const QString missing = renameRefused(m, *server); !missing.isEmpty())
        return fail(missing + u" Tiada apa-apa yang diubah."_s);
    int major = majorOf(m, &why);
    const QString pgRestore = major ? tool(major, u"pg_restore"_s, &why) : QString();
    if (pgRestore.isEmpty())
        return fail(why);

    const QString stamp = QDateTime::currentDateTime().toString(u"yyyyMMdd_HHmmss"_s);
    Prepared out;
    out.location = location;
    out.fresh = databaseName(server->name, u"_pulih_"_s + stamp);
    out.aside = databaseName(server->name, u"_lama_"_s + stamp);
    // The new database of the old one's encoding and locale.
    const QString create = [&] {
        QSqlQuery q(m);
        q.prepare(u"SELECT pg_encoding_to_char(encoding), datcollate, datctype FROM pg_database "
                  "WHERE datname = ?"_s);
        q.addBindValue(server->name);
        if (!q.exec() || !q.next())
            return QString();
        return u"CREATE DATABASE %1 TEMPLATE template0 ENCODING '%2' LC_COLLATE '%3' LC_CTYPE "
               "'%4'"_s.arg(quotedName(out.fresh), q.value(0).toString(), q.value(1).toString(),
                            q.value(2).toString());
    }();
    if (create.isEmpty())
        return fail(u"Pangkalan data \"%1\" tidak dijumpai di pelayan."_s.arg(server->name));
    QSqlError err;
    if (!exec(m, create, &err))
        return fail(refusal(err, *server, u"mencipta pangkalan data baharu untuk pemulihan"_s) +
                    u" Tiada apa-apa yang diubah."_s);
    maintenance.close();
    const store::Server fresh = store::withDatabase(*server, out.fresh);
    const auto undo = [&](const QString& reason) {
        dropDatabase(*server, out.fresh);
        return fail(reason + u" Pangkalan data pelayan tidak diubah."_s);
    };
    if (progress)
        progress(200);

    // Restored whole or not at all; the tables are owned by the role that restores them.
    QProcess p;
    p.setProcessEnvironment(environmentOf(fresh));
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(pgRestore, {u"--no-password"_s, u"--no-owner"_s, u"--exit-on-error"_s,
                        u"--single-transaction"_s, u"--dbname="_s, file});
    if (!p.waitForStarted() || !p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit ||
        p.exitCode() != 0) {
        const QString said = toolSaid(p);
        return undo(u"pg_restore gagal: %1"_s.arg(said.isEmpty() ? p.errorString() : said));
    }
    if (progress)
        progress(700);

    // The new database holds what the dump holds, its chain whole.
    {
        Link now(fresh);
        if (!now.open(&why))
            return undo(why);
        const auto restored = read(now.database(), &why);
        if (!restored)
            return undo(why);
        if (*restored != *held)
            return undo(u"Pangkalan data yang dipulihkan tidak sama dengan sandaran. %1"_s.arg(
                snapshot::difference(*restored, *held, u"sandaran"_s)));
        const auto check = store::journal::verify(now.database(), &why);
        if (!why.isEmpty())
            return undo(
                u"Sejarah pangkalan data yang dipulihkan tidak dapat disemak: %1"_s.arg(why));
        if (!check.whole)
            return undo(u"Sejarah sandaran tidak lengkap: %1"_s.arg(check.why));
        out.contents = *restored;

        Link then(*server);
        if (!then.open(&why))
            return undo(why);
        auto lost = receiptsAfter(then.database(), now.database(), &why);
        if (!lost)
            return undo(
                u"Resit pangkalan data semasa tidak dapat dibaca, maka tiada apa-apa dipulihkan. %1"_s
                    .arg(why));
        auto lostNotices = noticesAfter(then.database(), now.database(), &why);
        if (!lostNotices)
            return undo(
                u"Notis pangkalan data semasa tidak dapat dibaca, maka tiada apa-apa dipulihkan. %1"_s
                    .arg(why));
        out.lost = *lost;
        out.lostNotices = *lostNotices;
    }
    // A dump of an older version is brought up to date here, before it takes the old one's
    // name, as a file's copy is before its rename.
    if (!store::upgrade(store::locationOf(fresh), &why))
        return undo(why);
    if (progress)
        progress(850);

    // The numbers issued after the dump are lost to the database put in place, recorded there
    // with the restore's entry, in one transaction.
    {
        store::Connection conn(store::locationOf(fresh));
        const QString now = store::journal::isoTime(store::journal::now());
        for (store::resit::Lost& l : out.lost) {
            if (l.sandaran.isEmpty())
                l.sandaran = out.aside;
            if (l.dipulihkan.isEmpty())
                l.dipulihkan = now;
        }
        for (store::notis::Lost& l : out.lostNotices) {
            if (l.sandaran.isEmpty())
                l.sandaran = out.aside;
            if (l.dipulihkan.isEmpty())
                l.dipulihkan = now;
        }
        const bool recorded =
            conn.open(&why) &&
            conn.write(
                [&](QSqlDatabase& db, QSqlError& e) {
                    if (!store::resit::recordLost(db, out.lost, e) ||
                        !store::notis::recordLost(db, out.lostNotices, e))
                        return false;
                    store::journal::Draft d;
                    d.kind = store::journal::Kind::Pemulihan;
                    d.catatan = u"Dipulihkan daripada \"%1\". Pangkalan data sebelumnya disimpan "
                                "sebagai \"%2\"."_s.arg(QFileInfo(file).fileName(), out.aside);
                    if (!out.lost.isEmpty())
                        d.catatan += u" %1 resit (%2) dikeluarkan selepas sandaran itu dibuat; "
                                     "nombornya tidak akan digunakan lagi."_s.arg(out.lost.size())
                                         .arg(lostRuns(out.lost));
                    if (!out.lostNotices.isEmpty())
                        d.catatan +=
                            u" %1 notis (%2) dikeluarkan selepas sandaran itu dibuat; "
                            "nombornya tidak akan digunakan lagi."_s.arg(out.lostNotices.size())
                                .arg(lostRuns(out.lostNotices));
                    return store::journal::append(db, d, e) != 0;
                },
                &why);
        conn.close();
        if (!recorded)
            return undo(u"Resit atau notis yang hilang tidak dapat direkodkan. %1"_s.arg(why));
    }
    if (progress)
        progress(1000);
    return out;
}

void discard(const Prepared& prepared)
{
    if (const auto server = store::serverAt(prepared.location))
        dropDatabase(*server, prepared.fresh);
}

bool swap(const Prepared& prepared, QString* error)
{
    const auto server = store::serverAt(prepared.location);
    const auto fail = [&](const QString& why) {
        if (server)
            dropDatabase(*server, prepared.fresh);
        if (error)
            *error = why + u" Pangkalan data pelayan tidak diubah."_s;
        return false;
    };
    if (!server)
        return fail(u"Lokasi \"%1\" bukan pelayan PostgreSQL."_s.arg(prepared.location));
    QString why;
    const auto others = othersConnected(prepared.location, &why);
    if (!others)
        return fail(why);
    if (!others->isEmpty())
        return fail(othersText(*others));

    // This program lets go of its own share of the lock; then the lock is taken alone, which no
    // counter holding its share lets happen. Between the lock let go and the rename a counter may
    // connect: the server then refuses the rename, for a database anyone is connected to.
    store::CounterPresence::letGo(prepared.location);
    const auto again = [&] {
        QString ignored;
        store::CounterPresence::holdAgain(prepared.location, &ignored);
    };
    {
        Link alone(*server);
        if (!alone.open(&why)) {
            again();
            return fail(why);
        }
        const bool locked = [&] {
            QSqlQuery q(alone.database());
            return q.exec(u"SELECT pg_try_advisory_lock(hashtext('kelumbar'))"_s) && q.next() &&
                   q.value(0).toBool();
        }();
        if (!locked) {
            alone.close();
            const auto still = othersConnected(prepared.location, &why);
            again();
            return fail(still && !still->isEmpty()
                            ? othersText(*still)
                            : u"Pangkalan data pelayan sedang digunakan oleh kaunter lain."_s);
        }
    }
    Link maintenance(store::withDatabase(*server, u"postgres"_s));
    if (!openMaintenance(maintenance, &why)) {
        again();
        return fail(why);
    }
    const QSqlDatabase m = maintenance.database();
    QSqlError err;
    if (!exec(m,
              u"ALTER DATABASE %1 RENAME TO %2"_s.arg(quotedName(server->name),
                                                      quotedName(prepared.aside)),
              &err)) {
        const QStringList still = connectedTo(m, server->name, {});
        maintenance.close();
        again();
        return fail(err.nativeErrorCode() == u"55006" && !still.isEmpty()
                        ? othersText(still)
                        : refusal(err, *server, u"menukar nama pangkalan data"_s));
    }
    if (!exec(m,
              u"ALTER DATABASE %1 RENAME TO %2"_s.arg(quotedName(prepared.fresh),
                                                      quotedName(server->name)),
              &err)) {
        const QString why2 = refusal(err, *server, u"menukar nama pangkalan data"_s);
        exec(m,
             u"ALTER DATABASE %1 RENAME TO %2"_s.arg(quotedName(prepared.aside),
                                                     quotedName(server->name)),
             nullptr);
        maintenance.close();
        again();
        return fail(why2);
    }
    maintenance.close();
    if (!store::CounterPresence::holdAgain(prepared.location, &why) && error)
        *error = why;
    return true;
}

} // namespace kelumbar::backup::dump
