#include "umur.h"

#include "store/engine/dialect.h"
#include "store/reads/kept.h"
#include "store/reads/order.h"
#include "store/schema/connection.h"
#include "store/schema/schema.h"
#include "umur_read.h"

#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <optional>

using namespace Qt::StringLiterals;
using kelumbar::exporting::Cell;
using kelumbar::store::notis::Jenis;
using kelumbar::store::notis::Notice;

namespace kelumbar::arrears {

namespace read {

bool keptBlocks(const QSqlDatabase& db, QStringList* blocks, qint64* all)
{
    if (!store::kept::available(db) || !store::order::kept(db, store::bilAir()))
        return false;
    const auto runs = store::kept::runs(db);
    if (!runs)
        return false;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(u"SELECT COALESCE(SUM(bilangan), 0) FROM gerai_jumlah"_s) || !q.next())
        return false;
    *all = q.value(0).toLongLong();
    QSet<QString> seen;
    for (const QString& g : *runs)
        if (!seen.contains(g)) {
            seen.insert(g);
            *blocks << g;
        }
    return true;
}

QString ofBlock(bool empty)
{
    return empty ? u"(\"Gerai\" = ?1 OR \"Gerai\" IS NULL)"_s : u"\"Gerai\" = ?1"_s;
}

} // namespace read

namespace {

using read::Gathering;
using read::Place;
using read::Reading;
using read::Rows;

// The rows through QtSql on a server, in one snapshot of the database (see FileHold).
class ServerHold
{
public:
    // The isolation level is set before any row is read, because the reads that follow are to
    // share one snapshot. When no transaction opens, m_open stays false and the destructor commits
    // nothing.
    explicit ServerHold(QSqlDatabase db) : m_db(std::move(db))
    {
        m_open = m_db.transaction();
        if (m_open)
            QSqlQuery(m_db).exec(u"SET TRANSACTION ISOLATION LEVEL REPEATABLE READ, READ ONLY"_s);
    }
    ~ServerHold()
    {
        if (m_open)
            m_db.commit();
    }
    ServerHold(const ServerHold&) = delete;
    ServerHold& operator=(const ServerHold&) = delete;

private:
    QSqlDatabase m_db;
    bool m_open = false;
};

QByteArray utf8(const QSqlQuery& q, int column)
{
    return q.value(column).toString().toUtf8();
}

Reading readingOf(const QSqlQuery& q, qint64 key, const QString& gerai, int no, int nama,
                  int jumlah)
{
    Reading r;
    r.account.key = key;
    r.account.no = q.value(no).toString();
    r.account.gerai = gerai;
    r.account.nama = q.value(nama).toString();
    // A total that is no amount counts as none, as the report window's totals count it.
    r.stored = money::stored(utf8(q, jumlah)).sen.value_or(Sen());
    return r;
}

Place placeOf(const QSqlQuery& q, int column, qint64 key)
{
    const QVariant v = q.value(column);
    return Place::of(v.isNull() ? std::nullopt : std::optional<qint64>(v.toLongLong()), key);
}

bool readServer(const QSqlDatabase& db, const Query& query, Rows* out, QString* error)
{
    const auto fail = [&](const QSqlQuery& q) {
        if (error)
            *error = store::storeFailure(q.lastError());
        return false;
    };
    const QString place =
        store::order::kept(db, store::bilAir()) ? store::order::kColumn : store::kKey;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    Gathering gathering;
    // For one block the blocks come from what the store keeps: no walk of every account.
    QStringList fromKept;
    const bool kept = query.gerai && read::keptBlocks(db, &fromKept, &out->all);
    if (!kept) {
        if (!q.exec((query.gerai ? u"SELECT turutan, \"Gerai\", %1 FROM bil_air"_s
                                 : u"SELECT turutan, \"Gerai\", %1, \"No\", \"Nama\", "
                                   "\"Jumlah_perlu_bayar\" FROM bil_air"_s)
                        .arg(place)))
            return fail(q);
        while (q.next()) {
            ++out->all;
            const qint64 key = q.value(0).toLongLong();
            const QString gerai = q.value(1).toString();
            const Place at = placeOf(q, 2, key);
            gathering.block(gerai.toUtf8(), at);
            if (!query.gerai)
                gathering.shown(at, readingOf(q, key, gerai, 3, 4, 5));
        }
        if (q.lastError().isValid())
            return fail(q);
    }
    // The block's own accounts, its name compared byte for byte, and their journal.
    // "(tiada gerai)" is the empty text, which QtSql would bind as a null.
    const QString wanted = query.gerai ? (query.gerai->isNull() ? u""_s : *query.gerai) : QString();
    const QString ofBlock =
        u" FROM bil_air WHERE "_s + read::ofBlock(wanted.isEmpty()).replace(u"?1"_s, u"?"_s);
    if (query.gerai) {
        q.prepare(u"SELECT turutan, \"No\", \"Nama\", \"Jumlah_perlu_bayar\", %1"_s.arg(place) +
                  ofBlock);
        q.addBindValue(wanted);
        if (!q.exec())
            return fail(q);
        while (q.next()) {
            const qint64 key = q.value(0).toLongLong();
            gathering.shown(placeOf(q, 4, key), readingOf(q, key, wanted, 1, 2, 3));
        }
        if (q.lastError().isValid())
            return fail(q);
    }
    gathering.finish(&out->blocks, &out->shown);
    if (kept)
        out->blocks = std::move(fromKept);
    const read::Index& index = out->index.emplace(out->shown);
    if (out->shown.empty())
        return true;

    const QString journal = u"SELECT id, masa, jenis, baki, perubahan, turutan FROM sejarah "_s;
    if (read::walkWhole(*out)) {
        q.prepare(journal + u"WHERE turutan IS NOT NULL ORDER BY id"_s);
    } else {
        q.prepare(journal + u"WHERE turutan IN (SELECT turutan"_s + ofBlock + u") ORDER BY id"_s);
        q.addBindValue(wanted);
    }
    if (!q.exec())
        return fail(q);
    while (q.next()) {
        const int i = index.of(q.value(5).toLongLong());
        if (i >= 0)
            out->shown[size_t(i)].take(
                movementOf(q.value(0).toLongLong(), utf8(q, 1), utf8(q, 2), utf8(q, 3), utf8(q, 4)),
                query.pada);
    }
    if (q.lastError().isValid())
        return fail(q);
    return true;
}

Cell amountCell(Sen s, bool blankWhenZero)
{
    return Cell::money(blankWhenZero && s.count() == 0 ? QString() : money::text(s));
}

// The total comes first and is printed even when zero; only the ages can be left blank. One cell
// follows for each bucket, so the callers' headings must keep the same order.
exporting::Row agesCells(const Ages& a, bool blankWhenZero)
{
    exporting::Row r{Cell::money(money::text(a.jumlah))};
    for (const Sen& b : a.buckets)
        r << amountCell(b, blankWhenZero);
    return r;
}

} // namespace

