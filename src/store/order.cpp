#include "order.h"

#include "connection.h"
#include "journal.h"
#include "sqlite_handle.h"
#include "versions.h"

#include <QSqlQuery>
#include <QVariant>

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <set>

using namespace Qt::StringLiterals;

namespace kelumbar::store::order {

namespace {

constexpr int kKeptFromVersion = 3;

QSqlError sqliteError(sqlite3* h)
{
    return QSqlError(QString(), h ? QString::fromUtf8(sqlite3_errmsg(h)) : u"Pangkalan data tidak dibuka."_s,
                     QSqlError::StatementError, h ? QString::number(sqlite3_extended_errcode(h)) : QString());
}

} // namespace

bool kept(const QSqlDatabase& db, const Table& table)
{
    return &table == &bilAir() && versionOf(db) >= kKeptFromVersion;
}

QString orderBy(const QSqlDatabase& db, const Table& table)
{
    return kept(db, table) ? u"\"susunan\", \"%1\""_s.arg(kKey) : u"\"%1\""_s.arg(kKey);
}

std::optional<Placed> placeInBlock(QSqlDatabase& db, const QString& gerai, qint64 self, QSqlError& err)
{
    // One walk in the kept order, straight from SQLite: a block's name is turned into upper
    // case only where it changes from the row before.
    sqlite3* h = sqliteHandle(db);
    sqlite3_stmt* st = nullptr;
    const char* sql = "SELECT turutan, susunan, Gerai FROM bil_air ORDER BY susunan, turutan";
    if (!h || sqlite3_prepare_v2(h, sql, -1, &st, nullptr) != SQLITE_OK) {
        err = sqliteError(h);
        sqlite3_finalize(st);
        return std::nullopt;
    }
    const QString wanted = gerai.toUpper();
    QByteArray previous;
    bool previousMatches = false, any = false;
    // The place of the block's last row and of the row after it, and of the last row.
    bool matched = false, followed = false;
    qint64 afterMatch = 0, next = 0, last = 0, matchKey = 0, lastKey = 0;
    std::vector<qint64> keys;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const qint64 key = sqlite3_column_int64(st, 0);
        if (key == self)
            continue;
        keys.push_back(key);
        const qint64 at = sqlite3_column_int64(st, 1);
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
        const int n = sqlite3_column_bytes(st, 2);
        if (!any || previous.size() != n || (n && std::memcmp(previous.constData(), p, size_t(n)) != 0)) {
            previous = QByteArray(p ? p : "", n);
            previousMatches = QString::fromUtf8(previous).toUpper() == wanted;
            any = true;
        }
        if (matched && !followed && !previousMatches) {
            next = at;
            followed = true;
        }
        if (previousMatches) {
            afterMatch = at;
            matchKey = key;
            matched = true;
            followed = false;
        }
        last = at;
        lastKey = key;
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) {
        err = sqliteError(h);
        return std::nullopt;
    }
    if (!matched || !followed) // a new block, or the block stands last: after the last account
        return Placed{last + kGap, lastKey};
    if (next - afterMatch >= 2)
        return Placed{afterMatch + (next - afterMatch) / 2, matchKey};
    // No room left between the two: every account gets its gap again, and then there is.
    if (!renumber(db, keys, err))
        return std::nullopt;
    return placeInBlock(db, gerai, self, err);
}

