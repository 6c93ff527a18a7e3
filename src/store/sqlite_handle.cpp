#include "sqlite_handle.h"

#include "connection.h"
#include "order.h"
#include "schema.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QVariant>
#include <cstring>
#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace kelumbar::store {

sqlite3* sqliteHandle(const QSqlDatabase& db)
{
    if (!db.isOpen() || !db.driver())
        return nullptr;
    const QVariant v = db.driver()->handle();
    // The type name guards the cast below.
    if (!v.isValid() || std::strcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(v.constData());
}

namespace {

QString failure(sqlite3* h)
{
    if (!h)
        return storeFailure(QSqlError(QStringLiteral("Pangkalan data tidak dibuka."), QString()));
    return storeFailure(QSqlError(QString(), QString::fromUtf8(sqlite3_errmsg(h)),
                                  QSqlError::StatementError,
                                  QString::number(sqlite3_extended_errcode(h))));
}

} // namespace

bool walkGeraiRuns(const QSqlDatabase& db, const QString& table,
                   const std::function<bool(qint64 key, const QString& gerai)>& each,
                   QString* error)
{
    sqlite3* h = sqliteHandle(db);
    const Table* t = findTable(table);
    const QByteArray sql = QStringLiteral("SELECT \"%2\", \"Gerai\" FROM \"%1\" ORDER BY %3")
                               .arg(table, kKey, t ? order::orderBy(db, *t) : u"\"%1\""_s.arg(kKey))
                               .toUtf8();
    sqlite3_stmt* st = nullptr;
    if (!h || sqlite3_prepare_v2(h, sql.constData(), int(sql.size()), &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        if (error)
            *error = failure(h);
        return false;
    }
    QByteArray previous;
    bool any = false;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
        const int n = sqlite3_column_bytes(st, 1);
        if (any && previous.size() == n &&
            (n == 0 || std::memcmp(previous.constData(), p, size_t(n)) == 0))
            continue; // the same block as the row before
        previous = QByteArray(p ? p : "", n);
        any = true;
        if (!each(qint64(sqlite3_column_int64(st, 0)), QString::fromUtf8(previous))) {
            rc = SQLITE_DONE;
            break;
        }
    }
    const bool done = rc == SQLITE_DONE;
    if (!done && error)
        *error = failure(h);
    sqlite3_finalize(st);
    return done;
}

} // namespace kelumbar::store
