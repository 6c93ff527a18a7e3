// The checks' reads on the SQLite file, through SQLite's C interface: the rows walked from inside
// SQLite, the journal's readings in ranges of accounts on connections of their own at once.
#include "selection_rows.h"
#include "store/engine/sqlite_handle.h"
#include "store/schema/connection.h"
#include "store/schema/versions.h"

#include <QSqlError>
#include <algorithm>
#include <functional>
#include <sqlite3.h>
#include <thread>

using namespace Qt::StringLiterals;

namespace kelumbar::checks::pieces {

namespace {

QString sqliteFailure(sqlite3* h)
{
    return store::storeFailure(QSqlError(
        QString(), h ? QString::fromUtf8(sqlite3_errmsg(h)) : u"Pangkalan data tidak dibuka."_s,
        QSqlError::StatementError, h ? QString::number(sqlite3_extended_errcode(h)) : QString()));
}

// The values of one row, as SQLite hands them to a function.
class Values
{
public:
    explicit Values(sqlite3_value** v) : m_v(v) {}
    QByteArrayView bytes(int i) const
    {
        const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(m_v[i]));
        return QByteArrayView(p, p ? sqlite3_value_bytes(m_v[i]) : 0);
    }
    QString text(int i) const { return QString::fromUtf8(bytes(i)); }
    qint64 integer(int i) const { return sqlite3_value_int64(m_v[i]); }
    bool isNull(int i) const { return sqlite3_value_type(m_v[i]) == SQLITE_NULL; }

private:
    sqlite3_value** m_v;
};

// Hands every row of `from` to `each`, from inside SQLite: the rows are the arguments of an
// aggregate function of the connection's own, so that SQLite walks them without handing each
// one out through its interface, which locks the connection at every value. The rows come
// in the order SQLite walks them; `each` must not rely on it.
template <typename Each>
bool walk(sqlite3* h, const QString& arguments, const QString& from, Each& each, QString* error)
{
    static constexpr char kName[] = "kelumbar_semakan";
    const auto step = [](sqlite3_context* ctx, int, sqlite3_value** argv) {
        (*static_cast<Each*>(sqlite3_user_data(ctx)))(Values(argv));
    };
    const auto end = [](sqlite3_context* ctx) { sqlite3_result_null(ctx); };
    bool ok = h && sqlite3_create_function_v2(h, kName, -1, SQLITE_UTF8 | SQLITE_DIRECTONLY, &each,
                                              nullptr, step, end, nullptr) == SQLITE_OK;
    if (ok) {
        const QByteArray sql =
            u"SELECT %1(%2) FROM %3"_s.arg(QLatin1StringView(kName), arguments, from).toUtf8();
        sqlite3_stmt* st = nullptr;
        ok = sqlite3_prepare_v2(h, sql.constData(), int(sql.size()), &st, nullptr) == SQLITE_OK;
        int rc = SQLITE_DONE;
        while (ok && (rc = sqlite3_step(st)) == SQLITE_ROW) {
        }
        ok = ok && rc == SQLITE_DONE;
        if (!ok && error)
            *error = sqliteFailure(h);
        sqlite3_finalize(st);
        sqlite3_create_function_v2(h, kName, -1, SQLITE_UTF8 | SQLITE_DIRECTONLY, nullptr, nullptr,
                                   nullptr, nullptr, nullptr);
    } else if (error) {
        *error = sqliteFailure(h);
    }
    return ok;
}

// The walks over the journal's readings at once, each on a connection of its own.
constexpr int kWalkers = 4;

// The chain value of the journal's last entry: which file, and which state of it, a connection
// reads.
QByteArray lastChain(sqlite3* h)
{
    sqlite3_stmt* st = nullptr;
    QByteArray out;
    if (sqlite3_prepare_v2(h, "SELECT rantai FROM sejarah ORDER BY id DESC LIMIT 1", -1, &st,
                           nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        out = QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                         sqlite3_column_bytes(st, 0));
    sqlite3_finalize(st);
    return out;
}

// A second connection to the file of the first, for reading beside it; nullptr when none opens,
// or when it reads another file or another state of it (a file put in its place, a store in
// between).
sqlite3* openBeside(sqlite3* h, const QByteArray& chain)
{
    const char* file = sqlite3_db_filename(h, "main");
    sqlite3* other = nullptr;
    if (!file || !*file ||
        sqlite3_open_v2(file, &other, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) !=
            SQLITE_OK ||
        lastChain(other) != chain) {
        sqlite3_close(other);
        return nullptr;
    }
    sqlite3_busy_timeout(other, 5000);
    return other;
}

// Runs work(k, connection) for k from 0 to parts - 1 at once, each on a connection of its own
// to the file: the first on `h`, the others on connections opened beside it; the parts that no
// connection could be opened for run on `h` after its own.
void inParallel(sqlite3* h, size_t parts, const std::function<void(size_t, sqlite3*)>& work)
{
    std::vector<sqlite3*> beside;
    const QByteArray chain = parts > 1 ? lastChain(h) : QByteArray();
    for (size_t k = 1; k < parts; ++k)
        if (sqlite3* other = openBeside(h, chain))
            beside.push_back(other);
    std::vector<std::thread> threads;
    for (size_t k = 0; k < beside.size(); ++k)
        threads.emplace_back(work, k + 1, beside[k]);
    work(0, h);
    for (size_t k = beside.size() + 1; k < parts; ++k)
        work(k, h);
    for (std::thread& t : threads)
        t.join();
    for (sqlite3* other : beside)
        sqlite3_close(other);
}

// The condition of the k-th range of keys of `column`, split after each of `splits`.
QString range(const QString& column, const std::vector<qint64>& splits, size_t k)
{
    QString out;
    if (k > 0)
        out += u" AND %1 > %2"_s.arg(column).arg(splits[k - 1]);
    if (k < splits.size())
        out += u" AND %1 <= %2"_s.arg(column).arg(splits[k]);
    return out;
}

} // namespace

namespace sqlite {

// The selection, each row's own figures checked; its texts read only when something may hold.
// A large selection is walked in ranges of its keys at once, each range on a connection of its
// own, and what each gathered taken in in the order of the ranges: the rows in the order of
// their keys, as one walk gives them.
bool readSelection(const QSqlDatabase& db, bool copies, const Limits& limits, const QDate& today,
                   Selection& s, QString* error)
{
    sqlite3* h = store::sqliteHandle(db);
    if (!h) {
        if (error)
            *error = u"Pangkalan data tidak dibuka."_s;
        return false;
    }
    const QString table = selectionTable(db);
    const QString columns = selectionColumns(copies);
    qint64 low = 0, high = -1;
    {
        sqlite3_stmt* st = nullptr;
        // Each on its own, so that SQLite takes either from an end of the table's tree.
        const QByteArray sql =
            u"SELECT (SELECT min(turutan) FROM %1), (SELECT max(turutan) FROM %1)"_s.arg(table)
                .toUtf8();
        if (sqlite3_prepare_v2(h, sql.constData(), int(sql.size()), &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW && sqlite3_column_type(st, 0) != SQLITE_NULL) {
            low = sqlite3_column_int64(st, 0);
            high = sqlite3_column_int64(st, 1);
        }
        sqlite3_finalize(st);
    }
    const qint64 keys = high - low + 1;
    const size_t parts = size_t(std::clamp<qint64>(keys / std::max(1, rowsPerWalk()), 1, kWalkers));
    if (parts <= 1) {
        auto each = [&](const Values& v) { takeRow(v, limits, today, s); };
        return walk(h, columns, table, each, error);
    }
    std::vector<qint64> splits;
    for (size_t k = 1; k < parts; ++k)
        splits.push_back(low - 1 + keys * qint64(k) / qint64(parts));
    std::vector<Selection> gathered(parts);
    std::vector<char> walked(parts, 0);
    std::vector<QString> why(parts);
    inParallel(h, parts, [&](size_t k, sqlite3* c) {
        auto each = [&](const Values& v) { takeRow(v, limits, today, gathered[k]); };
        walked[k] = walk(c, columns, table + u" WHERE true"_s + range(u"turutan"_s, splits, k),
                         each, &why[k]);
    });
    for (size_t k = 0; k < parts; ++k) {
        if (!walked[k]) {
            if (error)
                *error = why[k];
            return false;
        }
    }
    s = std::move(gathered[0]);
    for (size_t k = 1; k < parts; ++k)
        s.append(std::move(gathered[k]));
    return true;
}

// The journal's readings of the accounts that the selection copies. They are walked in ranges of
// accounts at once, each range on a connection of its own, SQLite walking the index of the
// readings in the order of the accounts and of their entries; should a walk come in another
// order (the index taken away), the readings are gathered and put in order first.
bool readPast(const QSqlDatabase& db, Past& past, QString* error)
{
    if (past.empty())
        return true;
    sqlite3* h = store::sqliteHandle(db);
    const QString arguments = pastColumns();
    const QString readings = pastReadings();
    const std::vector<qint64> splits = past.splits(kWalkers);
    const size_t ranges = splits.size() + 1;
    std::vector<InOrder> walks(ranges, InOrder(past));
    std::vector<char> walked(ranges, 0);
    std::vector<QString> why(ranges);
    inParallel(h, ranges, [&](size_t k, sqlite3* c) {
        walked[k] =
            walk(c, arguments, readings + range(u"turutan"_s, splits, k), walks[k], &why[k]) &&
            walks[k].finish();
    });
    bool ordered = true;
    for (size_t k = 0; k < ranges; ++k) {
        if (!walked[k] && !why[k].isEmpty()) {
            if (error)
                *error = why[k];
            return false;
        }
        ordered = ordered && walked[k];
    }
    if (ordered)
        return true;

    past.clear();
    std::vector<Seen> seen;
    auto gather = [&](const Values& v) {
        if (past.wants(v.integer(0)))
            seen.push_back({v.integer(0), v.integer(1), readingOf(v)});
    };
    if (!walk(h, arguments, readings, gather, error))
        return false;
    checkSeen(past, seen);
    return true;
}

namespace {

bool readChanged(sqlite3* h, const QByteArray& sql, std::vector<Changed>& out, QString* why)
{
    sqlite3_stmt* st = nullptr;
    bool ok = sqlite3_prepare_v2(h, sql.constData(), int(sql.size()), &st, nullptr) == SQLITE_OK;
    const auto text = [&](int c) {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                                 sqlite3_column_bytes(st, c));
    };
    int rc = SQLITE_DONE;
    while (ok && (rc = sqlite3_step(st)) == SQLITE_ROW)
        out.push_back({sqlite3_column_int64(st, 0), text(1), text(2), text(3),
                       sqlite3_column_int64(st, 4) != 0, sqlite3_column_int64(st, 5)});
    ok = ok && rc == SQLITE_DONE;
    if (!ok)
        *why = sqliteFailure(h);
    sqlite3_finalize(st);
    return ok;
}

} // namespace

struct ChangedRows::Read
{
    sqlite3* h = nullptr;
    sqlite3* beside = nullptr;
    QByteArray sql;
    std::vector<Changed> rows;
    QString why;
    bool ok = true, wanted = false;
    std::thread thread;
};

ChangedRows::ChangedRows(const QSqlDatabase& db) : m_read(std::make_unique<Read>())
{
    Read& r = *m_read;
    r.h = store::sqliteHandle(db);
    r.wanted = r.h && store::versionOf(db) >= store::kWritePathFromVersion;
    if (!r.wanted)
        return;
    r.sql = changedSql(db).toUtf8();
    r.beside = openBeside(r.h, lastChain(r.h));
    if (r.beside)
        r.thread = std::thread([&r] { r.ok = readChanged(r.beside, r.sql, r.rows, &r.why); });
}

ChangedRows::~ChangedRows()
{
    if (m_read->thread.joinable())
        m_read->thread.join();
    sqlite3_close(m_read->beside);
}

bool ChangedRows::take(std::vector<Changed>& out, QString* error)
{
    Read& r = *m_read;
    if (!r.wanted)
        return true;
    if (r.thread.joinable())
        r.thread.join();
    else
        r.ok = readChanged(r.h, r.sql, r.rows, &r.why);
    if (!r.ok) {
        if (error)
            *error = r.why;
        return false;
    }
    out = std::move(r.rows);
    return true;
}

} // namespace sqlite

} // namespace kelumbar::checks::pieces