// The pointer leads into `notices` and holds only while that list is unchanged.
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
    const auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    // One state of the database from the first read to the last.
    const bool server = store::dialect::onServer(db);
    std::optional<ServerHold> serverHold;
    std::optional<read::FileHold> fileHold;
    if (server)
        serverHold.emplace(db);
    else
        fileHold.emplace(db);
    Umur u;
    u.query = q;
    u.settled = q.pada >= today;
    Rows rows;
    QString why;
    if (!(server ? readServer(db, q, &rows, &why) : read::readFile(db, q, &rows, &why)))
        return fail(why);
    u.blocks = std::move(rows.blocks);
    std::vector<Reading>& shown = rows.shown;
    const read::Index& index = *rows.index;

    QList<Notice> notices;
    if (!store::notis::read(db, &notices, &why, q.pada))
        return fail(why);
    u.noticeYear = today.year();
    for (Jenis j : {Jenis::Peringatan, Jenis::Pemotongan}) {
        QSqlError err;
        const qint64 high = store::notis::highest(db, j, u.noticeYear, &err);
        if (high < 0)
            return fail(store::storeFailure(err));
        u.highestNotice[j == Jenis::Peringatan ? 0 : 1] = high;
    }
    for (const Notice& n : notices)
        if (const int i = index.of(n.account); i >= 0)
            shown[size_t(i)].account.notices << n;

    QHash<QString, int> totalOf;
    u.all.gerai.clear();
    u.accounts.reserve(qsizetype(shown.size()));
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

QStringList accountHeadings()
{
    QStringList h{u"No"_s, u"Gerai"_s, u"Nama"_s, u"Jumlah"_s};
    h << bucketHeadings() << u"Notis Terakhir"_s;
    return h;
}

Cell accountCell(const Account& a, int column)
{
    switch (column) {
    case 0:
        return Cell::of(a.no);
    case 1:
        return Cell::of(a.gerai);
    case 2:
        return Cell::of(a.nama);
    case 3:
        return Cell::money(money::text(a.ages.jumlah));
    case kAccountColumns - 1:
        return Cell::of(noticeText(a.lastNotice()));
    default:
        return column > 3 && column < kAccountColumns - 1
                   ? amountCell(a.ages.buckets[size_t(column - 4)], true)
                   : Cell{};
    }
}

exporting::Table accountsTable(const Umur& u)
{
    exporting::Table t{titleOf(u), accountHeadings(), {}, u"Umur Tunggakan"_s};
    t.rows.reserve(u.accounts.size());
    for (const Account& a : u.accounts) {
        exporting::Row r;
        r.reserve(kAccountColumns);
        for (int c = 0; c < kAccountColumns; ++c)
            r << accountCell(a, c);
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
        // Zero ages are printed here, unlike in the accounts' table, where they are left blank.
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
