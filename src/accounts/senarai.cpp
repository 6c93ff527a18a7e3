#include "senarai.h"

#include "store/sqlite_handle.h"
#include "store/schema.h"

#include <QSqlError>

#include <sqlite3.h>

#include <cstring>

using namespace Qt::StringLiterals;

namespace kelumbar::accounts {

namespace {

QString failure(sqlite3* h)
{
    if (!h)
        return store::storeFailure(QSqlError(u"Pangkalan data tidak dibuka."_s, QString()));
    return store::storeFailure(QSqlError(QString(), QString::fromUtf8(sqlite3_errmsg(h)),
                                         QSqlError::StatementError,
                                         QString::number(sqlite3_extended_errcode(h))));
}

// Walks bil_air in the order of adding, straight from SQLite: the rows of one block follow one
// another, so a row is compared with the one before on its bytes and only the first row of
// each run needs a QString. `start` gets each such row's key and Gerai and says whether to
// go on. False with a Malay message when the table cannot be read.
template <typename Start> bool walkRuns(store::Connection& connection, Start start, QString* error)
{
    sqlite3* h = store::sqliteHandle(connection.database());
    const QByteArray sql = u"SELECT \"%2\", \"Gerai\" FROM \"%1\" ORDER BY \"%2\""_s
                               .arg(store::bilAir().name, store::kKey)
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
        if (any && previous.size() == n && (n == 0 || std::memcmp(previous.constData(), p, size_t(n)) == 0))
            continue;
        previous = QByteArray(p ? p : "", n);
        any = true;
        if (!start(qint64(sqlite3_column_int64(st, 0)), QString::fromUtf8(previous))) {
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

} // namespace

bool geraiRuns(store::Connection& connection, QStringList* gerai, QString* error)
{
    QStringList runs;
    if (!walkRuns(
            connection,
            [&](qint64, const QString& g) {
                runs << g;
                return true;
            },
            error))
        return false;
    *gerai = std::move(runs);
    return true;
}

bool firstOfBlock(store::Connection& connection, const QString& block, std::optional<qint64>* key,
                  QString* error)
{
    key->reset();
    // The first row of a run is the first of its block there: the rest of the run is the same text.
    return walkRuns(
        connection,
        [&](qint64 k, const QString& g) {
            if (g.toUpper() != block)
                return true;
            *key = k;
            return false;
        },
        error);
}

} // namespace kelumbar::accounts
