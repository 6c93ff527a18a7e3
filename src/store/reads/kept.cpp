#include "store/reads/kept.h"

#include "store/engine/dialect.h"
#include "store/engine/server.h"
#include "store/engine/sqlite_statement.h"
#include "store/schema/connection.h"
#include "store/schema/schema.h"
#include "store/schema/versions.h"

#include <QSqlQuery>
#include <QVariant>

using namespace Qt::StringLiterals;

namespace kelumbar::store::kept {

namespace {

const QStringList& fields()
{
    static const QStringList f{u"Bil_semasa"_s, u"Tunggakan"_s, u"lain_lain"_s,
                               u"Jumlah_perlu_bayar"_s, u"BTRM"_s};
    return f;
}

QString sumColumns(const QString& prefix)
{
    QStringList out;
    for (int i = 0; i < kSums; ++i)
        out << u"%1%2"_s.arg(prefix).arg(i);
    return out.join(u", ");
}

// The same columns, each summed over the rows of a block.
QString summed(const QString& prefix)
{
    QStringList out;
    for (int i = 0; i < kSums; ++i)
        out << u"CAST(SUM(%1%2) AS BIGINT)"_s.arg(prefix).arg(i);
    return out.join(u", ");
}

QSqlError failure(const QString& text)
{
    return refusal(text);
}

// The accounts' totals of every block as one row per block, whatever rows keep them.
QString blockTotals(const QSqlDatabase& db)
{
    if (!rowPerCounter(db))
        return u"gerai_jumlah"_s;
    return u"(SELECT gerai, CAST(SUM(bilangan) AS BIGINT) AS bilangan, %1 FROM gerai_jumlah GROUP "
           "BY gerai HAVING "
           "SUM(bilangan) > 0) gerai_jumlah"_s.arg([] {
               QStringList out;
               for (const char16_t* p : {u"s", u"b"})
                   for (int i = 0; i < kSums; ++i)
                       out << u"CAST(SUM(%1%2) AS BIGINT) AS %1%2"_s.arg(QString::fromUtf16(p))
                                  .arg(i);
               return out.join(u", ");
           }());
}

// A block's name as bound: the empty block is the empty text, never no value.
QString name(const QString& g)
{
    return g.isNull() ? u""_s : g;
}

bool exec(QSqlQuery& q, QSqlError& err)
{
    if (q.exec())
        return true;
    err = q.lastError();
    return false;
}

bool exec(QSqlDatabase& db, const QString& sql, QSqlError& err)
{
    QSqlQuery q(db);
    if (q.exec(sql))
        return true;
    err = q.lastError();
    return false;
}

// A neighbour in the kept order of a place: its key, place and block; none at an end.
struct Neighbour
{
    qint64 key = 0, susunan = 0;
    QString gerai;
};
std::optional<Neighbour> neighbour(const QSqlDatabase& db, qint64 susunan, qint64 key, bool after,
                                   QSqlError& err)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // The account itself is left out: after a move it may stand on the other side of its old place.
    q.prepare(
        after ? u"SELECT turutan, susunan, COALESCE(\"Gerai\", '') FROM bil_air WHERE (susunan, "
                u"turutan) > (?, ?) "
                "AND turutan <> ? ORDER BY susunan, turutan LIMIT 1"_s
              : u"SELECT turutan, susunan, COALESCE(\"Gerai\", '') FROM bil_air WHERE (susunan, "
                u"turutan) < (?, ?) "
                "AND turutan <> ? ORDER BY susunan DESC, turutan DESC LIMIT 1"_s);
    q.addBindValue(susunan);
    q.addBindValue(key);
    q.addBindValue(key);
    if (!exec(q, err) || !q.next())
        return std::nullopt;
    return Neighbour{q.value(0).toLongLong(), q.value(1).toLongLong(), q.value(2).toString()};
}

bool startRun(QSqlDatabase& db, qint64 susunan, qint64 key, const QString& gerai, QSqlError& err)
{
    QSqlQuery q(db);
    q.prepare(u"INSERT INTO gerai_larian (susunan, turutan, gerai) VALUES (?, ?, ?) "
              "ON CONFLICT (susunan, turutan) DO UPDATE SET gerai = excluded.gerai"_s);
    q.addBindValue(susunan);
    q.addBindValue(key);
    q.addBindValue(name(gerai));
    return exec(q, err);
}

bool endRun(QSqlDatabase& db, qint64 susunan, qint64 key, QSqlError& err)
{
    QSqlQuery q(db);
    q.prepare(u"DELETE FROM gerai_larian WHERE susunan = ? AND turutan = ?"_s);
    q.addBindValue(susunan);
    q.addBindValue(key);
    return exec(q, err);
}

std::optional<bool> isStart(QSqlDatabase& db, qint64 susunan, qint64 key, QSqlError& err)
{
    QSqlQuery q(db);
    q.prepare(u"SELECT 1 FROM gerai_larian WHERE susunan = ? AND turutan = ?"_s);
    q.addBindValue(susunan);
    q.addBindValue(key);
    if (!exec(q, err))
        return std::nullopt;
    return q.next();
}

// The kept totals of one block in `table`, read; zero when the block has none.
std::optional<Totals> readTotals(const QSqlDatabase& db, const QString& table, const QString& gerai,
                                 QString* error)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // The accounts' totals are a row for each counter that stored in the block, summed here.
    q.prepare(table == u"gerai_jumlah" && rowPerCounter(db)
                  ? u"SELECT CAST(SUM(bilangan) AS BIGINT), %1, %2 FROM gerai_jumlah WHERE gerai = "
                    u"? HAVING "
                    "SUM(bilangan) > 0"_s.arg(summed(u"s"_s), summed(u"b"_s))
                  : u"SELECT bilangan, %1, %2 FROM %3 WHERE gerai = ?"_s.arg(
                        sumColumns(u"s"_s), sumColumns(u"b"_s), table));
    q.addBindValue(name(gerai));
    if (!q.exec()) {
        if (error)
            *error = storeFailure(q.lastError());
        return std::nullopt;
    }
    Totals t;
    if (q.next()) {
        t.count = q.value(0).toLongLong();
        for (int i = 0; i < kSums; ++i) {
            t.sums[size_t(i)] = money::Sen::of(q.value(1 + i).toLongLong());
            t.tooLarge[size_t(i)] = q.value(1 + kSums + i).toLongLong() > 0;
        }
    }
    return t;
}

