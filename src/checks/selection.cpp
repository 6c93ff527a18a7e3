#include "selection.h"

#include "selection_rows.h"
#include "store/engine/dialect.h"
#include "store/figures/money.h"
#include "store/schema/connection.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <cstring>
#include <unordered_map>

using namespace Qt::StringLiterals;

namespace kelumbar::checks {

namespace pieces {

QString selectionTable(const QSqlDatabase& db)
{
    return store::dialect::ownTable(db, u"bil_air_aktif"_s);
}

// The order is a contract with takeRow(), which reads by position: "Gerai" is 3, "kegunaan" is 7,
// the last date is 14. Without a copy column, NULL holds position 1, so the later positions stay
// put and each row reads as keeping no account.
QString selectionColumns(bool copies)
{
    return u"turutan, %1, \"No\", \"Gerai\", \"Nama\", \"Bacaan_dahulu\", \"Bacaan_semasa\", "
           "\"kegunaan\", \"Tarikh_bacaan_semasa\", \"Tunggakan\", \"Bil_semasa\", \"lain_lain\", "
           "\"Jumlah_perlu_bayar\", \"BTRM\", \"Tarikh_bacaan_dahulu\""_s.arg(
               copies ? u"\"%1\""_s.arg(store::kCopySource) : u"NULL"_s);
}

// Positions are fixed here too: readingOf() takes jenis at 2, bacaan at 3 and kegunaan at 4, and
// the walks take the account at 0 and the entry's id at 1.
QString pastColumns()
{
    return u"turutan, id, jenis, bacaan, kegunaan"_s;
}

// The text already holds a WHERE, so callers narrow it by appending " AND ...".
QString pastReadings()
{
    return u"sejarah WHERE %1"_s.arg(store::journal::readingKinds());
}

int& rowsPerWalk()
{
    static int rows = 50000;
    return rows;
}

QString changedSql(const QSqlDatabase& db)
{
    return u"SELECT a.turutan, a.\"No\", a.\"Gerai\", a.\"Nama\", b.turutan IS NULL, a.asal "
           "FROM %1 a LEFT JOIN bil_air b ON b.turutan = a.asal "
           "WHERE a.asal IS NOT NULL AND a.versi_asal IS NOT NULL "
           "AND (b.turutan IS NULL OR b.versi IS DISTINCT FROM a.versi_asal)"_s.arg(
               selectionTable(db));
}

// Works in two passes over the spellings, grouped by their block key. With "A1" on three rows and
// "a1" on one, both entries of the result give the index of "A1". On equal counts the spelling
// with the lowest row key wins.
std::vector<int> Spellings::usual() const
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
    // The winner of a block is known only once every spelling has been seen, hence a second pass.
    for (size_t i = 0; i < m_texts.size(); ++i)
        out[i] = best.value(keys[i]);
    return out;
}

// Keeps references to the rows and the limits, so both must outlive this object and the rows must
// keep their places. Rows with no account or no readable usage are left out of the index, so
// wants() is false for an account that has only such rows.
Past::Past(const std::vector<Row>& rows, const Limits& limits) : m_rows(rows), m_limits(limits)
{
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].asal && rows[i].usage)
            m_byAccount.emplace_back(rows[i].asal, i);
    std::sort(m_byAccount.begin(), m_byAccount.end());
    m_found.resize(rows.size());
    m_own.resize(rows.size(), 0);
}

// Needs at least one indexed row; the callers return early when empty() holds. Accounts 5, 5, 5, 9
// in four parts look at places 1, 2 and 3, giving 5, 5 and 9. The repeat is dropped, so the splits
// are 5 and 9 and there are three ranges, not four. No account is ever cut in two.
std::vector<qint64> Past::splits(int parts) const
{
    std::vector<qint64> out;
    for (int k = 1; k < parts; ++k) {
        const qint64 at = m_byAccount[m_byAccount.size() * size_t(k) / size_t(parts)].first;
        if (out.empty() || at > out.back())
            out.push_back(at);
    }
    return out;
}

void Past::check(qint64 account, const std::vector<PastReading>& readings)
{
    checkAt(find(account, 0), account, readings);
}

