#include "store/engine/sqlite_handle.h"
#include "store/reads/order.h"
#include "store/schema/connection.h"
#include "store/schema/schema.h"
#include "umur_read.h"

#include <QSqlError>
#include <memory>
#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace kelumbar::arrears::read {

namespace {

QString failure(sqlite3* h)
{
    const QString why =
        h ? QString::fromUtf8(sqlite3_errmsg(h)) : u"Pangkalan data tidak dibuka."_s;
    return store::storeFailure(QSqlError(why, why));
}

// The view points into SQLite's own memory and holds only until the statement is stepped, reset or
// finalised, so what must last is copied before that. A null column gives an empty view.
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

// A missing handle or SQL that does not compile gives an empty Statement, which the callers test
// before stepping.
Statement prepare(sqlite3* h, const QByteArray& sql)
{
    sqlite3_stmt* st = nullptr;
    if (!h || sqlite3_prepare_v2(h, sql.constData(), int(sql.size()), &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        st = nullptr;
    }
    return Statement(st, &sqlite3_finalize);
}

Place placeAt(sqlite3_stmt* st, int column, qint64 key)
{
    return {sqlite3_column_type(st, column) == SQLITE_NULL ? std::numeric_limits<qint64>::max()
                                                           : sqlite3_column_int64(st, column),
            key};
}

void readingAt(Reading& r, sqlite3_stmt* st, qint64 key, const QString& gerai, int no, int nama,
               int jumlah)
{
    r.account.key = key;
    r.account.no = text(st, no);
    r.account.gerai = gerai;
    r.account.nama = text(st, nama);
    // A total that is no amount counts as none, as the report window's totals count it.
    r.stored = money::stored(bytes(st, jumlah)).sen.value_or(Sen());
}

// The accounts of the block asked for (every one for none) in their kept order, every block in
// the kept order of its first account, and how many accounts the file has. The rows are read in
// the order the file holds them, which is quickest, and put in order after.
bool readAccounts(sqlite3* h, const QSqlDatabase& db, const Query& q, Rows* out)
{
    const QString place =
        store::order::kept(db, store::bilAir()) ? store::order::kColumn : store::kKey;
    Gathering gathering;
    int rc;
    // For one block the blocks come from what the store keeps: no walk of every account.
    QStringList fromKept;
    const bool kept = q.gerai && keptBlocks(db, &fromKept, &out->all);
    if (!q.gerai) {
        // Room for every account at once, when the file says how many it has.
        qint64 all = 0;
        if (keptBlocks(db, &fromKept, &all))
            gathering.reserve(size_t(all));
    }
    if (!kept) {
        const Statement rows =
            prepare(h, (q.gerai ? u"SELECT turutan, \"Gerai\", %1 FROM bil_air"_s
                                : u"SELECT turutan, \"Gerai\", %1, \"No\", \"Nama\", "
                                  "\"Jumlah_perlu_bayar\" FROM bil_air"_s)
                           .arg(place)
                           .toUtf8());
        if (!rows)
            return false;
        // A run of accounts of one block shares the text of its name.
        QByteArray previous;
        QString name;
        while ((rc = sqlite3_step(rows.get())) == SQLITE_ROW) {
            ++out->all;
            const qint64 key = sqlite3_column_int64(rows.get(), 0);
            const QByteArrayView gerai = bytes(rows.get(), 1);
            const Place at = placeAt(rows.get(), 2, key);
            gathering.block(gerai, at);
            if (!q.gerai) {
                if (out->all == 1 || gerai != previous) {
                    previous = gerai.toByteArray();
                    name = QString::fromUtf8(gerai);
                }
                readingAt(gathering.shown(at), rows.get(), key, name, 3, 4, 5);
            }
        }
        if (rc != SQLITE_DONE)
            return false;
    }

    if (q.gerai) {
        // The block's own accounts, its name compared byte for byte.
        const QByteArray wanted = q.gerai->toUtf8();
        const QString name = QString::fromUtf8(wanted);
        const Statement one =
            prepare(h, u"SELECT turutan, \"No\", \"Nama\", \"Jumlah_perlu_bayar\", %1 FROM bil_air "
                       "WHERE %2"_s.arg(place, ofBlock(wanted.isEmpty()))
                           .toUtf8());
        if (!one || sqlite3_bind_text(one.get(), 1, wanted.constData(), int(wanted.size()),
                                      SQLITE_STATIC) != SQLITE_OK)
            return false;
        while ((rc = sqlite3_step(one.get())) == SQLITE_ROW) {
            const qint64 key = sqlite3_column_int64(one.get(), 0);
            readingAt(gathering.shown(placeAt(one.get(), 4, key)), one.get(), key, name, 1, 2, 3);
        }
        if (rc != SQLITE_DONE)
            return false;
    }
    gathering.finish(&out->blocks, &out->shown);
    if (kept)
        out->blocks = std::move(fromKept);
    return true;
}

Movement movementAt(sqlite3_stmt* st, int first)
{
    return movementOf(sqlite3_column_int64(st, first), bytes(st, first + 1), bytes(st, first + 2),
                      bytes(st, first + 3), bytes(st, first + 4));
}

} // namespace

// sqlite3_get_autocommit is zero inside a transaction, where a second BEGIN would fail. A plain
// BEGIN takes no lock yet: the snapshot starts with the first read after it.
FileHold::FileHold(const QSqlDatabase& db) : m_h(store::sqliteHandle(db))
{
    m_open = m_h && sqlite3_get_autocommit(m_h) &&
             sqlite3_exec(m_h, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
}

FileHold::~FileHold()
{
    // Only a transaction begun here is ended; one that was open before is left to whoever began
    // it.
    if (m_open)
        sqlite3_exec(m_h, "COMMIT", nullptr, nullptr, nullptr);
}

bool readFile(const QSqlDatabase& db, const Query& q, Rows* out, QString* error)
{
    sqlite3* h = store::sqliteHandle(db);
    const auto fail = [&]() {
        if (error)
            *error = failure(h);
        return false;
    };
    if (!h || !readAccounts(h, db, q, out))
        return fail();
    std::vector<Reading>& shown = out->shown;
    const Index& index = out->index.emplace(shown);
    int rc;

    // The journal: for many accounts one walk through it, for a few the entries of each.
    if (walkWhole(*out)) {
        const Statement walk =
            prepare(h, "SELECT id, masa, jenis, baki, perubahan, turutan FROM sejarah");
        if (!walk)
            return fail();
        while ((rc = sqlite3_step(walk.get())) == SQLITE_ROW) {
            // A null would read as 0 and be looked up as the account with key 0.
            if (sqlite3_column_type(walk.get(), 5) == SQLITE_NULL)
                continue;
            const int i = index.of(sqlite3_column_int64(walk.get(), 5));
            if (i >= 0)
                shown[size_t(i)].take(movementAt(walk.get(), 0), q.pada);
        }
        if (rc != SQLITE_DONE)
            return fail();
    } else if (!shown.empty()) {
        // Prepared once and run again for each account, with only the key changing.
        const Statement one = prepare(
            h,
            "SELECT id, masa, jenis, baki, perubahan FROM sejarah WHERE turutan = ?1 ORDER BY id");
        if (!one)
            return fail();
        for (Reading& r : shown) {
            sqlite3_bind_int64(one.get(), 1, r.account.key);
            while ((rc = sqlite3_step(one.get())) == SQLITE_ROW) {
                r.take(movementAt(one.get(), 0), q.pada);
                // take ignores everything after the first entry past the date, so reading on would
                // change nothing.
                if (r.closed)
                    break;
            }
            // The early break leaves rc at SQLITE_ROW, which is as good an end here as
            // SQLITE_DONE.
            if (rc != SQLITE_DONE && rc != SQLITE_ROW)
                return fail();
            // A statement stopped midway has to be reset before it takes the next key;
            // sqlite3_bind_int64 would refuse it otherwise.
            sqlite3_reset(one.get());
        }
    }
    return true;
}

} // namespace kelumbar::arrears::read