// A change of a block's kept totals: its accounts, the sen of each field and its amounts too
// large to add.
struct Delta
{
    qint64 count = 0;
    qint64 sen[kSums] = {};
    qint64 large[kSums] = {};

    // A row's amounts added (sign 1) or taken away (sign -1).
    void add(const QStringList& texts, int sign)
    {
        count += sign;
        for (int i = 0; i < kSums; ++i) {
            const auto r = money::stored(texts.value(i));
            if (r)
                sen[i] += sign * r->count();
            else if (r.why == money::Why::TooLarge)
                large[i] += sign;
        }
    }
    bool none() const
    {
        for (int i = 0; i < kSums; ++i)
            if (sen[i] || large[i])
                return false;
        return count == 0;
    }
};

// The statement that adds a change to a block's kept totals in `table`: on the accounts' totals
// the row of this counter (the file's one row has the empty name), made when it has none.
QString addSql(const QString& table, bool perCounter)
{
    QStringList sets{u"bilangan = %1.bilangan + excluded.bilangan"_s.arg(table)};
    for (int i = 0; i < kSums; ++i)
        sets << u"s%1 = %2.s%1 + excluded.s%1, b%1 = %2.b%1 + excluded.b%1"_s.arg(i).arg(table);
    return u"INSERT INTO %1 (gerai, %6bilangan, %2, %3) VALUES (?, %7?%4) ON CONFLICT (gerai%8) DO "
           "UPDATE SET %5"_s.arg(
               table, sumColumns(u"s"_s), sumColumns(u"b"_s), QString(u", ?"_s).repeated(2 * kSums),
               sets.join(u", "), perCounter ? u"kaunter, "_s : QString(),
               perCounter ? u"?, "_s : QString(), perCounter ? u", kaunter"_s : QString());
}

// A block's row left with nothing in it goes (on the accounts' totals: this counter's row, which
// may hold less than nothing when another counter added what this one took away).
QString emptySql(const QString& table, bool perCounter)
{
    if (!perCounter)
        return u"DELETE FROM %1 WHERE gerai = ? AND bilangan <= 0"_s.arg(table);
    QStringList zero{u"bilangan = 0"_s};
    for (int i = 0; i < kSums; ++i)
        zero << u"s%1 = 0 AND b%1 = 0"_s.arg(i);
    return u"DELETE FROM %1 WHERE gerai = ? AND kaunter = ? AND %2"_s.arg(table,
                                                                          zero.join(u" AND "));
}

