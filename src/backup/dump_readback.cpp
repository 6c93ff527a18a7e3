#include "dump_readback.h"

#include "dump_link.h"
#include "store/journal/journal.h"
#include "store/schema/versions.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

using namespace Qt::StringLiterals;

namespace kelumbar::backup::dump {

namespace {

// The key of a table in Contents: its name in public, "schema.name" elsewhere.
QString tableKey(const QString& schema, const QString& table)
{
    return schema == u"public" ? table : schema + u'.' + table;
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

void remember(const QString& file, const Contents& held)
{
    Known& k = knownDumps();
    const QMutexLocker lock(&k.guard);
    k.held.insert(knownKey(file), held);
}

} // namespace kelumbar::backup::dump
