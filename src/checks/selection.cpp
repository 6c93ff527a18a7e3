#include "selection.h"

#include "past.h"
#include "store/blocks.h"
#include "store/connection.h"
#include "store/journal.h"
#include "store/sqlite_handle.h"
#include "store/versions.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <algorithm>
#include <functional>
#include <sqlite3.h>
#include <thread>

using namespace Qt::StringLiterals;

namespace kelumbar::checks {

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

// A row of the selection, as far as the checks against its past still need it; what was found
// kept apart, for the few rows that have something.
struct Row
{
    qint64 key = 0;
    qint64 asal = 0; // 0: the row keeps no account
    std::optional<double> usage, current;
    qsizetype found = -1; // its place in the list of what was found
    int block = -1;       // its Gerai, among the selection's spellings of blocks
};

// The Gerai texts of the selection, each once, as the rows' bytes give them: a row's block is
// looked up only where it differs from the row before, as the rows of a block mostly follow
// one another.
class Spellings
{
public:
    int of(QByteArrayView gerai, qint64 row)
    {
        if (m_last < 0 || m_texts[size_t(m_last)] != gerai) {
            const QByteArray text = gerai.toByteArray();
            const auto at = m_index.constFind(text);
            if (at != m_index.cend()) {
                m_last = *at;
            } else {
                m_last = int(m_texts.size());
                m_index.insert(text, m_last);
                m_texts.push_back(text);
                m_rows.push_back(0);
                m_first.push_back(row);
            }
        }
        ++m_rows[size_t(m_last)];
        m_first[size_t(m_last)] = std::min(m_first[size_t(m_last)], row);
        return m_last;
    }
    size_t size() const { return m_texts.size(); }
    QString text(int i) const { return QString::fromUtf8(m_texts[size_t(i)]); }
    // Of each spelling, the spelling most rows of the same block (in upper case, blanks at the
    // ends ignored) use, the one of the first row on a tie; itself when it is the only one.
    std::vector<int> usual() const
    {
        std::vector<int> out(m_texts.size());
        QHash<QString, int> best;
        std::vector<QString> keys(m_texts.size());
        for (size_t i = 0; i < m_texts.size(); ++i) {
            keys[i] = store::blocks::key(text(int(i)));
            auto at = best.find(keys[i]);
            if (at == best.end())
                best.insert(keys[i], int(i));
            else if (m_rows[i] > m_rows[size_t(*at)] ||
                     (m_rows[i] == m_rows[size_t(*at)] && m_first[i] < m_first[size_t(*at)]))
                *at = int(i);
        }
        for (size_t i = 0; i < m_texts.size(); ++i)
            out[i] = best.value(keys[i]);
        return out;
    }

private:
    std::vector<QByteArray> m_texts;
    std::vector<qint64> m_rows, m_first; // how many rows spell it so, and the first of them
    QHash<QByteArray, int> m_index;
    int m_last = -1;
};

// A reading of the journal, of an account in the selection.
struct Seen
{
    qint64 account, id;
    PastReading reading;
};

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

// The selection, each row's own figures checked; its texts read only when something may hold.
bool readSelection(sqlite3* h, bool copies, const Limits& limits, const QDate& today,
                   std::vector<Row>& rows, Spellings& spellings, QList<Listed>& listed,
                   QString* error)
{
    auto each = [&](const Values& v) {
        const StoredFigures f{v.bytes(5),  v.bytes(6),  v.bytes(7),  v.bytes(8),  v.bytes(9),
                              v.bytes(10), v.bytes(11), v.bytes(12), v.bytes(13), v.bytes(14)};
        Row r;
        r.key = v.integer(0);
        r.asal = v.isNull(1) ? 0 : v.integer(1);
        r.usage = bytes::number(f.kegunaan);
        r.current = bytes::number(f.bacaanSemasa);
        r.block = spellings.of(v.bytes(3), r.key);
        if (mayHold(f, r.usage, r.current, limits, today)) {
            const Account a{v.text(5),
                            v.text(6),
                            v.text(7),
                            v.text(8),
                            {v.text(9), v.text(10), v.text(11), v.text(12), v.text(13)},
                            v.text(14)};
            Findings found = ofFigures(a, limits, today);
            if (!found.isEmpty()) {
                r.found = listed.size();
                listed.append({r.key, v.text(2), v.text(3), v.text(4), std::move(found), r.asal});
            }
        }
        rows.push_back(r);
    };
    const QString columns =
        u"turutan, %1, \"No\", \"Gerai\", \"Nama\", \"Bacaan_dahulu\", \"Bacaan_semasa\", "
        "\"kegunaan\", \"Tarikh_bacaan_semasa\", \"Tunggakan\", \"Bil_semasa\", \"lain_lain\", "
        "\"Jumlah_perlu_bayar\", \"BTRM\", \"Tarikh_bacaan_dahulu\""_s.arg(
            copies ? u"\"%1\""_s.arg(store::kCopySource) : u"NULL"_s);
    return walk(h, columns, u"bil_air_aktif"_s, each, error);
}

// Checks 3 and 4 of the rows that copy an account, against its readings in the journal, oldest
// first: what they find, by row.
class Past
{
public:
    Past(const std::vector<Row>& rows, const Limits& limits) : m_rows(rows), m_limits(limits)
    {
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].asal && rows[i].usage)
                m_byAccount.emplace_back(rows[i].asal, i);
        std::sort(m_byAccount.begin(), m_byAccount.end());
        m_found.resize(rows.size());
        m_own.resize(rows.size(), 0);
    }

    bool wants(qint64 account) const
    {
        const auto at =
            std::lower_bound(m_byAccount.begin(), m_byAccount.end(), std::pair(account, size_t(0)));
        return at != m_byAccount.end() && at->first == account;
    }
    bool empty() const { return m_byAccount.empty(); }
    // The accounts split into `parts` ranges of about as many rows: the last account of each
    // range but the last.
    std::vector<qint64> splits(int parts) const
    {
        std::vector<qint64> out;
        for (int k = 1; k < parts; ++k) {
            const qint64 at = m_byAccount[m_byAccount.size() * size_t(k) / size_t(parts)].first;
            if (out.empty() || at > out.back())
                out.push_back(at);
        }
        return out;
    }
    void check(qint64 account, const std::vector<PastReading>& readings)
    {
        auto at =
            std::lower_bound(m_byAccount.begin(), m_byAccount.end(), std::pair(account, size_t(0)));
        for (; at != m_byAccount.end() && at->first == account; ++at) {
            const Row& r = m_rows[at->second];
            const QList<double> past = lastUsages(readings, r.current);
            m_own[at->second] = int(past.size());
            m_found[at->second] = unusualUsage(*r.usage, past, m_limits.kali);
        }
    }
    void clear()
    {
        std::fill(m_found.begin(), m_found.end(), std::nullopt);
        std::fill(m_own.begin(), m_own.end(), 0);
    }
    const std::optional<Finding>& found(size_t row) const { return m_found[row]; }
    // How many past usages of its own the row's account has (0 when it keeps no account).
    int own(size_t row) const { return m_own[row]; }

