#include "store/operations/blocks.h"

#include "store/engine/dialect.h"
#include "store/engine/sqlite_statement.h"
#include "store/journal/journal.h"
#include "store/operations/accounts.h"
#include "store/operations/rights.h"
#include "store/reads/kept.h"
#include "store/reads/order.h"
#include "store/schema/connection.h"
#include "store/schema/schema.h"

#include <QHash>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>
#include <algorithm>
#include <cstring>
#include <vector>

using namespace Qt::StringLiterals;

namespace kelumbar::store::blocks {

namespace {

// Walks the accounts in their kept order straight from SQLite, the columns given as texts; in the
// order the table stores them, which is quicker, when the order does not matter.
template <typename Each>
bool walk(const QSqlDatabase& db, const QByteArray& columns, Each&& each, QString* error,
          bool ordered = true)
{
    const QByteArray sql =
        "SELECT turutan, " + columns + " FROM bil_air" +
        (ordered ? " ORDER BY " + order::orderBy(db, bilAir()).toUtf8() : QByteArray());
    if (dialect::onServer(db)) { // a plain query there, each row's texts held while it is looked at
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!q.exec(QString::fromUtf8(sql))) {
            if (error)
                *error = storeFailure(q.lastError());
            return false;
        }
        const int n = q.record().count();
        std::vector<QByteArray> row(std::size_t(std::max(n, 1)));
        const auto text = [&row](int c) { return QByteArrayView(row[std::size_t(c)]); };
        while (q.next()) {
            for (int c = 1; c < n; ++c)
                row[std::size_t(c)] = q.value(c).toString().toUtf8();
            if (!each(q.value(0).toLongLong(), text))
                break;
        }
        return true;
    }
    sqlite::Statement st(db, sql);
    const auto text = [&st](int c) { return st.bytes(c); };
    while (st.next())
        if (!each(st.int64(0), text))
            return true;
    if (!st.done() && error)
        *error = st.message();
    return st.done();
}

// The keys of the block's accounts, compared in upper case as the go-to compares it, in their
// kept order: by the index on the block, its names found by a skip-scan of it.
template <typename Each>
bool inBlock(const QSqlDatabase& db, const QString& block, Each&& each, QString* error)
{
    const auto names = kept::namesMatching(db, block.toUpper(), error);
    if (!names)
        return false;
    std::vector<std::pair<qint64, qint64>> keys; // place, key
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(u"SELECT susunan, turutan FROM bil_air%1 WHERE \"Gerai\" = ?"_s.arg(
        dialect::indexedBy(db, u"bil_air_gerai"_s)));
    for (const QString& n : *names) {
        q.bindValue(0, n);
        if (!q.exec()) {
            if (error)
                *error = q.lastError().text();
            return false;
        }
        while (q.next())
            keys.push_back({q.value(0).toLongLong(), q.value(1).toLongLong()});
        q.finish();
        if (n.isEmpty()) {
            QSqlQuery none(db);
            if (!none.exec(u"SELECT susunan, turutan FROM bil_air WHERE \"Gerai\" IS NULL"_s)) {
                if (error)
                    *error = none.lastError().text();
                return false;
            }
            while (none.next())
                keys.push_back({none.value(0).toLongLong(), none.value(1).toLongLong()});
        }
    }
    std::sort(keys.begin(), keys.end());
    for (const auto& [place, key] : keys)
        each(key);
    return true;
}

} // namespace

namespace {

// Whether `name` holds `lowered` (ASCII, in lower case) in any letter case: a byte-wise search
// for the names and texts that are plain ASCII, which most are.
bool holdsAscii(QByteArrayView name, QByteArrayView lowered)
{
    if (lowered.size() > name.size())
        return false;
    for (qsizetype i = 0; i + lowered.size() <= name.size(); ++i) {
        qsizetype k = 0;
        while (k < lowered.size()) {
            char c = name[i + k];
            if (c >= 'A' && c <= 'Z')
                c = char(c - 'A' + 'a');
            if (c != lowered[k])
                break;
            ++k;
        }
        if (k == lowered.size())
            return true;
    }
    return false;
}

bool isAscii(QByteArrayView bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return (unsigned char)c < 0x80; });
}

} // namespace

QStringList searchStatements()
{
    return {
        u"CREATE VIRTUAL TABLE cari USING fts5(Nama, \"No\", content='bil_air', "
        u"content_rowid='turutan', "
        "tokenize='trigram')"_s,
        u"CREATE TRIGGER cari_tambah AFTER INSERT ON bil_air BEGIN "
        "INSERT INTO cari (rowid, Nama, \"No\") VALUES (new.turutan, new.Nama, new.\"No\"); END"_s,
        u"CREATE TRIGGER cari_padam AFTER DELETE ON bil_air BEGIN "
        "INSERT INTO cari (cari, rowid, Nama, \"No\") VALUES ('delete', old.turutan, old.Nama, old.\"No\"); END"_s,
        u"CREATE TRIGGER cari_ubah AFTER UPDATE OF Nama, \"No\" ON bil_air BEGIN "
        "INSERT INTO cari (cari, rowid, Nama, \"No\") VALUES ('delete', old.turutan, old.Nama, "
        "old.\"No\"); "
        "INSERT INTO cari (rowid, Nama, \"No\") VALUES (new.turutan, new.Nama, new.\"No\"); END"_s,
        u"INSERT INTO cari (cari) VALUES ('rebuild')"_s,
    };
}

