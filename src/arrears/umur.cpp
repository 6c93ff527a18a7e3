#include "umur.h"

#include "store/connection.h"
#include "store/order.h"
#include "store/schema.h"
#include "store/sqlite_handle.h"

#include <QHash>
#include <QSet>
#include <QSqlError>
#include <algorithm>
#include <limits>
#include <memory>
#include <sqlite3.h>

using namespace Qt::StringLiterals;
using kelumbar::exporting::Cell;
using kelumbar::store::notis::Jenis;
using kelumbar::store::notis::Notice;

namespace kelumbar::arrears {

namespace {

QString failure(sqlite3* h)
{
    const QString why =
        h ? QString::fromUtf8(sqlite3_errmsg(h)) : u"Pangkalan data tidak dibuka."_s;
    return store::storeFailure(QSqlError(why, why));
}

QByteArrayView bytes(sqlite3_stmt* st, int column)
{
    return QByteArrayView(reinterpret_cast<const char*>(sqlite3_column_text(st, column)),
                          sqlite3_column_bytes(st, column));
}

QString text(sqlite3_stmt* st, int column)
{
    return QString::fromUtf8(bytes(st, column));
}

using Statement = std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)>;

Statement prepare(sqlite3* h, const QByteArray& sql)
{
    sqlite3_stmt* st = nullptr;
    if (!h || sqlite3_prepare_v2(h, sql.constData(), int(sql.size()), &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        st = nullptr;
    }
    return Statement(st, &sqlite3_finalize);
}

// One account being read: its story up to the date.
struct Reading
{
    Account account;
    std::optional<Sen> stored;
    QDate lastDate;
    bool closed = false; // an entry after the date was met: the rest is later

    void take(const Movement& m, const QDate& pada)
    {
        if (closed)
            return;
        if (m.date.isValid() && m.date > pada) {
            closed = true;
            return;
        }
        account.ledger.apply(m);
        if (m.date.isValid())
            lastDate = m.date;
    }
};

// Where an account stands in the kept order.
struct Place
{
    qint64 place, key;
    bool operator<(const Place& o) const
    {
        return place != o.place ? place < o.place : key < o.key;
    }
};

Place placeAt(sqlite3_stmt* st, int column, qint64 key)
{
    return {sqlite3_column_type(st, column) == SQLITE_NULL ? std::numeric_limits<qint64>::max()
                                                           : sqlite3_column_int64(st, column),
            key};
}

Reading readingAt(sqlite3_stmt* st, qint64 key, QByteArrayView gerai, int no, int nama, int jumlah)
{
    Reading r;
    r.account.key = key;
    r.account.no = text(st, no);
    r.account.gerai = QString::fromUtf8(gerai);
    r.account.nama = text(st, nama);
    // A total that is no amount counts as none, as the report window's totals count it.
    r.stored = money::stored(bytes(st, jumlah)).sen.value_or(Sen());
    return r;
}

// The accounts of the block asked for (every one for none) in their kept order, every block in
// the kept order of its first account, and how many accounts the file has. The rows are read in
// the order the file holds them, which is quickest, and put in order after.
bool readAccounts(sqlite3* h, const QSqlDatabase& db, const Query& q, QStringList* blocks,
                  std::vector<Reading>* shown, qint64* all)
{
    const QString place =
        store::order::kept(db, store::bilAir()) ? store::order::kColumn : store::kKey;
    const Statement rows = prepare(
        h,
        (q.gerai
             ? u"SELECT turutan, \"Gerai\", %1 FROM bil_air"_s
             : u"SELECT turutan, \"Gerai\", %1, \"No\", \"Nama\", \"Jumlah_perlu_bayar\" FROM bil_air"_s)
            .arg(place)
            .toUtf8());
    if (!rows)
        return false;
    // Each block by its first account; a run of rows of one block compared once.
    QHash<QByteArray, Place> first;
    QByteArray previous;
    Place* previousFirst = nullptr;
    std::vector<std::pair<Place, size_t>> order;
    std::vector<Reading> read;
    int rc;
    while ((rc = sqlite3_step(rows.get())) == SQLITE_ROW) {
        ++*all;
        const qint64 key = sqlite3_column_int64(rows.get(), 0);
        const QByteArrayView gerai = bytes(rows.get(), 1);
        const Place at = placeAt(rows.get(), 2, key);
        if (!previousFirst || gerai != previous) {
            previous = gerai.toByteArray();
            auto it = first.find(previous);
            if (it == first.end())
                it = first.insert(previous, at);
            previousFirst = &*it;
        }
        if (at < *previousFirst)
            *previousFirst = at;
        if (!q.gerai) {
            order.push_back({at, read.size()});
            read.push_back(readingAt(rows.get(), key, gerai, 3, 4, 5));
        }
    }
    if (rc != SQLITE_DONE)
        return false;
    std::vector<std::pair<Place, QByteArray>> named;
    for (auto it = first.cbegin(); it != first.cend(); ++it)
        named.push_back({it.value(), it.key()});
    std::sort(named.begin(), named.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [at, name] : named)
        *blocks << QString::fromUtf8(name);

    if (q.gerai) {
        // The block's own accounts, its name compared byte for byte.
        const Statement one =
            prepare(h, u"SELECT turutan, \"No\", \"Nama\", \"Jumlah_perlu_bayar\", %1 FROM bil_air "
                       "WHERE COALESCE(\"Gerai\", '') = ?1"_s.arg(place)
                           .toUtf8());
        const QByteArray wanted = q.gerai->toUtf8();
        if (!one || sqlite3_bind_text(one.get(), 1, wanted.constData(), int(wanted.size()),
                                      SQLITE_STATIC) != SQLITE_OK)
            return false;
        while ((rc = sqlite3_step(one.get())) == SQLITE_ROW) {
            const qint64 key = sqlite3_column_int64(one.get(), 0);
            order.push_back({placeAt(one.get(), 4, key), read.size()});
            read.push_back(readingAt(one.get(), key, wanted, 1, 2, 3));
        }
        if (rc != SQLITE_DONE)
            return false;
    }
    std::sort(order.begin(), order.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    shown->reserve(order.size());
    for (const auto& [at, i] : order)
        shown->push_back(std::move(read[i]));
    return true;
}

Movement movementAt(sqlite3_stmt* st, int first)
{
    return movementOf(sqlite3_column_int64(st, first), bytes(st, first + 1), bytes(st, first + 2),
                      bytes(st, first + 3), bytes(st, first + 4));
}

// Holds a read of one state of the file from the first read to the last.
class ReadTransaction
{
public:
    explicit ReadTransaction(sqlite3* h) : m_h(h)
    {
        m_open = h && sqlite3_get_autocommit(h) &&
                 sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~ReadTransaction()
    {
        if (m_open)
            sqlite3_exec(m_h, "COMMIT", nullptr, nullptr, nullptr);
    }

private:
    sqlite3* m_h;
    bool m_open = false;
};

Cell amountCell(Sen s, bool blankWhenZero)
{
    return Cell::money(blankWhenZero && s.count() == 0 ? QString() : money::text(s));
}

exporting::Row agesCells(const Ages& a, bool blankWhenZero)
{
    exporting::Row r{Cell::money(money::text(a.jumlah))};
    for (const Sen& b : a.buckets)
        r << amountCell(b, blankWhenZero);
    return r;
}

} // namespace

const Notice* Account::lastNotice() const
{
    return notices.isEmpty() ? nullptr : &notices.last();
}

const Notice* Account::last(Jenis jenis) const
{
    for (auto it = notices.crbegin(); it != notices.crend(); ++it)
        if (it->jenis == jenis)
            return &*it;
    return nullptr;
}

QString blockText(const Query& q)
{
    if (!q.gerai)
        return kSemua;
    return q.gerai->isEmpty() ? u"(tiada gerai)"_s : *q.gerai;
}

bool readUmur(const QSqlDatabase& db, const Query& q, const QDate& today, Umur* out, QString* error)
{
    sqlite3* h = store::sqliteHandle(db);
    const auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (!h)
        return fail(failure(h));
    const ReadTransaction hold(h);
    Umur u;
    u.query = q;
    u.settled = q.pada >= today;

    qint64 all = 0, highestKey = 0;
    std::vector<Reading> shown;
    if (!readAccounts(h, db, q, &u.blocks, &shown, &all))
        return fail(failure(h));
    for (const Reading& r : shown)
        highestKey = std::max(highestKey, r.account.key);
    int rc;

    // Each key's place among the accounts read.
    const bool dense = highestKey <= qint64(shown.size()) * 4 + 1024;
    std::vector<int> byKey(dense ? size_t(highestKey + 1) : 0, -1);
    QHash<qint64, int> sparse;
    for (size_t i = 0; i < shown.size(); ++i) {
        if (dense)
            byKey[size_t(shown[i].account.key)] = int(i);
        else
            sparse.insert(shown[i].account.key, int(i));
    }
    const auto indexOf = [&](qint64 key) -> int {
        if (dense)
            return key >= 0 && key <= highestKey ? byKey[size_t(key)] : -1;
        return sparse.value(key, -1);
    };

    // The journal: for many accounts one walk through it, for a few the entries of each.
    if (qint64(shown.size()) * 4 > all) {
        const Statement walk =
            prepare(h, "SELECT id, masa, jenis, baki, perubahan, turutan FROM sejarah");
        if (!walk)
            return fail(failure(h));
        while ((rc = sqlite3_step(walk.get())) == SQLITE_ROW) {
            if (sqlite3_column_type(walk.get(), 5) == SQLITE_NULL)
                continue;
            const int i = indexOf(sqlite3_column_int64(walk.get(), 5));
            if (i >= 0)
                shown[size_t(i)].take(movementAt(walk.get(), 0), q.pada);
        }
        if (rc != SQLITE_DONE)
            return fail(failure(h));
    } else if (!shown.empty()) {
        const Statement one = prepare(
            h,
            "SELECT id, masa, jenis, baki, perubahan FROM sejarah WHERE turutan = ?1 ORDER BY id");
        if (!one)
            return fail(failure(h));
        for (Reading& r : shown) {
            sqlite3_bind_int64(one.get(), 1, r.account.key);
            while ((rc = sqlite3_step(one.get())) == SQLITE_ROW) {
                r.take(movementAt(one.get(), 0), q.pada);
                if (r.closed)
                    break;
            }
            if (rc != SQLITE_DONE && rc != SQLITE_ROW)
                return fail(failure(h));
            sqlite3_reset(one.get());
        }
    }

    QList<Notice> notices;
    QString why;
    if (!store::notis::read(db, &notices, &why, q.pada))
        return fail(why);
    for (const Notice& n : notices)
        if (const int i = indexOf(n.account); i >= 0)
            shown[size_t(i)].account.notices << n;

    QHash<QString, int> totalOf;
    u.all.gerai.clear();
    for (Reading& r : shown) {
        if (u.settled)
            r.account.ledger.settle(*r.stored, r.lastDate.isValid() ? r.lastDate : q.pada);
        r.account.ages = agesOf(r.account.ledger, q.pada);
        if (r.account.ages.owed() < q.minimum)
            continue;
        auto it = totalOf.constFind(r.account.gerai);
        if (it == totalOf.cend()) {
            it = totalOf.insert(r.account.gerai, int(u.blockTotals.size()));
            u.blockTotals.append(Totals{r.account.gerai, 0, {}});
        }
        Totals& t = u.blockTotals[*it];
        ++t.accounts;
        t.ages += r.account.ages;
        ++u.all.accounts;
        u.all.ages += r.account.ages;
        u.accounts.append(std::move(r.account));
    }
    *out = std::move(u);
    return true;
}

QString noticeText(const Notice* n)
{
    return n ? u"%1 %2"_s.arg(n->number(), n->date().toString(u"dd/MM/yyyy"_s)) : QString();
}

exporting::Table accountsTable(const Umur& u)
{
    exporting::Table t{
        titleOf(u), {u"No"_s, u"Gerai"_s, u"Nama"_s, u"Jumlah"_s}, {}, u"Umur Tunggakan"_s};
    t.headings << bucketHeadings() << u"Notis Terakhir"_s;
    for (const Account& a : u.accounts) {
        exporting::Row r{Cell::of(a.no), Cell::of(a.gerai), Cell::of(a.nama)};
        r << agesCells(a.ages, true) << Cell::of(noticeText(a.lastNotice()));
        t.rows << r;
    }
    return t;
}

exporting::Table totalsTable(const Umur& u)
{
    exporting::Table t{
        u"Jumlah: %1"_s.arg(titleOf(u)), {u"Gerai"_s, u"Akaun"_s, u"Jumlah"_s}, {}, u"Jumlah"_s};
    t.headings << bucketHeadings();
    const auto row = [&](const QString& name, const Totals& totals) {
        exporting::Row r{Cell::of(name), Cell::of(QString::number(totals.accounts))};
        r << agesCells(totals.ages, false);
        t.rows << r;
    };
    for (const Totals& b : u.blockTotals)
        row(b.gerai, b);
    row(kSemua, u.all);
    return t;
}

QString titleOf(const Umur& u)
{
    QString s = u"Umur Tunggakan pada %1, Gerai: %2"_s.arg(u.query.pada.toString(u"dd/MM/yyyy"_s),
                                                           blockText(u.query));
    if (u.query.minimum.count() > 0)
        s += u", sekurang-kurangnya RM %1"_s.arg(money::text(u.query.minimum));
    return s;
}

} // namespace kelumbar::arrears