private:
    const std::vector<Row>& m_rows;
    const Limits& m_limits;
    std::vector<std::pair<qint64, size_t>> m_byAccount;
    std::vector<std::optional<Finding>> m_found;
    std::vector<int> m_own;
};

PastReading readingOf(const Values& v)
{
    return {bytes::number(v.bytes(3)), countedUsage(v.bytes(2), v.bytes(4)),
            store::meter::stepOf(v.bytes(2))};
}

// A walk over the readings in the order of the accounts and of their entries: each account's
// readings checked as soon as they are all seen. Tells when the walk came in another order.
class InOrder
{
public:
    explicit InOrder(Past& past) : m_past(&past) {}
    void operator()(const Values& v)
    {
        const qint64 a = v.integer(0), i = v.integer(1);
        if (!m_ordered || a < m_account || (a == m_account && i < m_id)) {
            m_ordered = false;
            return;
        }
        if (a != m_account) {
            finish();
            m_account = a;
            m_wanted = m_past->wants(a);
        }
        m_id = i;
        if (m_wanted)
            m_readings.push_back(readingOf(v));
    }
    // The last account's readings; true when the walk was in order.
    bool finish()
    {
        if (m_ordered && m_wanted)
            m_past->check(m_account, m_readings);
        m_readings.clear();
        m_wanted = false;
        return m_ordered;
    }

private:
    Past* m_past;
    qint64 m_account = 0, m_id = 0;
    bool m_ordered = true, m_wanted = false;
    std::vector<PastReading> m_readings;
};