namespace {

// Whether an account is a match: its stall number is the text, or its name holds it.
struct Matcher
{
    explicit Matcher(const QString& text)
        : text(text), exact(text.toUtf8()), lowered(text.toLower().toUtf8()), ascii(isAscii(exact))
    {
    }
    bool operator()(QByteArrayView no, QByteArrayView nama) const
    {
        if (no.trimmed() == QByteArrayView(exact))
            return true;
        return ascii && isAscii(nama) ? holdsAscii(nama, lowered)
                                      : QString::fromUtf8(nama).contains(text, Qt::CaseInsensitive);
    }
    QString text;
    QByteArray exact, lowered;
    bool ascii;
};

Found foundOf(qint64 key, QByteArrayView no, QByteArrayView gerai, QByteArrayView nama,
              QByteArrayView jumlah)
{
    return {key, QString::fromUtf8(no), QString::fromUtf8(gerai), QString::fromUtf8(nama),
            QString::fromUtf8(jumlah)};
}

bool hasSearch(const QSqlDatabase& db)
{
    return dialect::hasTable(db, u"cari"_s);
}

} // namespace

QList<Found> find(const QSqlDatabase& db, const QString& typed, int limit, int* total,
                  QString* error, bool* atLeast)
{
    QList<Found> out;
    *total = 0;
    if (atLeast)
        *atLeast = false;
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return out;
    const Matcher matches(text);
    // A walk in the kept order, as far as `stop` allows.
    const auto walkMatching = [&](int stop) {
        walk(
            db, "\"No\", \"Nama\", \"Gerai\", \"Jumlah_perlu_bayar\"",
            [&](qint64 key, auto value) {
                if (!matches(value(1), value(2)))
                    return true;
                if (out.size() < limit)
                    out.append(foundOf(key, value(1), value(3), value(2), value(4)));
                return ++*total < stop;
            },
            error);
    };
    if (text.size() < 3 || !hasSearch(db)) {
        // Too short for the trigrams: the kept order walked, the first `limit` kept.
        // Without the index (a server, an older file) the count is as exact as with it: up to
        // kExactUpTo, then "more than".
        walkMatching(text.size() < 3 ? limit : kExactUpTo + 1);
        if (text.size() >= 3 && *total > kExactUpTo) {
            *total = kExactUpTo;
            if (atLeast)
                *atLeast = true;
        } else if (atLeast && text.size() < 3 && *total >= limit) {
            *atLeast = true;
        }
        return out;
    }
    // The index's candidates, as many as the exact count needs; each checked as above.
    QString phrase = text;
    phrase.replace(u'"', u"\"\""_s);
    QSqlQuery count(db);
    count.setForwardOnly(true);
    count.prepare(
        u"SELECT COUNT(*) FROM (SELECT rowid FROM cari WHERE cari MATCH ? LIMIT %1)"_s.arg(
            kExactUpTo + 1));
    count.addBindValue(u"\""_s + phrase + u"\""_s);
    if (!count.exec() || !count.next()) {
        if (error)
            *error = count.lastError().text();
        return out;
    }
    const qint64 candidates = count.value(0).toLongLong();
    count.finish();
    if (candidates > kExactUpTo) {
        // So many that the first in the kept order come at once by the walk.
        walkMatching(limit);
        *total = kExactUpTo;
        if (atLeast)
            *atLeast = true;
        return out;
    }
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(
        u"SELECT b.turutan, b.\"No\", b.Gerai, b.Nama, b.Jumlah_perlu_bayar FROM cari "
        "JOIN bil_air b ON b.turutan = cari.rowid WHERE cari MATCH ? ORDER BY b.susunan, b.turutan"_s);
    q.addBindValue(u"\""_s + phrase + u"\""_s);
    if (!q.exec()) {
        if (error)
            *error = q.lastError().text();
        return out;
    }
    while (q.next()) {
        const QByteArray no = q.value(1).toString().toUtf8(), nama = q.value(3).toString().toUtf8();
        if (!matches(no, nama))
            continue;
        if (out.size() < limit)
            out.append({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(),
                        q.value(3).toString(), q.value(4).toString()});
        ++*total;
    }
    return out;
}

QString key(QStringView block)
{
    return block.trimmed().toString().toUpper();
}

