#include "run.h"

#include "store/steps/database.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace kelumbar::import {

namespace {

void removeTemporary(const QString& temp)
{
    // The side files that SQLite names after a database go too: a journal left by an earlier run
    // could be applied to a new database of the same name.
    for (const auto& suffix : {u""_s, u"-wal"_s, u"-shm"_s, u"-journal"_s})
        QFile::remove(temp + suffix);
}

// What the helper said on standard output.
struct Report
{
    bool ok = false;
    bool failed = false;
    QString message;
};

// A line that is just "fail" wins over any "ok", and all that follows it is the message, which may
// therefore run over several lines.
Report parse(const QByteArray& output)
{
    Report r;
    const qsizetype fail = output.startsWith("fail\n") ? 0 : output.indexOf("\nfail\n");
    if (fail >= 0) {
        r.failed = true;
        // The marker is 5 bytes at the start and 6 with a newline before it: in "x\nfail\nabc" it
        // is found at 1 and the message begins at 7.
        r.message = QString::fromUtf8(output.mid(fail + (fail == 0 ? 5 : 6))).trimmed();
        return r;
    }
    const QList<QByteArray> lines = output.split('\n');
    for (const QByteArray& line : lines)
        if (line == "ok" || line.startsWith("ok "))
            r.ok = true;
    return r;
}

} // namespace

// The path returned need not exist or be executable; importAccess tests it before use.
QString helperPath()
{
    const QString beside = QCoreApplication::applicationDirPath() + u"/kelumbar-import"_s;
    if (QFileInfo(beside).isExecutable())
        return beside;
#ifdef KELUMBAR_IMPORT_HELPER
    return QStringLiteral(KELUMBAR_IMPORT_HELPER);
#else
    return beside;
#endif
}

QString temporaryPath(const QString& target)
{
    return target + u".import"_s;
}

QString importAccess(const QString& source, const QString& target, const RunOptions& options,
                     const Progress& progress)
{
    if (QFileInfo::exists(target))
        return u"Pangkalan data \"%1\" sudah ada: import tidak dijalankan."_s.arg(target);
    const QString folder = QFileInfo(target).absolutePath();
    if (!QDir().mkpath(folder))
        return u"Folder \"%1\" tidak dapat dicipta."_s.arg(folder);
    const QString helper = options.helper.isEmpty() ? helperPath() : options.helper;
    if (!QFileInfo(helper).isExecutable())
        return u"Program import \"%1\" tidak dijumpai. Pangkalan data tidak dapat diimport."_s.arg(
            helper);

    const QString temp = temporaryPath(target);
    removeTemporary(temp);

    QProcess child;
    child.setProgram(helper);
    child.setArguments({source, temp});
    child.setStandardInputFile(QProcess::nullDevice());
    child.setStandardErrorFile(QProcess::nullDevice());

    QEventLoop loop;
    // What the helper said besides its progress lines, and a line not yet complete.
    QByteArray output, partial;
    bool timedOut = false;
    QTimer quiet;
    quiet.setSingleShot(true);
    quiet.setInterval(options.quietLimitMs);
    QTimer overall;
    overall.setSingleShot(true);
    overall.setInterval(options.limitMs);
    const auto stop = [&] {
        timedOut = true;
        child.kill();
    };
    QObject::connect(&quiet, &QTimer::timeout, &loop, stop);
    QObject::connect(&overall, &QTimer::timeout, &loop, stop);
    const auto take = [&] {
        partial += child.readAllStandardOutput();
        qsizetype start = 0;
        for (qsizetype end; (end = partial.indexOf('\n', start)) >= 0; start = end + 1) {
            const QByteArray line = partial.mid(start, end - start);
            if (!line.startsWith("progress ")) {
                output += line + '\n';
                continue;
            }
            const QList<QByteArray> parts = line.split(' ');
            if (progress && parts.size() == 3)
                progress(parts[1].toLongLong(), parts[2].toLongLong());
        }
        partial.remove(0, start);
    };
    QObject::connect(&child, &QProcess::readyReadStandardOutput, &loop, [&] {
        take();
        quiet.start();
    });
    QObject::connect(&child, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&child, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            loop.quit();
    });

    child.start(QIODevice::ReadOnly);
    quiet.start();
    overall.start();
    if (child.state() != QProcess::NotRunning || child.error() != QProcess::FailedToStart)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    quiet.stop();
    overall.stop();
    if (child.state() != QProcess::NotRunning) {
        child.kill();
        child.waitForFinished(5000);
    }
    take();
    output += partial;

    QString message;
    if (child.error() == QProcess::FailedToStart) {
        message =
            u"Program import \"%1\" tidak dapat dijalankan. Pangkalan data tidak dapat diimport."_s
                .arg(helper);
    } else if (timedOut) {
        message =
            u"Fail \"%1\" terlalu lama dibaca, lalu import dihentikan. Fail itu mungkin rosak."_s
                .arg(source);
    } else {
        const Report r = parse(output);
        if (child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0 && r.ok)
            message.clear();
        else if (r.failed && !r.message.isEmpty())
            message = r.message;
        else
            message = u"Fail \"%1\" tidak dapat dibaca: fail itu mungkin rosak."_s.arg(source);
    }
    // The helper closed the new database whole: nothing of it is left in a side file.
    if (message.isEmpty() && QFileInfo::exists(temp + u"-wal"_s))
        message = u"Pangkalan data baharu tidak ditutup dengan sempurna."_s;
    if (message.isEmpty()) {
        message = store::checkDatabase(temp);
        // The check reads through empty side files of its own; they go before the rename.
        if (QFileInfo(temp + u"-wal"_s).size() == 0) {
            QFile::remove(temp + u"-wal"_s);
            QFile::remove(temp + u"-shm"_s);
        }
    }
    if (message.isEmpty() && !QFile::rename(temp, target))
        message = u"Fail \"%1\" tidak dapat dicipta."_s.arg(target);
    if (!message.isEmpty()) {
        removeTemporary(temp);
        return message;
    }
    return {};
}

} // namespace kelumbar::import