// The journal's readings of the accounts that the selection copies. They are walked in ranges of
// accounts at once, each range on a connection of its own, SQLite walking the index of the
// readings in the order of the accounts and of their entries; should a walk come in another
// order (the index taken away), the readings are gathered and put in order first.
bool readPast(sqlite3* h, Past& past, QString* error)
{
    if (past.empty())
        return true;
    const QString arguments = u"turutan, id, jenis, bacaan, kegunaan"_s;
    const QString readings = u"sejarah WHERE %1"_s.arg(store::journal::readingKinds());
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
    std::sort(seen.begin(), seen.end(), [](const Seen& a, const Seen& b) {
        return a.account < b.account || (a.account == b.account && a.id < b.id);
    });
    std::vector<PastReading> ofAccount;
    for (auto at = seen.begin(); at != seen.end();) {
        ofAccount.clear();
        const qint64 a = at->account;
        for (; at != seen.end() && at->account == a; ++at)
            ofAccount.push_back(at->reading);
        past.check(a, ofAccount);
    }
    return true;
}

// The median of the usages of the other rows of a block, sorted, without one of them equal to
// `own` (the row's own usage, when it counts); none with fewer than three left.
std::optional<double> medianWithout(const std::vector<double>& sorted, double own, bool counts)
{
    const size_t n = sorted.size() - (counts ? 1 : 0);
    if (n < size_t(kPastNeeded))
        return std::nullopt;
    const size_t skip =
        counts ? size_t(std::lower_bound(sorted.begin(), sorted.end(), own) - sorted.begin())
               : sorted.size();
    const auto at = [&](size_t k) { return sorted[k < skip ? k : k + 1]; };
    return n % 2 ? at(n / 2) : (at(n / 2 - 1) + at(n / 2)) / 2;
}

// What was found beyond each row's own figures: its usage against its past, or, with fewer than
// three past usages of its own, against the other rows of its block; a block spelt otherwise
// than the usual spelling of the same block.
std::vector<Findings> beyondFigures(const std::vector<Row>& rows, const Past& past,
                                    const Spellings& spellings, const Limits& limits)
{
    std::vector<Findings> out(rows.size());
    std::vector<std::vector<double>> usages(spellings.size());
    for (const Row& r : rows)
        if (r.usage && *r.usage > 0)
            usages[size_t(r.block)].push_back(*r.usage);
    for (auto& u : usages)
        std::sort(u.begin(), u.end());
    const std::vector<int> usual = spellings.usual();
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        if (const auto& f = past.found(i))
            out[i] << *f;
        if (r.usage && past.own(i) < kPastNeeded) {
            const auto& block = usages[size_t(r.block)];
            const bool counts = *r.usage > 0;
            if (const auto m = medianWithout(block, *r.usage, counts))
                if (auto f = unusualForBlock(*r.usage, *m, qsizetype(block.size()) - counts,
                                             limits.kali, spellings.text(r.block)))
                    out[i] << *f;
        }
        if (usual[size_t(r.block)] != r.block)
            if (auto f =
                    otherSpelling(spellings.text(r.block), spellings.text(usual[size_t(r.block)])))
                out[i] << *f;
    }
    return out;
}

// What was found beyond the figures, added to the list in its place among each row's findings.
void addBeyond(const std::vector<Row>& rows, const std::vector<Findings>& beyond,
               QList<Listed>& listed)
{
    for (size_t i = 0; i < rows.size(); ++i) {
        if (beyond[i].isEmpty())
            continue;
        const Row& r = rows[i];
        Findings* found = nullptr;
        if (r.found < 0) {
            listed.append({r.key, {}, {}, {}, {}, r.asal});
            found = &listed.last().found;
        } else {
            found = &listed[r.found].found;
        }
        for (const Finding& f : beyond[i])
            add(*found, f);
    }
}

