// SQLite's own check of a file (database.h): the one part of the file's start that speaks to
// SQLite's C interface.
#include "store/engine/server.h"
#include "store/schema/connection.h"
#include "store/steps/database.h"

#include <QFileInfo>
#include <QStringList>
#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace kelumbar::store {

QString damageOf(const QString& path, const std::function<void()>& progress)
{
    if (isServer(path) || !QFileInfo::exists(path))
        return {};
    sqlite3* h = nullptr;
    int rc = sqlite3_open_v2(readOnlyName(path).toUtf8().constData(), &h,
                             SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    QStringList found;
    if (rc == SQLITE_OK) {
        // Another connection may be building the WAL's index meanwhile (the start's comparison
        // of what the file keeps runs beside this check): wait for it, never take it for a pass.
        sqlite3_busy_timeout(h, 10000);
        if (progress)
            sqlite3_progress_handler(
                h, 100000,
                [](void* p) {
                    (*static_cast<const std::function<void()>*>(p))();
                    return 0;
                },
                const_cast<std::function<void()>*>(&progress));
        sqlite3_stmt* st = nullptr;
        rc = sqlite3_prepare_v2(h, "PRAGMA quick_check", -1, &st, nullptr);
        while (rc == SQLITE_OK && (rc = sqlite3_step(st)) == SQLITE_ROW) {
            // SQLite heads the findings of each database with a line naming it: no finding.
            for (const QString& line :
                 QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)))
                     .split(u'\n', Qt::SkipEmptyParts))
                if (!line.startsWith(u"*** in database"_s))
                    found << line;
            rc = SQLITE_OK;
        }
        if (rc == SQLITE_DONE)
            rc = SQLITE_OK;
        sqlite3_finalize(st);
    }
    QString why;
    const int code = rc == SQLITE_OK ? SQLITE_OK : (h ? sqlite3_extended_errcode(h) : rc) & 0xff;
    if (code == SQLITE_OK) {
        if (found != QStringList{u"ok"_s} && !found.isEmpty()) {
            why = found.first();
            if (found.size() > 1)
                why += u" (dan %1 lagi)"_s.arg(found.size() - 1);
        }
    } else if (code != SQLITE_NOTADB && code != SQLITE_CANTOPEN && code != SQLITE_PERM &&
               code != SQLITE_AUTH) {
        // A check that could not walk the file whole (a page that cannot be read, SQLite finding
        // it malformed) is no pass.
        why = QString::fromUtf8(h ? sqlite3_errmsg(h) : sqlite3_errstr(rc));
    }
    sqlite3_close(h);
    return why;
}

} // namespace kelumbar::store
