#include "store/engine/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace kelumbar::store::files {

QString ownersFolder(const QString& folder)
{
    const QString shown = QDir::toNativeSeparators(folder);
    const QByteArray path = QFile::encodeName(folder);
    if (!QDir().mkpath(QFileInfo(folder).absolutePath()) ||
        (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST))
        return u"Folder \"%1\" tidak dapat dibuat."_s.arg(shown);
    struct stat st
    {
    };
    if (::stat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return u"Folder \"%1\" tidak dapat dibuat."_s.arg(shown);
    if ((st.st_mode & 07777) != 0700 && ::chmod(path.constData(), 0700) != 0)
        return u"Folder \"%1\" tidak dapat dihadkan kepada pemiliknya sahaja."_s.arg(shown);
    return {};
}

int createOwnersFile(const QString& path, QString* error, bool strict)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (error)
            *error = writeFailure(errno, path);
        return -1;
    }
    if (::fchmod(fd, 0600) != 0 && strict) { // a umask may have taken the owner's bits too
        if (error)
            *error = writeFailure(errno, path);
        ::close(fd);
        ::unlink(name.constData());
        return -1;
    }
    return fd;
}

QString writeFailure(int err, const QString& path)
{
    const QString shown = QDir::toNativeSeparators(path);
    switch (err) {
    case ENOSPC:
    case EDQUOT:
        return u"Ruang cakera telah penuh."_s;
    case EROFS:
    case EACCES:
    case EPERM:
        return u"Fail \"%1\" tidak dapat ditulis: folder itu hanya untuk dibaca."_s.arg(shown);
    case EEXIST:
        return u"Fail \"%1\" sudah ada."_s.arg(shown);
    default:
        break;
    }
    return u"Fail \"%1\" tidak dapat ditulis (%2)."_s.arg(
        shown, QString::fromLocal8Bit(std::strerror(err)));
}

QString incompleteWrite(const QString& path)
{
    const QString shown = QDir::toNativeSeparators(path);
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    struct statvfs fs
    {
    };
    if (::statvfs(folder.constData(), &fs) == 0 && quint64(fs.f_bavail) * fs.f_frsize < 256 * 1024)
        return u"Fail \"%1\" tidak dapat ditulis sepenuhnya: ruang cakera telah penuh."_s.arg(
            shown);
    if (::access(folder.constData(), W_OK) != 0) {
        const int err = errno;
        return err == EROFS
                   ? u"Fail \"%1\" tidak dapat ditulis: folder itu hanya untuk dibaca."_s.arg(shown)
                   : u"Fail \"%1\" tidak dapat ditulis: tiada kebenaran menulis dalam folder itu."_s
                         .arg(shown);
    }
    return u"Fail \"%1\" tidak dapat ditulis sepenuhnya."_s.arg(shown);
}

int renameNoReplace(const QString& from, const QString& to)
{
    const QByteArray a = QFile::encodeName(from), b = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without it: a hard link never replaces either; one without links (a
    // USB stick's) is asked first.
    if (::link(a.constData(), b.constData()) == 0)
        return ::unlink(a.constData()), 0;
    if (errno != EPERM && errno != EOPNOTSUPP)
        return errno;
    if (QFileInfo::exists(to))
        return EEXIST;
    return ::rename(a.constData(), b.constData()) == 0 ? 0 : errno;
}

bool syncFolder(const QString& folder)
{
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

void removeWithSides(const QString& path)
{
    for (const auto& suffix : {u""_s, u"-journal"_s, u"-wal"_s, u"-shm"_s})
        QFile::remove(path + suffix);
}

QString freeName(const QString& folder, const QString& stem)
{
    const QDir dir(folder);
    QString name = dir.filePath(stem + u".db"_s);
    for (int n = 2; QFileInfo::exists(name) || QFileInfo::exists(name + u".baru"_s); ++n)
        name = dir.filePath(u"%1-%2.db"_s.arg(stem).arg(n));
    return name;
}

} // namespace kelumbar::store::files