void Past::checkAt(size_t from, qint64 account, const std::vector<PastReading>& readings)
{
    for (auto at = m_byAccount.begin() + qsizetype(from);
         at != m_byAccount.end() && at->first == account; ++at) {
        const Row& r = m_rows[at->second];
        double last[kLastUsages];
        const int n = lastUsages(readings, r.current, last);
        m_own[at->second] = n;
        // Fewer than three past usages find nothing: no list is made of them.
        m_found[at->second] =
            n < kPastNeeded ? std::nullopt
                            : unusualUsage(*r.usage, QList<double>(last, last + n), m_limits.kali);
    }
}

// Forgets the results but keeps the index of accounts, so the checks can be run again from the
// start.
void Past::clear()
{
    std::fill(m_found.begin(), m_found.end(), std::nullopt);
    std::fill(m_own.begin(), m_own.end(), 0);
}

// Sorts the caller's list in place. The order by id within an account matters, as Past::check()
// takes the readings oldest first.
void checkSeen(Past& past, std::vector<Seen>& seen)
{
    std::sort(seen.begin(), seen.end(), [](const Seen& a, const Seen& b) {
        return a.account < b.account || (a.account == b.account && a.id < b.id);
    });
    std::vector<PastReading> ofAccount;
    // The inner loop moves the iterator past the whole account, so the outer loop has no step of
    // its own.
    for (auto at = seen.begin(); at != seen.end();) {
        ofAccount.clear();
        const qint64 a = at->account;
        for (; at != seen.end() && at->account == a; ++at)
            ofAccount.push_back(at->reading);
        past.check(a, ofAccount);
    }
}

} // namespace pieces

namespace {

using namespace pieces;

// The median of the usages of the other rows of a block, sorted, without one of them equal to
// `own` (the row's own usage, when it counts); none with fewer than three left.
std::optional<double> medianWithout(const std::vector<double>& sorted, double own, bool counts)
{
    // When the row counts, its own usage is in the list, so the list is not empty and the
    // subtraction cannot wrap.
    const size_t n = sorted.size() - (counts ? 1 : 0);
    if (n < size_t(kPastNeeded))
        return std::nullopt;
    // The first value equal to the row's own is skipped; which of several equals goes makes no
    // difference. From 10, 12, 15, 20 without 12, the skipped place is 1 and three values are
    // left. The middle one, at(1), reads place 2 and gives 15.
    const size_t skip =
        counts ? size_t(std::lower_bound(sorted.begin(), sorted.end(), own) - sorted.begin())
               : sorted.size();
    const auto at = [&](size_t k) { return sorted[k < skip ? k : k + 1]; };
    return n % 2 ? at(n / 2) : (at(n / 2 - 1) + at(n / 2)) / 2;
}

// A block's finding against the median of its other rows, by what it is worked out from: rows
// of one block mostly give the same few, so that each is worked out (and its reason written)
// once.
class BlockFindings
{
public:
    BlockFindings(const Spellings& spellings, int kali) : m_texts(spellings.texts()), m_kali(kali)
    {
    }
    const std::optional<Finding>& of(int block, double usage, double median, qsizetype accounts)
    {
        const Key key{block, usage, median, accounts};
        auto at = m_found.find(key);
        if (at == m_found.end())
            at = m_found
                     .emplace(key, unusualForBlock(usage, median, accounts, m_kali,
                                                   m_texts[size_t(block)]))
                     .first;
        return at->second;
    }
    const QString& text(int block) const { return m_texts[size_t(block)]; }

private:
    struct Key
    {
        int block;
        double usage, median;
        qsizetype accounts;
        bool operator==(const Key& o) const
        {
            return block == o.block && accounts == o.accounts &&
                   std::memcmp(&usage, &o.usage, sizeof usage) == 0 &&
                   std::memcmp(&median, &o.median, sizeof median) == 0;
        }
    };
    struct Hash
    {
        size_t operator()(const Key& k) const
        {
            quint64 u, m;
            std::memcpy(&u, &k.usage, sizeof u);
            std::memcpy(&m, &k.median, sizeof m);
            return std::hash<quint64>()(u * 0x9E3779B97F4A7C15ull ^ m) ^
                   std::hash<qint64>()(k.block * 1000003ll + k.accounts);
        }
    };
    std::vector<QString> m_texts;
    int m_kali;
    std::unordered_map<Key, std::optional<Finding>, Hash> m_found;
};

// What was found beyond each row's own figures, added to the list in its place among each row's
// findings, the rows listed for it alone named from the walk: its usage against its past, or,
// with fewer than three past usages of its own, against the other rows of its block; a block
// spelt otherwise than the usual spelling of the same block.
void addBeyond(const std::vector<Row>& rows, const Past& past, const Spellings& spellings,
               const Names& names, const Limits& limits, QList<Listed>& listed)
{
    std::vector<std::vector<double>> usages(spellings.size());
    for (const Row& r : rows)
        if (r.usage && *r.usage > 0)
            usages[size_t(r.block)].push_back(*r.usage);
    for (auto& u : usages)
        std::sort(u.begin(), u.end());
    const std::vector<int> usual = spellings.usual();
    BlockFindings byBlock(spellings, limits.kali);
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        const std::optional<Finding>* found[3] = {};
        int n = 0;
        if (past.found(i))
            found[n++] = &past.found(i);
        if (r.usage && past.own(i) < kPastNeeded) {
            const auto& block = usages[size_t(r.block)];
            const bool counts = *r.usage > 0;
            if (const auto m = medianWithout(block, *r.usage, counts);
                m && farFromMedian(*r.usage, *m, limits.kali))
                if (const auto& f =
                        byBlock.of(r.block, *r.usage, *m, qsizetype(block.size()) - counts))
                    found[n++] = &f;
        }
        std::optional<Finding> spelling;
        if (usual[size_t(r.block)] != r.block)
            if ((spelling =
                     otherSpelling(byBlock.text(r.block), byBlock.text(usual[size_t(r.block)]))))
                found[n++] = &spelling;
        if (n == 0)
            continue;
        Findings* to = nullptr;
        if (r.found < 0) {
            auto [no, nama] = names.of(r.names);
            listed.append(
                {r.key, std::move(no), byBlock.text(r.block), std::move(nama), {}, r.asal});
            to = &listed.last().found;
        } else {
            to = &listed[r.found].found;
        }
        for (int k = 0; k < n; ++k)
            add(*to, **found[k]);
    }
}

