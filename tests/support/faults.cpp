#include "faults.h"

#include <QDir>
#include <QFile>
#include <QProcess>

using namespace Qt::StringLiterals;

namespace {

bool run(const QString& program, const QStringList& args, QString* out = nullptr)
{
    QProcess p;
    p.start(program, args);
    const bool ok = p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (out)
        *out = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
    return ok;
}

} // namespace

Faults::Faults()
{
    QString err;
    m_mounted = run(u"mount"_s, {u"-t"_s, u"tmpfs"_s, u"-o"_s, u"size=4m,mode=0755"_s, u"tmpfs"_s, m_dir.path()}, &err);
    if (!m_mounted)
        m_why = u"cannot mount a small file system here (%1)"_s.arg(err.isEmpty() ? u"mount failed"_s : err);
}

Faults::~Faults()
{
    if (m_mounted) {
        writable();
        run(u"umount"_s, {u"-l"_s, m_dir.path()});
    }
}

bool Faults::fill()
{
    // Fill every block that is left.
    QFile f(QDir(m_dir.path()).filePath(u".fill"_s));
    if (!f.open(QIODevice::WriteOnly))
        return false;
    const QByteArray block(64 * 1024, 'x');
    while (f.write(block) == block.size() && f.flush()) {
    }
    const QByteArray small(512, 'x');
    while (f.write(small) == small.size() && f.flush()) {
    }
    return true;
}

bool Faults::unfill() { return QFile::remove(QDir(m_dir.path()).filePath(u".fill"_s)); }

bool Faults::readOnly() { return mount({u"-o"_s, u"remount,ro"_s, m_dir.path()}); }
bool Faults::writable() { return mount({u"-o"_s, u"remount,rw"_s, m_dir.path()}); }

bool Faults::mount(const QStringList& args) { return run(u"mount"_s, args); }

bool Faults::removeFile(const QString& path) { return QFile::rename(path, path + u".aside"_s); }
bool Faults::restoreFile(const QString& path) { return QFile::rename(path + u".aside"_s, path); }
