#include "store/reads/order.h"

#include "store/engine/dialect.h"
#include "store/engine/sqlite_statement.h"
#include "store/reads/kept.h"
#include "store/schema/connection.h"
#include "store/schema/versions.h"

#include <QSqlQuery>
#include <QVariant>
#include <algorithm>
#include <cstring>
#include <set>

using namespace Qt::StringLiterals;

namespace kelumbar::store::order {

namespace {

constexpr int kKeptFromVersion = 3;

} // namespace

bool kept(const QSqlDatabase& db, const Table& table)
{
    return &table == &bilAir() && versionOf(db) >= kKeptFromVersion;
}

QString orderBy(const QSqlDatabase& db, const Table& table)
{
    return kept(db, table) ? u"\"susunan\", \"%1\""_s.arg(kKey) : u"\"%1\""_s.arg(kKey);
}

namespace {

// The account last in the kept order among those the condition names, the account `self` left
// out: its place and key.
std::optional<std::pair<qint64, qint64>> lastWhere(const QSqlDatabase& db, const QString& where,
                                                   const QVariantList& binds, qint64 self,
                                                   QSqlError& err)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(
        u"SELECT susunan, turutan FROM bil_air %1 AND turutan <> ? ORDER BY susunan DESC, turutan DESC LIMIT 1"_s
            .arg(where));
    for (const QVariant& v : binds)
        q.addBindValue(v);
    q.addBindValue(self);
    if (!q.exec()) {
        err = q.lastError();
        return std::nullopt;
    }
    if (!q.next())
        return std::nullopt;
    return std::pair{q.value(0).toLongLong(), q.value(1).toLongLong()};
}

} // namespace

std::optional<Placed> placeInBlock(QSqlDatabase& db, const QString& gerai, qint64 self,
                                   QSqlError& err)
{
    // The block's names as the go-to matches them, each its last account by the index on Gerai.
    QString why;
    const auto names = kept::namesMatching(db, gerai.toUpper(), &why);
    if (!names) {
        err = refusal(why);
        return std::nullopt;
    }
    std::optional<std::pair<qint64, qint64>> last;
    for (const QString& n : *names) {
        for (const bool empty : {false, true}) {
            if (empty && !n.isEmpty())
                continue;
            const QString byBlock = dialect::indexedBy(db, u"bil_air_gerai"_s);
            const auto at =
                empty ? lastWhere(db, byBlock + u" WHERE \"Gerai\" IS NULL"_s, {}, self, err)
                      : lastWhere(db, byBlock + u" WHERE \"Gerai\" = ?"_s, {n}, self, err);
            if (err.isValid())
                return std::nullopt;
            if (at && (!last || *at > *last))
                last = at;
        }
    }
    if (!last) { // a new block: after the last account
        const auto end = lastWhere(db, u"WHERE true"_s, {}, self, err);
        if (err.isValid())
            return std::nullopt;
        return end ? Placed{end->first + kGap, end->second} : Placed{kGap, 0};
    }
    // Between the block's last account and the one after it.
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(u"SELECT susunan FROM bil_air WHERE (susunan, turutan) > (?, ?) AND turutan <> ? "
              "ORDER BY susunan, turutan LIMIT 1"_s);
    q.addBindValue(last->first);
    q.addBindValue(last->second);
    q.addBindValue(self);
    if (!q.exec()) {
        err = q.lastError();
        return std::nullopt;
    }
    if (!q.next())
        return Placed{last->first + kGap, last->second};
    const qint64 next = q.value(0).toLongLong();
    q.finish();
    if (next - last->first >= 2)
        return Placed{last->first + (next - last->first) / 2, last->second};
    // No room left between the two: every account gets its gap again, and then there is.
    std::vector<qint64> keys;
    QSqlQuery all(db);
    all.setForwardOnly(true);
    if (!all.exec(u"SELECT turutan FROM bil_air ORDER BY susunan, turutan"_s)) {
        err = all.lastError();
        return std::nullopt;
    }
    while (all.next())
        keys.push_back(all.value(0).toLongLong());
    all.finish();
    if (!renumber(db, keys, err))
        return std::nullopt;
    auto again = placeInBlock(db, gerai, self, err);
    if (again)
        again->renumbered = true;
    return again;
}

bool renumber(QSqlDatabase& db, const std::vector<qint64>& keys, QSqlError& err)
{
    qint64 at = 0;
    if (dialect::onServer(db)) {
        QSqlQuery q(db);
        if (!q.prepare(u"UPDATE bil_air SET susunan = ? WHERE turutan = ?"_s)) {
            err = q.lastError();
            return false;
        }
        for (qint64 key : keys) {
            q.bindValue(0, at += kGap);
            q.bindValue(1, key);
            if (!q.exec()) {
                err = q.lastError();
                return false;
            }
        }
    } else {
        // One prepared statement straight on SQLite: a whole file is renumbered at a time.
        sqlite::Statement st(db, "UPDATE bil_air SET susunan = ?1 WHERE turutan = ?2");
        for (qint64 key : keys) {
            st.bind(1, at += kGap);
            st.bind(2, key);
            if (!st.run()) {
                err = st.error();
                return false;
            }
            st.reset();
        }
        if (!st.ok()) {
            err = st.error();
            return false;
        }
    }
    // The runs the store keeps name their accounts by their places, which all changed.
    return !kept::available(db) || kept::rebuildRuns(db, err);
}

namespace {

// A stall number as a number where it is one: digits only, blanks around ignored.
std::optional<qulonglong> stallNumber(const QString& no)
{
    bool ok = false;
    const QString t = no.trimmed();
    if (t.isEmpty() ||
        !std::all_of(t.cbegin(), t.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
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

std::pair<qint64, qint64> stateOf(const QSqlDatabase& db)
{
    const qint64 version = dataVersion(db);
    if (dialect::onServer(db)) // every change there moves the journal's end
        return {version, -1};
    return {version, sqlite::totalChanges(db)};
}

std::optional<Plan> plan(const QSqlDatabase& db, QString* error)
{
    const auto [version, changes] = stateOf(db);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(u"SELECT turutan, \"No\", \"Gerai\" FROM bil_air ORDER BY %1"_s.arg(
            orderBy(db, bilAir())))) {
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

} // namespace kelumbar::store::order

namespace kelumbar::store {

bool walkGeraiRuns(const QSqlDatabase& db, const QString& table,
                   const std::function<bool(qint64 key, const QString& gerai)>& each,
                   QString* error)
{
    const Table* t = findTable(table);
    const QString sql = u"SELECT \"%2\", \"Gerai\" FROM \"%1\" ORDER BY %3"_s.arg(
        table, kKey, t ? order::orderBy(db, *t) : u"\"%1\""_s.arg(kKey));
    QByteArray previous;
    bool any = false;
    // The first row of each run: false when `each` asks to stop.
    const auto row = [&](qint64 key, QByteArrayView gerai) {
        if (any && previous == gerai)
            return true; // the same block as the row before
        previous = gerai.toByteArray();
        any = true;
        return each(key, QString::fromUtf8(previous));
    };
    if (dialect::onServer(db)) {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!q.exec(sql)) {
            if (error)
                *error = storeFailure(q.lastError());
            return false;
        }
        while (q.next())
            if (!row(q.value(0).toLongLong(), q.value(1).toString().toUtf8()))
                return true;
        return true;
    }
    sqlite::Statement st(db, sql.toUtf8());
    while (st.next())
        if (!row(st.int64(0), st.bytes(1)))
            return true;
    if (!st.done() && error)
        *error = st.failure();
    return st.done();
}

} // namespace kelumbar::store