// The rows whose account changed or went after "Lihat" copied it, added to the list, which is
// in the order of the rows: the batch prints the copy, so the clerk is told before it is printed.
void addChanged(std::vector<Changed>& changed, QList<Listed>& listed)
{
    std::sort(changed.begin(), changed.end(),
              [](const Changed& a, const Changed& b) { return a.row < b.row; });
    const qsizetype before = listed.size();
    for (Changed& c : changed) {
        const Finding f{
            Rule::BerubahSelepasLihat,
            c.gone
                ? u"Berubah selepas Lihat: akaun ini telah dipadam selepas senarai dibuat."_s
                : u"Berubah selepas Lihat: akaun ini telah diubah selepas senarai dibuat; bilnya "
                  u"akan "
                  "dicetak dengan angka semasa Lihat."_s};
        const auto end = listed.begin() + before;
        const auto at = std::lower_bound(listed.begin(), end, c.row,
                                         [](const Listed& l, qint64 row) { return l.row < row; });
        if (at != end && at->row == c.row)
            add(at->found, f);
        else
            listed.append(
                {c.row, std::move(c.no), std::move(c.gerai), std::move(c.nama), {f}, c.asal});
    }
    std::inplace_merge(listed.begin(), listed.begin() + before, listed.end(),
                       [](const Listed& a, const Listed& b) { return a.row < b.row; });
}

// The changed rows through QtSql, on a server.
bool readChanged(const QSqlDatabase& db, std::vector<Changed>& out, QString* error)
{
    if (store::versionOf(db) < store::kWritePathFromVersion)
        return true;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(changedSql(db))) {
        if (error)
            *error = store::storeFailure(q.lastError());
        return false;
    }
    while (q.next())
        out.push_back({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(),
                       q.value(3).toString(), q.value(4).toBool(), q.value(5).toLongLong()});
    return true;
}

// The rows in the order of their keys: those of each run (as the walk met the rows) kept in
// their order.
void inOrderOfRows(QList<Listed>& listed, qsizetype runs)
{
    const auto byRow = [](const Listed& a, const Listed& b) { return a.row < b.row; };
    const auto middle = listed.begin() + runs;
    if (std::is_sorted(listed.begin(), middle, byRow) &&
        std::is_sorted(middle, listed.end(), byRow))
        std::inplace_merge(listed.begin(), middle, listed.end(), byRow);
    else
        std::sort(listed.begin(), listed.end(), byRow);
}