bool renumber(QSqlDatabase& db, const std::vector<qint64>& keys, QSqlError& err)
{
    // One prepared statement straight on SQLite: a whole file is renumbered at a time.
    sqlite3* h = sqliteHandle(db);
    sqlite3_stmt* st = nullptr;
    if (!h || sqlite3_prepare_v2(h, "UPDATE bil_air SET susunan = ?1 WHERE turutan = ?2", -1, &st, nullptr) != SQLITE_OK) {
        err = sqliteError(h);
        sqlite3_finalize(st);
        return false;
    }
    qint64 at = 0;
    for (qint64 key : keys) {
        sqlite3_bind_int64(st, 1, at += kGap);
        sqlite3_bind_int64(st, 2, key);
        if (sqlite3_step(st) != SQLITE_DONE) {
            err = sqliteError(h);
            sqlite3_finalize(st);
            return false;
        }
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    return true;
}

namespace {

// A stall number as a number where it is one: digits only, blanks around ignored.
std::optional<qulonglong> stallNumber(const QString& no)
{
    bool ok = false;
    const QString t = no.trimmed();
    if (t.isEmpty() || !std::all_of(t.cbegin(), t.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    const qulonglong n = t.toULongLong(&ok);
    return ok ? std::optional(n) : std::nullopt;
}

} // namespace

std::vector<qint64> byBlock(const std::vector<Place>& inOrder)
{
    QHash<QString, int> firstSeen;
    for (const Place& p : inOrder)
        if (!firstSeen.contains(p.gerai))
            firstSeen.insert(p.gerai, int(firstSeen.size()));
    struct Sorted
    {
        int block;
        std::optional<qulonglong> number;
        QString no;
        qint64 key;
    };
    std::vector<Sorted> rows;
    rows.reserve(inOrder.size());
    for (const Place& p : inOrder)
        rows.push_back({firstSeen.value(p.gerai), stallNumber(p.no), p.no, p.key});
    std::stable_sort(rows.begin(), rows.end(), [](const Sorted& a, const Sorted& b) {
        if (a.block != b.block)
            return a.block < b.block;
        if (a.number.has_value() != b.number.has_value())
            return a.number.has_value(); // numbers first
        if (a.number)
            return *a.number < *b.number;
        return a.no < b.no;
    });
    std::vector<qint64> keys;
    keys.reserve(rows.size());
    for (const Sorted& r : rows)
        keys.push_back(r.key);
    return keys;
}

namespace {

// What moves when anything is written to the file: by another connection, and by this one.
std::pair<qint64, qint64> stateOf(const QSqlDatabase& db)
{
    QSqlQuery q(db);
    qint64 version = -1;
    if (q.exec(u"PRAGMA data_version"_s) && q.next())
        version = q.value(0).toLongLong();
    sqlite3* h = sqliteHandle(db);
    return {version, h ? qint64(sqlite3_total_changes64(h)) : -1};
}

} // namespace

std::optional<Plan> plan(const QSqlDatabase& db, QString* error)
{
    const auto [version, changes] = stateOf(db);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(u"SELECT turutan, \"No\", Gerai FROM bil_air ORDER BY %1"_s.arg(orderBy(db, bilAir())))) {
        if (error)
            *error = q.lastError().text();
        return std::nullopt;
    }
    std::vector<Place> now;
    while (q.next())
        now.push_back({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString()});
    Plan p;
    p.keys = byBlock(now);
    std::set<QString> blocks;
    for (size_t i = 0; i < now.size(); ++i) {
        if (now[i].key != p.keys[i]) {
            ++p.moved;
            blocks.insert(now[i].gerai);
        }
    }
    p.blocks = int(blocks.size());
    p.dataVersion = version;
    p.changes = changes;
    return p;
}

bool apply(Connection& conn, const Plan& shown, QString* error, Plan* applied)
{
    Plan done;
    const bool ok = conn.write(
        [&](QSqlDatabase& db, QSqlError& err) {
            // Nothing written since the plan was made on this connection: it holds; else it is
            // made again on the file as this transaction sees it.
            if (const auto [version, changes] = stateOf(db);
                version >= 0 && version == shown.dataVersion && changes == shown.changes) {
                done = shown;
            } else {
                QString why;
                const auto now = plan(db, &why);
                if (!now) {
                    err = QSqlError(why, why);
                    return false;
                }
                done = *now;
            }
            if (!renumber(db, done.keys, err))
                return false;
            journal::Draft d;
            d.kind = journal::Kind::SusunSemula;
            d.catatan = u"%1 akaun dalam %2 gerai disusun semula mengikut gerai dan nombor gerai."_s.arg(done.moved)
                            .arg(done.blocks);
            return journal::append(db, d, err) != 0;
        },
        error);
    if (ok && applied)
        *applied = done;
    return ok;
}

} // namespace kelumbar::store::order