// The names of the accounts listed from `from` on, those that only their past named, each read
// by its key.
bool readNames(sqlite3* h, QList<Listed>& listed, qsizetype from, QString* error)
{
    sqlite3_stmt* st = nullptr;
    const char* sql = "SELECT \"No\", \"Gerai\", \"Nama\" FROM bil_air_aktif WHERE turutan = ?";
    bool ok = sqlite3_prepare_v2(h, sql, -1, &st, nullptr) == SQLITE_OK;
    const auto text = [&](int c) {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                                 sqlite3_column_bytes(st, c));
    };
    for (qsizetype i = from; ok && i < listed.size(); ++i) {
        Listed& l = listed[i];
        sqlite3_reset(st);
        sqlite3_bind_int64(st, 1, l.row);
        const int rc = sqlite3_step(st);
        if (rc == SQLITE_ROW) {
            l.no = text(0);
            l.gerai = text(1);
            l.nama = text(2);
        }
        ok = rc == SQLITE_ROW || rc == SQLITE_DONE;
    }
    if (!ok && error)
        *error = sqliteFailure(h);
    sqlite3_finalize(st);
    return ok;
}

// The rows whose account changed or went after "Lihat" copied it: the batch prints the copy, so
// the clerk is told before it is printed.
bool addChanged(const QSqlDatabase& db, QList<Listed>& listed, QString* error)
{
    if (store::versionOf(db) < store::kWritePathFromVersion)
        return true;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(u"SELECT a.turutan, a.\"No\", a.\"Gerai\", a.\"Nama\", b.turutan IS NULL, a.asal "
                "FROM bil_air_aktif a LEFT JOIN bil_air b ON b.turutan = a.asal "
                "WHERE a.asal IS NOT NULL AND a.versi_asal IS NOT NULL "
                "AND (b.turutan IS NULL OR b.versi IS NOT a.versi_asal)"_s)) {
        if (error)
            *error = store::storeFailure(q.lastError());
        return false;
    }
    while (q.next()) {
        const qint64 row = q.value(0).toLongLong();
        const Finding f{
            Rule::BerubahSelepasLihat,
            q.value(4).toBool()
                ? u"Berubah selepas Lihat: akaun ini telah dipadam selepas senarai dibuat."_s
                : u"Berubah selepas Lihat: akaun ini telah diubah selepas senarai dibuat; bilnya "
                  u"akan "
                  "dicetak dengan angka semasa Lihat."_s};
        const auto at = std::find_if(listed.begin(), listed.end(),
                                     [&](const Listed& l) { return l.row == row; });
        if (at != listed.end())
            add(at->found, f);
        else
            listed.append({row,
                           q.value(1).toString(),
                           q.value(2).toString(),
                           q.value(3).toString(),
                           {f},
                           q.value(5).toLongLong()});
    }
    return true;
}

} // namespace

std::optional<QList<Listed>> checkSelection(const QSqlDatabase& db, const Limits& limits,
                                            const QDate& today, QString* error)
{
    sqlite3* h = store::sqliteHandle(db);
    if (!h) {
        if (error)
            *error = u"Pangkalan data tidak dibuka."_s;
        return std::nullopt;
    }
    std::vector<Row> rows;
    Spellings spellings;
    QList<Listed> listed;
    if (!readSelection(h, store::keepsCopySource(db), limits, today, rows, spellings, listed,
                       error))
        return std::nullopt;
    Past past(rows, limits);
    if (!readPast(h, past, error))
        return std::nullopt;
    const qsizetype byFigures = listed.size();
    addBeyond(rows, beyondFigures(rows, past, spellings, limits), listed);
    if (!readNames(h, listed, byFigures, error) || !addChanged(db, listed, error))
        return std::nullopt;
    // In the selection's order.
    std::sort(listed.begin(), listed.end(),
              [](const Listed& a, const Listed& b) { return a.row < b.row; });
    return listed;
}

exporting::Table listTable(const QList<Listed>& listed)
{
    exporting::Table t{
        u"Semakan Sebelum Cetak"_s, {u"No"_s, u"Gerai"_s, u"Nama"_s, u"Sebab"_s}, {}, u"Semakan"_s};
    for (const Listed& l : listed)
        t.rows.append({exporting::Cell::of(l.no), exporting::Cell::of(l.gerai),
                       exporting::Cell::of(l.nama), exporting::Cell::of(reasons(l.found))});
    return t;
}

} // namespace kelumbar::checks