bool addDelta(QSqlQuery& add, QSqlQuery* empty, const QString& gerai, const QString& counter,
              bool perCounter, const Delta& d, QSqlError& err)
{
    int i = 0;
    add.bindValue(i++, name(gerai));
    if (perCounter)
        add.bindValue(i++, name(counter));
    add.bindValue(i++, d.count);
    for (qint64 v : d.sen)
        add.bindValue(i++, v);
    for (qint64 v : d.large)
        add.bindValue(i++, v);
    if (!exec(add, err))
        return false;
    if (!empty)
        return true;
    empty->bindValue(0, name(gerai));
    if (perCounter)
        empty->bindValue(1, name(counter));
    return exec(*empty, err);
}

// Adds a row's amounts to (or takes them from) a block's kept totals in `table`.
bool addTo(QSqlDatabase& db, const QString& table, const QString& gerai, const QStringList& texts,
           int sign, QSqlError& err)
{
    Delta d;
    d.add(texts, sign);
    const bool perCounter = table == u"gerai_jumlah" && rowPerCounter(db);
    QSqlQuery add(db), empty(db);
    if (!add.prepare(addSql(table, perCounter)) || !empty.prepare(emptySql(table, perCounter))) {
        err = add.lastError().isValid() ? add.lastError() : empty.lastError();
        return false;
    }
    return addDelta(add, &empty, gerai, counterOf(db), perCounter, d, err);
}

// One block's totals as they are added up from its rows: its accounts, and of each field the
// sen and the amounts too large to add.
struct Sums
{
    qint64 count = 0;
    qint64 sen[kSums] = {};
    qint64 large[kSums] = {};
};

// The totals of the blocks, in the order met, written into `table`.
bool writeTotals(QSqlDatabase& db, const QString& table, const QList<QString>& order,
                 const QHash<QString, Sums>& sums, QSqlError& err)
{
    QSqlQuery q(db);
    q.prepare(u"INSERT INTO %1 (gerai, bilangan, %2, %3) VALUES (?, ?%4)"_s.arg(
        table, sumColumns(u"s"_s), sumColumns(u"b"_s), QString(u", ?"_s).repeated(2 * kSums)));
    for (const QString& g : order) {
        const Sums& t = sums[g];
        q.addBindValue(name(g));
        q.addBindValue(t.count);
        for (const qint64 v : t.sen)
            q.addBindValue(v);
        for (const qint64 v : t.large)
            q.addBindValue(v);
        if (!exec(q, err))
            return false;
    }
    return true;
}

// The totals of the rows `select` reads (the block, then the five fields), through QtSql on a
// server; the rows fetched at once.
bool sumsOnServer(const QSqlDatabase& db, const QString& select, QHash<QString, Sums>& sums,
                  QList<QString>& order, QSqlError& err)
{
    QSqlQuery rows(db);
    rows.setForwardOnly(false);
    if (!rows.exec(select)) {
        err = rows.lastError();
        return false;
    }
    while (rows.next()) {
        const QString g = rows.value(0).toString();
        if (!sums.contains(g))
            order << g;
        Sums& at = sums[g];
        ++at.count;
        for (int i = 0; i < kSums; ++i) {
            const auto r = money::storedValue(rows.value(1 + i));
            if (r)
                at.sen[i] += r->count();
            else if (r.why == money::Why::TooLarge)
                ++at.large[i];
        }
    }
    return true;
}

// The totals of every block of `source` added up from its rows, in the order the blocks are
// met, straight from SQLite: a whole table is read once.
bool sumsFromRows(const QSqlDatabase& db, const QString& source, QHash<QString, Sums>& sums,
                  QList<QString>& order, QSqlError& err)
{
    QStringList cols{u"COALESCE(\"Gerai\", '')"_s};
    for (const QString& f : fields())
        cols << u"\"%1\""_s.arg(f);
    if (dialect::onServer(db))
        return sumsOnServer(db, u"SELECT %1 FROM \"%2\""_s.arg(cols.join(u','), source), sums,
                            order, err);
    sqlite::Statement st(db, u"SELECT %1 FROM \"%2\""_s.arg(cols.join(u','), source).toUtf8());
    QByteArray previous;
    Sums* at = nullptr;
    while (st.next()) {
        const QByteArrayView g = st.bytes(0);
        if (!at || previous != g) {
            previous = g.toByteArray();
            const QString name = QString::fromUtf8(previous);
            if (!sums.contains(name))
                order << name;
            at = &sums[name];
        }
        ++at->count;
        for (int i = 0; i < kSums; ++i) {
            const auto r = money::stored(st.bytes(1 + i));
            if (r)
                at->sen[i] += r->count();
            else if (r.why == money::Why::TooLarge)
                ++at->large[i];
        }
    }
    if (!st.done()) {
        err = failure(st.message());
        return false;
    }
    return true;
}