std::optional<QList<Spelling>> spellings(const QSqlDatabase& db, const QString& block,
                                         qint64 except, QString* error)
{
    const QString wanted = key(block);
    QList<Spelling> out;
    std::vector<qint64> first; // of each spelling, the first account in the kept order's sense
    QHash<QByteArray, qsizetype> seen; // each spelling met: its place in out, -1 for another block
    QByteArray previous;
    qsizetype current = -1;
    bool any = false;
    // The table as stored, which is quicker than its kept order; the spellings are put in the
    // order of their first accounts after.
    const bool walked = walk(
        db, "\"Gerai\"",
        [&](qint64 k, auto text) {
            const QByteArrayView g = text(1);
            if (!any || previous != g) { // a spelling is looked up only where the block changes
                previous = g.toByteArray();
                any = true;
                const auto at = seen.constFind(previous);
                if (at != seen.cend()) {
                    current = *at;
                } else {
                    const QString spelt = QString::fromUtf8(previous);
                    current = key(spelt) == wanted ? out.size() : -1;
                    if (current >= 0) {
                        out.append({spelt, 0});
                        first.push_back(k);
                    }
                    seen.insert(previous, current);
                }
            }
            if (current >= 0 && k != except) {
                ++out[current].accounts;
                first[size_t(current)] = std::min(first[size_t(current)], k);
            }
            return true;
        },
        error, /*ordered=*/false);
    if (!walked)
        return std::nullopt;
    std::vector<qsizetype> byFirst(size_t(out.size()));
    for (size_t i = 0; i < byFirst.size(); ++i)
        byFirst[i] = qsizetype(i);
    std::stable_sort(byFirst.begin(), byFirst.end(),
                     [&](qsizetype a, qsizetype b) { return first[size_t(a)] < first[size_t(b)]; });
    QList<Spelling> sorted;
    for (qsizetype i : byFirst)
        if (out[i].accounts > 0)
            sorted.append(out[i]);
    return sorted;
}

std::optional<QString> usualSpelling(const QList<Spelling>& spellings)
{
    const Spelling* best = nullptr;
    for (const Spelling& s : spellings)
        if (!best || s.accounts > best->accounts)
            best = &s;
    if (!best)
        return std::nullopt;
    return best->text;
}

int count(const QSqlDatabase& db, const QString& block, QString* error)
{
    // As the totals of its names keep it: one read each.
    const auto names = kept::namesMatching(db, block.toUpper(), error);
    if (!names)
        return -1;
    qint64 n = 0;
    for (const QString& name : *names) {
        const auto t = kept::totalsOf(db, name, error);
        if (!t)
            return -1;
        n += t->count;
    }
    return int(n);
}

int setPrice(Connection& conn, const QString& block, const QString& price, bool recompute,
             QString* error)
{
    if (const QString why = rights::refused(conn, rights::Step::HargaGerai); !why.isEmpty()) {
        if (error)
            *error = why;
        return -1;
    }
    int changed = -1;
    QString refusal;
    const bool ok = conn.write(
        [&](QSqlDatabase& db, QSqlError& err) {
            std::vector<qint64> keys;
            QString why;
            if (!inBlock(
                    db, block, [&](qint64 k) { keys.push_back(k); }, &why)) {
                err = store::refusal(why);
                return false;
            }
            QSqlQuery minimum(db);
            if (!minimum.exec(u"SELECT kadar_tetap FROM \"Harga\" ORDER BY turutan LIMIT 1"_s)) {
                err = minimum.lastError();
                return false;
            }
            const QString kadar = minimum.next() ? minimum.value(0).toString() : QString();
            minimum.finish();
            journal::Writer out(db);
            const bool keeps = kept::available(db);
            const QString note =
                recompute
                    ? u"Harga baru bagi semua akaun gerai %1."_s.arg(block.toUpper())
                    : u"Harga baru %1 bagi semua akaun gerai %2, mulai bacaan berikutnya."_s.arg(
                          price, block.toUpper());
            for (qint64 key : keys) {
                const auto before = readAccount(db, key, &err);
                if (!before)
                    return false;
                Account next = *before;
                if (recompute) {
                    if (const auto r = figures::price(next, price, kadar)) {
                        refusal =
                            u"Akaun %1 (%2 %3): ruangan %4 bukan nombor, maka tiada harga diubah."_s
                                .arg(before->value(u"Nama"), before->value(u"Gerai"),
                                     before->value(u"No"), r->field);
                        return false;
                    }
                } else if (next.value(u"harga") == price) {
                    next.hargaBaru.clear();
                } else {
                    next.hargaBaru = price;
                }
                next.version = before->version + 1;
                journal::Draft d = journal::accountEntry(journal::Kind::UbahHarga, key,
                                                         rowOf(*before), rowOf(next));
                if (d.changes.isEmpty())
                    continue;
                if (!writeAccount(db, next, err))
                    return false;
                if (keeps &&
                    !kept::changed(
                        db, {key, before->place, before->value(u"Gerai"), kept::sumTexts(*before)},
                        {key, next.place, next.value(u"Gerai"), kept::sumTexts(next)}, err))
                    return false;
                d.catatan = note;
                if (!out.append(d, err))
                    return false;
            }
            changed = int(keys.size());
            return true;
        },
        error);
    if (!refusal.isEmpty() && error)
        *error = refusal;
    return ok ? changed : -1;
}

} // namespace kelumbar::store::blocks
