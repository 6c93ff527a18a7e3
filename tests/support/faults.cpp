/*
 * Mounts a 4 MB tmpfs on one temporary folder and binds the same files onto a second one, so that
 * a test can fill the disk, or stop writes on one path while the other still takes them. When the
 * second mount fails the first is given up too, and the destructor closes the kept connection
 * before it unmounts.
 */
#include "faults.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace {

bool run(const QString& program, const QStringList& args, QString* out = nullptr)
{
    QProcess p;
    p.start(program, args);
    // False also when the program cannot be started or runs longer than 10 seconds.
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
    else
        m_viewMounted = run(u"mount"_s, {u"--bind"_s, m_dir.path(), m_view.path()}, &err);
    if (m_mounted && !m_viewMounted) {
        m_why = u"cannot bind-mount a view of the file system (%1)"_s.arg(err);
        run(u"umount"_s, {u"-l"_s, m_dir.path()});
        m_mounted = false;
    }
}

void Faults::keepOpen(const QString& path)
{
    m_keeper = u"faults-keeper"_s;
    QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, m_keeper);
    db.setDatabaseName(path);
    db.open();
    // SQLite opens its file lazily: only a real read makes this connection take hold of the
    // database.
    QSqlQuery q(db);
    q.exec(u"SELECT COUNT(*) FROM Harga"_s);
    q.next();
}

Faults::~Faults()
{
    if (!m_keeper.isEmpty()) {
        QSqlDatabase::database(m_keeper, false).close();
        QSqlDatabase::removeDatabase(m_keeper);
    }
    if (m_viewMounted)
        run(u"umount"_s, {u"-l"_s, m_view.path()});
    if (m_mounted)
        run(u"umount"_s, {u"-l"_s, m_dir.path()});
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
    // A 64 KB block can fail with some room still left, which these small writes use up. The flush
    // matters in both loops: QFile buffers, and a full disk shows only when the bytes go out.
    const QByteArray small(512, 'x');
    while (f.write(small) == small.size() && f.flush()) {
    }
    return true;
}

bool Faults::unfill() { return QFile::remove(QDir(m_dir.path()).filePath(u".fill"_s)); }

bool Faults::readOnly() { return mount({u"-o"_s, u"remount,bind,ro"_s, m_view.path()}); }
bool Faults::writable() { return mount({u"-o"_s, u"remount,bind,rw"_s, m_view.path()}); }

bool Faults::mount(const QStringList& args) { return run(u"mount"_s, args); }

// A rename leaves a program that has the file open with the same file. QFile::rename does not
// overwrite, so restoreFile() fails if a new file has appeared at the path.
bool Faults::removeFile(const QString& path) { return QFile::rename(path, path + u".aside"_s); }
bool Faults::restoreFile(const QString& path) { return QFile::rename(path + u".aside"_s, path); }