// The totals of every block of `source` made again from its rows into `table`.
bool totalsFromRows(QSqlDatabase& db, const QString& source, const QString& table, QSqlError& err)
{
    if (!exec(db, u"DELETE FROM %1"_s.arg(table), err))
        return false;
    QHash<QString, Sums> sums;
    QList<QString> order;
    return sumsFromRows(db, source, sums, order, err) && writeTotals(db, table, order, sums, err);
}

// One run as kept: where it starts in the kept order and its block.
struct Run
{
    qint64 susunan = 0, turutan = 0;
    QString gerai;
    bool operator==(const Run&) const = default;
};

// The runs of bil_air as one walk in the kept order finds them.
std::optional<QList<Run>> runsOfRows(const QSqlDatabase& db, QSqlError& err)
{
    QList<Run> out;
    if (dialect::onServer(db)) {
        QSqlQuery rows(db);
        rows.setForwardOnly(true);
        if (!rows.exec(u"SELECT susunan, turutan, COALESCE(\"Gerai\", '') FROM bil_air ORDER BY "
                       u"susunan, turutan"_s)) {
            err = rows.lastError();
            return std::nullopt;
        }
        while (rows.next()) {
            const QString g = rows.value(2).toString();
            if (!out.isEmpty() && out.last().gerai == g)
                continue;
            out << Run{rows.value(0).toLongLong(), rows.value(1).toLongLong(), g};
        }
        return out;
    }
    sqlite::Statement st(
        db,
        "SELECT susunan, turutan, COALESCE(\"Gerai\", '') FROM bil_air ORDER BY susunan, turutan");
    QByteArray previous;
    bool any = false;
    while (st.next()) {
        const QByteArrayView g = st.bytes(2);
        if (any && previous == g)
            continue;
        previous = g.toByteArray();
        any = true;
        out << Run{st.int64(0), st.int64(1), QString::fromUtf8(previous)};
    }
    if (!st.done()) {
        err = failure(st.message());
        return std::nullopt;
    }
    return out;
}

// The runs of bil_air made again from one walk in the kept order.
bool runsFromRows(QSqlDatabase& db, QSqlError& err)
{
    const auto found = runsOfRows(db, err);
    if (!found || !exec(db, u"DELETE FROM gerai_larian"_s, err))
        return false;
    QSqlQuery insert(db);
    insert.prepare(u"INSERT INTO gerai_larian (susunan, turutan, gerai) VALUES (?, ?, ?)"_s);
    for (const Run& r : *found) {
        insert.bindValue(0, r.susunan);
        insert.bindValue(1, r.turutan);
        insert.bindValue(2, name(r.gerai));
        if (!exec(insert, err))
            return false;
    }
    return true;
}

std::optional<QStringList> column(const QSqlDatabase& db, const QString& sql, QString* error)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(sql)) {
        if (error)
            *error = storeFailure(q.lastError());
        return std::nullopt;
    }
    QStringList out;
    while (q.next())
        out << q.value(0).toString();
    return out;
}

} // namespace

void Totals::add(const QStringList& texts, int sign)
{
    count += sign;
    for (int i = 0; i < kSums; ++i) {
        const auto r = money::stored(texts.value(i));
        if (r)
            sums[size_t(i)] = money::Sen::of(sums[size_t(i)].count() + sign * r->count());
        else if (r.why == money::Why::TooLarge && sign > 0)
            tooLarge[size_t(i)] = true;
    }
}

QStringList sumFields()
{
    return fields();
}

QStringList sumTexts(const Account& a)
{
    QStringList out;
    for (const QString& f : fields())
        out << a.value(f);
    return out;
}