// A row as QtSql reads it from a server, handed to the pieces that read the SQLite file's rows:
// the texts in UTF-8, as SQLite hands them over (money::storedText).
class Fields
{
public:
    Fields(const QSqlQuery& q, int columns) : m_q(q), m_bytes(size_t(columns)) {}
    void read()
    {
        for (size_t i = 0; i < m_bytes.size(); ++i)
            m_bytes[i] = money::storedText(m_q.value(int(i))).toUtf8();
    }
    QByteArrayView bytes(int i) const { return m_bytes[size_t(i)]; }
    QString text(int i) const { return QString::fromUtf8(m_bytes[size_t(i)]); }
    qint64 integer(int i) const { return m_q.value(i).toLongLong(); }
    bool isNull(int i) const { return m_q.isNull(i); }

private:
    const QSqlQuery& m_q;
    std::vector<QByteArray> m_bytes;
};

// Hands every row of the query to `each`; false with the reason when it cannot be read.
template <typename Each>
bool readAll(const QSqlDatabase& db, const QString& sql, int columns, Each&& each, QString* error)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(sql)) {
        if (error)
            *error = store::storeFailure(q.lastError());
        return false;
    }
    Fields f(q, columns);
    while (q.next()) {
        f.read();
        each(f);
    }
    // next() returns false both at the end and on a failure, and only the error tells them apart.
    // Rows handed over before a failure are not taken back, so the caller must drop what it
    // gathered.
    if (q.lastError().isValid()) {
        if (error)
            *error = store::storeFailure(q.lastError());
        return false;
    }
    return true;
}

// The reads of the checks through QtSql, on a server: the selection is this counter's own, named
// by its schema.
bool readSelection(const QSqlDatabase& db, bool copies, const Limits& limits, const QDate& today,
                   Selection& s, QString* error)
{
    // The 15 must equal the number of columns in selectionColumns(), as it sizes the buffers that
    // takeRow() reads by position.
    return readAll(
        db, u"SELECT %1 FROM %2"_s.arg(selectionColumns(copies), selectionTable(db)), 15,
        [&](const Fields& v) { takeRow(v, limits, today, s); }, error);
}

// The journal's readings of the accounts the selection copies, in any order, then checked
// account by account.
bool readPast(const QSqlDatabase& db, Past& past, QString* error)
{
    // Also covers a selection that has no copy column: no row then has an account, and the query
    // below, which names that column, is not sent.
    if (past.empty())
        return true;
    std::vector<Seen> seen;
    const QString sql = u"SELECT %1 FROM %2 AND turutan IN (SELECT \"%3\" FROM %4)"_s.arg(
        pastColumns(), pastReadings(), store::kCopySource, selectionTable(db));
    if (!readAll(
            db, sql, 5,
            [&](const Fields& v) {
                // The query also returns accounts whose rows have no readable usage; those are
                // dropped here.
                if (past.wants(v.integer(0)))
                    seen.push_back({v.integer(0), v.integer(1), readingOf(v)});
            },
            error))
        return false;
    checkSeen(past, seen);
    return true;
}

} // namespace

std::optional<QList<Listed>> checkSelection(const QSqlDatabase& db, const Limits& limits,
                                            const QDate& today, QString* error)
{
    const bool onServer = store::dialect::onServer(db);
    // On the file, the changed rows are read beside the walks from the start.
    std::optional<pieces::sqlite::ChangedRows> changedBeside;
    if (!onServer)
        changedBeside.emplace(db);
    pieces::Selection s;
    const bool copies = store::keepsCopySource(db);
    if (!(onServer ? readSelection(db, copies, limits, today, s, error)
                   : pieces::sqlite::readSelection(db, copies, limits, today, s, error)))
        return std::nullopt;
    pieces::Past past(s.rows, limits);
    if (!(onServer ? readPast(db, past, error) : pieces::sqlite::readPast(db, past, error)))
        return std::nullopt;
    QList<Listed>& listed = s.listed;
    const qsizetype byFigures = listed.size();
    addBeyond(s.rows, past, s.spellings, s.names, limits, listed);
    // In the selection's order.
    inOrderOfRows(listed, byFigures);
    std::vector<Changed> changed;
    if (!(onServer ? readChanged(db, changed, error) : changedBeside->take(changed, error)))
        return std::nullopt;
    addChanged(changed, listed);
    return listed;
}

// An empty list gives a table with its headings and no rows.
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
