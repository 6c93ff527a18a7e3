#include "snapshot_sqlite.h"

#include "store/engine/files.h"
#include "store/schema/connection.h"
#include "store/steps/database.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <sqlite3.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace kelumbar::backup::snapshot {

namespace {

QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

QString sqliteFailure(int code, const QString& detail)
{
    return store::storeFailure(
        QSqlError(detail, detail, QSqlError::StatementError, QString::number(code)));
}

} // namespace

// Reads the file's bytes through the connection's own open file, in its read transaction: no
// second descriptor of the database is opened, whose closing would take the process's locks
// on it away from SQLite. Each piece is hashed as it is written. The copy is of the
// rollback-journal form: a file in WAL mode holds 2 and 2 in bytes 18 and 19 of its header,
// one in that form 1 and 1, and nothing else differs.
bool copyFile(sqlite3* h, int fd, qint64 length, const QString& target, const Progress& progress,
              std::vector<size_t>* pieces, QString* error)
{
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(h, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
        !file->pMethods) {
        if (error)
            *error = u"Pangkalan data tidak dapat dibaca untuk disalin."_s;
        return false;
    }
    QByteArray buffer(int(std::min(kPiece, std::max<qint64>(length, 1))), Qt::Uninitialized);
    pieces->clear();
    pieces->reserve(size_t((length + kPiece - 1) / kPiece));
    for (qint64 at = 0; at < length;) {
        const int n = int(std::min<qint64>(buffer.size(), length - at));
        if (const int rc = file->pMethods->xRead(file, buffer.data(), n, at); rc != SQLITE_OK) {
            if (error)
                *error = u"Pangkalan data tidak dapat dibaca untuk disalin (%1)."_s.arg(
                    sqliteFailure(rc, QString()));
            return false;
        }
        if (at == 0 && n > 19 && buffer[18] == 2 && buffer[19] == 2)
            buffer[18] = buffer[19] = 1;
        pieces->push_back(hashOf(buffer.constData(), n));
        for (int done = 0; done < n;) {
            const ssize_t w = ::pwrite(fd, buffer.constData() + done, size_t(n - done), at + done);
            if (w < 0) {
                if (error)
                    *error = store::files::writeFailure(errno, target);
                return false;
            }
            done += int(w);
        }
        at += n;
        if (progress)
            progress(int(at * 1000 / length));
    }
    return true;
}

// The copy page by page through SQLite's online backup, in the source connection's open read
// transaction, so that it is of the same snapshot however long it takes.
bool copyPages(sqlite3* from, const QString& target, const Progress& progress, QString* error)
{
    sqlite3* to = nullptr;
    int rc =
        sqlite3_open_v2(QFile::encodeName(target).constData(), &to, SQLITE_OPEN_READWRITE, nullptr);
    // The copy is synced once, when it is whole; a journal of its own would only cost time.
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(to, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF", nullptr,
                          nullptr, nullptr);
    sqlite3_backup* b = rc == SQLITE_OK ? sqlite3_backup_init(to, "main", from, "main") : nullptr;
    if (b) {
        while ((rc = sqlite3_backup_step(b, 1024)) == SQLITE_OK)
            if (progress && sqlite3_backup_pagecount(b) > 0)
                progress(1000 - int(qint64(sqlite3_backup_remaining(b)) * 1000 /
                                    sqlite3_backup_pagecount(b)));
        sqlite3_backup_finish(b);
    } else if (rc == SQLITE_OK) {
        rc = sqlite3_errcode(to);
    }
    const QString detail = to ? QString::fromUtf8(sqlite3_errmsg(to)) : QString();
    sqlite3_close(to);
    if (rc != SQLITE_DONE && error)
        *error = sqliteFailure(rc, detail);
    return rc == SQLITE_DONE;
}

// A copy of a database in WAL mode says so in its header, and reading it would make its
// side files; a copy in the rollback-journal form is read with nothing beside it.
bool rollbackForm(const QString& file, QString* error)
{
    sqlite3* h = nullptr;
    int rc =
        sqlite3_open_v2(QFile::encodeName(file).constData(), &h, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(h, "PRAGMA synchronous = OFF; PRAGMA journal_mode = DELETE", nullptr,
                          nullptr, nullptr);
    const QString detail = h ? QString::fromUtf8(sqlite3_errmsg(h)) : QString();
    sqlite3_close(h);
    if (rc != SQLITE_OK && error)
        *error = sqliteFailure(rc, detail);
    return rc == SQLITE_OK;
}

QString integrity(const QString& file)
{
    sqlite3* h = nullptr;
    int rc = sqlite3_open_v2(store::readOnlyName(file).toUtf8().constData(), &h,
                             SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    QStringList found;
    if (rc == SQLITE_OK) {
        // Read through a map of the file: the check then copies no page.
        sqlite3_exec(h, "PRAGMA mmap_size = 2147418112", nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        rc = sqlite3_prepare_v2(h, "PRAGMA integrity_check", -1, &st, nullptr);
        while (rc == SQLITE_OK && (rc = sqlite3_step(st)) == SQLITE_ROW) {
            found << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
            rc = SQLITE_OK;
        }
        if (rc == SQLITE_DONE)
            rc = SQLITE_OK;
        sqlite3_finalize(st);
    }
    QString why;
    if (rc != SQLITE_OK) {
        const int code = h ? sqlite3_extended_errcode(h) & 0xff : rc & 0xff;
        why = code == SQLITE_NOTADB
                  ? u"Fail \"%1\" bukan pangkalan data."_s.arg(shown(file))
                  : u"Fail \"%1\" tidak dapat disemak (%2)"_s.arg(
                        shown(file),
                        sqliteFailure(code, h ? QString::fromUtf8(sqlite3_errmsg(h)) : QString()));
    } else if (found != QStringList{u"ok"_s}) {
        why = u"Fail \"%1\" rosak: %2"_s.arg(shown(file), found.value(0));
        if (found.size() > 1)
            why += u" (dan %1 lagi)"_s.arg(found.size() - 1);
    }
    sqlite3_close(h);
    return why;
}

} // namespace kelumbar::backup::snapshot