QStringList createStatements()
{
    const QString sums = u"%1, %2"_s.arg(
        [] {
            QStringList c;
            for (int i = 0; i < kSums; ++i)
                c << u"s%1 INTEGER NOT NULL DEFAULT 0"_s.arg(i);
            return c.join(u", ");
        }(),
        [] {
            QStringList c;
            for (int i = 0; i < kSums; ++i)
                c << u"b%1 INTEGER NOT NULL DEFAULT 0"_s.arg(i);
            return c.join(u", ");
        }());
    return {
        u"CREATE INDEX bil_air_gerai ON bil_air (Gerai, susunan)"_s,
        u"CREATE TABLE gerai_larian (susunan INTEGER NOT NULL, turutan INTEGER NOT NULL, gerai "
        u"TEXT NOT NULL, "
        "PRIMARY KEY (susunan, turutan)) WITHOUT ROWID"_s,
        u"CREATE TABLE gerai_jumlah (gerai TEXT PRIMARY KEY, bilangan INTEGER NOT NULL, %1) WITHOUT ROWID"_s
            .arg(sums),
        u"CREATE TABLE pilihan_larian (urutan INTEGER PRIMARY KEY, gerai TEXT NOT NULL)"_s,
        u"CREATE TABLE pilihan_jumlah (gerai TEXT PRIMARY KEY, bilangan INTEGER NOT NULL, %1) WITHOUT ROWID"_s
            .arg(sums),
    };
}

std::optional<QStringList> blockNames(const QSqlDatabase& db, QString* error)
{
    // One step of the index from each name to the next: as many steps as there are blocks.
    QSqlQuery first(db), next(db);
    first.setForwardOnly(true);
    next.setForwardOnly(true);
    const QString byBlock = dialect::indexedBy(db, u"bil_air_gerai"_s);
    // NULL comes first on SQLite; on the server, which puts it last, it is asked for first.
    first.prepare(
        dialect::onServer(db)
            ? u"SELECT NULL::text FROM bil_air WHERE \"Gerai\" IS NULL UNION ALL (SELECT \"Gerai\" "
              u"FROM "
              "bil_air WHERE \"Gerai\" IS NOT NULL ORDER BY \"Gerai\" LIMIT 1) LIMIT 1"_s
            : u"SELECT \"Gerai\" FROM bil_air%1 ORDER BY \"Gerai\" LIMIT 1"_s.arg(byBlock));
    next.prepare(
        u"SELECT \"Gerai\" FROM bil_air%1 WHERE \"Gerai\" > ? ORDER BY \"Gerai\" LIMIT 1"_s.arg(
            byBlock));
    QStringList out;
    if (!first.exec()) {
        if (error)
            *error = storeFailure(first.lastError());
        return std::nullopt;
    }
    if (!first.next())
        return out;
    QVariant at = first.value(0);
    first.finish();
    if (at.isNull()) { // accounts without a block first: then the others after them
        out << QString();
        QSqlQuery q(db);
        if (!q.exec(
                u"SELECT \"Gerai\" FROM bil_air%1 WHERE \"Gerai\" IS NOT NULL ORDER BY \"Gerai\" LIMIT 1"_s
                    .arg(byBlock))) {
            if (error)
                *error = storeFailure(q.lastError());
            return std::nullopt;
        }
        if (!q.next())
            return out;
        at = q.value(0);
    }
    for (;;) {
        const QString g = at.toString();
        if (out.isEmpty() || out.last() != g || at.isNull())
            out << g;
        next.bindValue(0, at);
        if (!next.exec()) {
            if (error)
                *error = storeFailure(next.lastError());
            return std::nullopt;
        }
        if (!next.next())
            break;
        at = next.value(0);
        next.finish();
    }
    out.removeDuplicates(); // NULL and "" are both the empty block
    return out;
}

std::optional<QStringList> namesMatching(const QSqlDatabase& db, const QString& upper,
                                         QString* error)
{
    const auto names = blockNames(db, error);
    if (!names)
        return std::nullopt;
    const QString wanted = upper.trimmed().toUpper();
    QStringList out;
    for (const QString& n : *names)
        if (n.trimmed().toUpper() == wanted)
            out << n;
    return out;
}

bool firstOfBlock(const QSqlDatabase& db, const QString& upper, std::optional<qint64>* key,
                  QString* error)
{
    key->reset();
    const auto names = namesMatching(db, upper, error);
    if (!names)
        return false;
    // Each name its first account by the index on the block (no value is the empty name too).
    QSqlQuery q(db), none(db);
    q.setForwardOnly(true);
    none.setForwardOnly(true);
    const QString byBlock = dialect::indexedBy(db, u"bil_air_gerai"_s);
    q.prepare(u"SELECT turutan, susunan FROM bil_air%1 WHERE \"Gerai\" = ? "
              "ORDER BY susunan, turutan LIMIT 1"_s.arg(byBlock));
    none.prepare(u"SELECT turutan, susunan FROM bil_air%1 WHERE \"Gerai\" IS NULL "
                 "ORDER BY susunan, turutan LIMIT 1"_s.arg(byBlock));
    std::optional<std::pair<qint64, qint64>> best;
    for (const QString& n : *names) {
        for (QSqlQuery* at : {&q, &none}) {
            if (at == &none && !n.isEmpty())
                continue;
            if (at == &q)
                q.bindValue(0, name(n));
            if (!at->exec()) {
                if (error)
                    *error = storeFailure(at->lastError());
                return false;
            }
            if (at->next()) {
                const std::pair<qint64, qint64> place{at->value(1).toLongLong(),
                                                      at->value(0).toLongLong()};
                if (!best || place < *best)
                    best = place;
            }
            at->finish();
        }
    }
    if (best)
        *key = best->second;
    return true;
}

