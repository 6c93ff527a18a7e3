#include "dump.h"

#include "dump_link.h"
#include "dump_readback.h"
#include "snapshot.h"
#include "store/engine/files.h"
#include "store/engine/server.h"
#include "store/journal/journal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QVariant>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace kelumbar::backup::dump {

namespace {

// Forces a file written by another process onto the disk; fsync works on the file, not only on
// what this handle wrote. ReadWrite is needed: WriteOnly alone would make Qt empty the file.
bool syncFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadWrite) && ::fsync(f.handle()) == 0;
}

} // namespace

// The folder for the dumps of one database, named after the database within the program's data
// folder. Nothing is created here.
QString folderOf(const QString& location)
{
    const auto s = store::serverAt(location);
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(u"sandaran/"_s + (s ? s->name : QString()));
}

// The path of a PostgreSQL program of exactly the server's major version, in the place where
// Debian's packages put it, or empty with *error set. The version matters because pg_dump refuses
// a server newer than itself.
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
    remember(target, *contents);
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

} // namespace kelumbar::backup::dump