std::optional<QStringList> runs(const QSqlDatabase& db, QString* error)
{
    return column(db, u"SELECT gerai FROM gerai_larian ORDER BY susunan, turutan"_s, error);
}

std::optional<Totals> totalsOf(const QSqlDatabase& db, const QString& gerai, QString* error)
{
    return readTotals(db, u"gerai_jumlah"_s, gerai, error);
}

std::optional<Placed> placedOf(const QSqlDatabase& db, qint64 key, QSqlError& err)
{
    QStringList cols;
    for (const QString& f : fields())
        cols << u"\"%1\""_s.arg(f);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(u"SELECT susunan, COALESCE(\"Gerai\", ''), %1 FROM bil_air WHERE turutan = ?"_s.arg(
        cols.join(u',')));
    q.addBindValue(key);
    if (!exec(q, err) || !q.next())
        return std::nullopt;
    Placed p{key, q.value(0).toLongLong(), q.value(1).toString(), {}};
    for (int i = 0; i < kSums; ++i)
        p.sums << money::storedText(q.value(2 + i));
    return p;
}

bool added(QSqlDatabase& db, const Placed& now, QSqlError& err)
{
    if (!addTo(db, u"gerai_jumlah"_s, now.gerai, now.sums, 1, err))
        return false;
    const auto p = neighbour(db, now.susunan, now.key, false, err);
    if (err.isValid())
        return false;
    if (p && p->gerai == now.gerai)
        return true; // it carries on the run before it
    const auto x = neighbour(db, now.susunan, now.key, true, err);
    if (err.isValid())
        return false;
    if (x && x->gerai == now.gerai) // it starts the run that followed
        return endRun(db, x->susunan, x->key, err) &&
               startRun(db, now.susunan, now.key, now.gerai, err);
    if (!startRun(db, now.susunan, now.key, now.gerai, err))
        return false;
    // Between two accounts of one run: the run goes on after it as a run of its own.
    if (p && x && p->gerai == x->gerai)
        return startRun(db, x->susunan, x->key, x->gerai, err);
    return true;
}

bool removed(QSqlDatabase& db, const Placed& was, QSqlError& err)
{
    if (!addTo(db, u"gerai_jumlah"_s, was.gerai, was.sums, -1, err))
        return false;
    const auto start = isStart(db, was.susunan, was.key, err);
    if (!start)
        return false;
    if (!*start)
        return true; // within its run: the run stays
    if (!endRun(db, was.susunan, was.key, err))
        return false;
    // Its neighbours as the row has left them.
    const auto x = neighbour(db, was.susunan, was.key, true, err);
    if (err.isValid())
        return false;
    if (x && x->gerai == was.gerai)
        return startRun(db, x->susunan, x->key, x->gerai,
                        err); // the run now starts with the next one
    const auto p = neighbour(db, was.susunan, was.key, false, err);
    if (err.isValid())
        return false;
    if (p && x && p->gerai == x->gerai) // the two runs around it are one now
        return endRun(db, x->susunan, x->key, err);
    return true;
}

bool changed(QSqlDatabase& db, const Placed& was, const Placed& now, QSqlError& err,
             bool renumbered)
{
    if (renumbered)
        return addTo(db, u"gerai_jumlah"_s, was.gerai, was.sums, -1, err) &&
               addTo(db, u"gerai_jumlah"_s, now.gerai, now.sums, 1, err) && runsFromRows(db, err);
    if (was.susunan == now.susunan && was.gerai == now.gerai)
        return Keeper(db).changed(was, now, err);
    return removed(db, was, err) && added(db, now, err);
}

Keeper::Keeper(const QSqlDatabase& db) : m_db(db), m_add(db) {}

bool Keeper::changed(const Placed& was, const Placed& now, QSqlError& err, bool renumbered)
{
    if (renumbered || was.susunan != now.susunan || was.gerai != now.gerai)
        return kept::changed(m_db, was, now, err, renumbered);
    if (was.sums == now.sums)
        return true;
    // The account stays in its block: one change of the block's totals, the difference.
    Delta d;
    d.add(was.sums, -1);
    d.add(now.sums, 1);
    if (d.none())
        return true;
    if (!m_prepared) {
        m_perCounter = rowPerCounter(m_db);
        m_counter = counterOf(m_db);
        if (!m_add.prepare(addSql(u"gerai_jumlah"_s, m_perCounter))) {
            err = m_add.lastError();
            return false;
        }
        m_prepared = true;
    }
    return addDelta(m_add, nullptr, now.gerai, m_counter, m_perCounter, d, err);
}

bool rowPerCounter(const QSqlDatabase& db)
{
    return versionOf(db) >= counterTotalsVersion();
}

bool rebuildRuns(QSqlDatabase& db, QSqlError& err)
{
    return runsFromRows(db, err);
}

bool available(const QSqlDatabase& db)
{
    return versionOf(db) >= kFromVersion;
}

bool rebuild(QSqlDatabase& db, QSqlError& err)
{
    return runsFromRows(db, err) && totalsFromRows(db, bilAir().name, u"gerai_jumlah"_s, err);
}

std::optional<QStringList> selectionRuns(const QSqlDatabase& db, QString* error)
{
    return column(db, u"SELECT gerai FROM pilihan_larian ORDER BY urutan"_s, error);
}

std::optional<Totals> selectionTotals(const QSqlDatabase& db, const QString& gerai, QString* error)
{
    return readTotals(db, u"pilihan_jumlah"_s, gerai, error);
}

bool selectionCopied(QSqlDatabase& db, const std::optional<QString>& block, QSqlError& err)
{
    // The runs copied onto the end, the first joining the last run already there when it is of the
    // same block.
    QStringList copied;
    if (block) {
        copied << *block;
    } else {
        QString why;
        const auto all = runs(db, &why);
        if (!all) {
            err = failure(why);
            return false;
        }
        copied = *all;
    }
    if (copied.isEmpty())
        return true;
    QSqlQuery last(db);
    if (!last.exec(u"SELECT gerai FROM pilihan_larian ORDER BY urutan DESC LIMIT 1"_s)) {
        err = last.lastError();
        return false;
    }
    if (last.next() && last.value(0).toString() == copied.first())
        copied.removeFirst();
    last.finish();
    QSqlQuery insert(db);
    insert.prepare(u"INSERT INTO pilihan_larian (gerai) VALUES (?)"_s);
    for (const QString& g : std::as_const(copied)) {
        insert.bindValue(0, name(g));
        if (!exec(insert, err))
            return false;
    }
    // The totals of the blocks copied: those the accounts keep.
    QSqlQuery add(db);
    QStringList sets{u"bilangan = pilihan_jumlah.bilangan + excluded.bilangan"_s};
    for (int i = 0; i < kSums; ++i)
        sets
            << u"s%1 = pilihan_jumlah.s%1 + excluded.s%1, b%1 = pilihan_jumlah.b%1 + excluded.b%1"_s
                   .arg(i);
    const QString cols = u"gerai, bilangan, %1, %2"_s.arg(sumColumns(u"s"_s), sumColumns(u"b"_s));
    add.prepare(u"INSERT INTO pilihan_jumlah (%1) SELECT %1 FROM %4 WHERE %2 true "
                "ON CONFLICT (gerai) DO UPDATE SET %3"_s.arg(cols,
                                                             block ? u"gerai = ? AND"_s : QString(),
                                                             sets.join(u", "), blockTotals(db)));
    if (block)
        add.addBindValue(name(*block));
    return exec(add, err);
}

bool selectionEmptied(QSqlDatabase& db, QSqlError& err)
{
    return exec(db, u"DELETE FROM pilihan_larian"_s, err) &&
           exec(db, u"DELETE FROM pilihan_jumlah"_s, err);
}

bool rebuildSelection(QSqlDatabase& db, QSqlError& err)
{
    if (!exec(db, u"DELETE FROM pilihan_larian"_s, err))
        return false;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(u"SELECT COALESCE(\"Gerai\", '') FROM bil_air_aktif ORDER BY turutan"_s)) {
        err = q.lastError();
        return false;
    }
    QStringList out;
    while (q.next())
        if (out.isEmpty() || out.last() != q.value(0).toString())
            out << q.value(0).toString();
    q.finish();
    QSqlQuery insert(db);
    insert.prepare(u"INSERT INTO pilihan_larian (gerai) VALUES (?)"_s);
    for (const QString& g : std::as_const(out)) {
        insert.bindValue(0, name(g));
        if (!exec(insert, err))
            return false;
    }
    return totalsFromRows(db, bilAirAktif().name, u"pilihan_jumlah"_s, err);
}

namespace {

// Whether the totals kept in `table` are those of the rows of `source`.
std::optional<bool> totalsDiffer(const QSqlDatabase& db, const QString& source,
                                 const QString& table, QSqlError& err)
{
    QHash<QString, Sums> sums;
    QList<QString> order;
    if (!sumsFromRows(db, source, sums, order, err))
        return std::nullopt;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(u"SELECT gerai, bilangan, %1, %2 FROM %3"_s.arg(
            sumColumns(u"s"_s), sumColumns(u"b"_s),
            table == u"gerai_jumlah" ? blockTotals(db) : table))) {
        err = q.lastError();
        return std::nullopt;
    }
    qsizetype seen = 0;
    bool differ = false;
    while (q.next()) {
        ++seen;
        const auto at = sums.constFind(q.value(0).toString());
        if (at == sums.cend() || at->count != q.value(1).toLongLong()) {
            differ = true;
            continue;
        }
        for (int i = 0; i < kSums; ++i)
            if (at->sen[i] != q.value(2 + i).toLongLong() ||
                at->large[i] != q.value(2 + kSums + i).toLongLong())
                differ = true;
    }
    if (q.lastError().isValid()) {
        err = q.lastError();
        return std::nullopt;
    }
    return differ || seen != sums.size();
}

} // namespace

std::optional<bool> drifted(const QSqlDatabase& db, QSqlError& err)
{
    const auto found = runsOfRows(db, err);
    if (!found)
        return std::nullopt;
    QList<Run> keptRuns;
    {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!q.exec(
                u"SELECT susunan, turutan, gerai FROM gerai_larian ORDER BY susunan, turutan"_s)) {
            err = q.lastError();
            return std::nullopt;
        }
        while (q.next())
            keptRuns << Run{q.value(0).toLongLong(), q.value(1).toLongLong(),
                            q.value(2).toString()};
    }
    if (keptRuns != *found)
        return true;
    const auto totals = totalsDiffer(db, bilAir().name, u"gerai_jumlah"_s, err);
    if (!totals || *totals)
        return totals;
    // The selection's runs, in the order its rows were copied, and its totals.
    const auto selected = column(
        db, u"SELECT COALESCE(\"Gerai\", '') FROM bil_air_aktif ORDER BY turutan"_s, nullptr);
    const auto keptSelected = selectionRuns(db);
    if (!selected || !keptSelected) {
        err = failure(u"Pilihan tidak dapat dibaca."_s);
        return std::nullopt;
    }
    QStringList selectedRuns;
    for (const QString& g : *selected)
        if (selectedRuns.isEmpty() || selectedRuns.last() != g)
            selectedRuns << g;
    if (selectedRuns != *keptSelected)
        return true;
    return totalsDiffer(db, bilAirAktif().name, u"pilihan_jumlah"_s, err);
}

QString check(QSqlDatabase& db, QSqlError& err)
{
    QStringList parts{u"gerai"_s, u"bilangan"_s};
    for (int i = 0; i < kSums; ++i)
        parts << u"s%1"_s.arg(i) << u"b%1"_s.arg(i);
    const QString totals = parts.join(u" || '|' || "_s);
    const auto kept = [&] {
        QStringList out;
        for (
            const QString& sql :
            {u"SELECT susunan || '|' || turutan || '|' || gerai FROM gerai_larian ORDER BY susunan, turutan"_s,
             u"SELECT %1 FROM %2 ORDER BY gerai"_s.arg(totals, blockTotals(db)),
             u"SELECT gerai FROM pilihan_larian ORDER BY urutan"_s,
             u"SELECT %1 FROM pilihan_jumlah ORDER BY gerai"_s.arg(totals)})
            out << column(db, sql, nullptr).value_or(QStringList{u"?"_s}) << u"-"_s;
        return out;
    };
    const QStringList before = kept();
    if (!rebuild(db, err) || !rebuildSelection(db, err))
        return {};
    if (before == kept())
        return {};
    return u"Senarai gerai dan jumlah setiap gerai yang disimpan tidak sepadan dengan akaun (fail "
           u"ini telah diubah "
           "di luar program); ia telah dibetulkan."_s;
}

} // namespace kelumbar::store::kept
