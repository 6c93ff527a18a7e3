#pragma once

// The pieces of the checks of a selection that both engines share: the rows as read, what is
// found in them, and the SQL that reads them. The SQLite file hands the rows over from inside
// SQLite (selection_sqlite.cpp); a server hands them over through QtSql (selection.cpp). A row's
// values come through any type with bytes(i), text(i), integer(i) and isNull(i).
#include "past.h"
#include "rules.h"
#include "selection.h"
#include "store/journal/journal.h"
#include "store/operations/blocks.h"
#include "store/schema/versions.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace kelumbar::checks::pieces {

// A row of the selection, as far as the checks against its past still need it; what was found
// kept apart, for the few rows that have something.
struct Row
{
    qint64 key = 0;
    qint64 asal = 0; // 0: the row keeps no account
    std::optional<double> usage, current;
    qsizetype found = -1; // its place in the list of what was found
    int block = -1;       // its Gerai, among the selection's spellings of blocks
    size_t names = 0;     // where its No and Nama stand in the selection's names
};

// The No and Nama of every row as the walk met them, one after the other in one buffer: a row
// named only by what its past or its block shows is named from here, with no read of its own
// and no allocation per row.
class Names
{
public:
    // Those of another walk after these: where they start.
    size_t append(const Names& other)
    {
        const size_t at = m_bytes.size();
        m_bytes.insert(m_bytes.end(), other.m_bytes.begin(), other.m_bytes.end());
        return at;
    }
    size_t add(QByteArrayView no, QByteArrayView nama)
    {
        const size_t at = m_bytes.size();
        put(no);
        put(nama);
        return at;
    }
    // The No and Nama of the row whose names stand at `at`.
    std::pair<QString, QString> of(size_t at) const
    {
        const QByteArrayView no = get(at);
        const QByteArrayView nama = get(at);
        return {QString::fromUtf8(no), QString::fromUtf8(nama)};
    }

private:
    void put(QByteArrayView b)
    {
        const auto n = quint32(b.size());
        const char* len = reinterpret_cast<const char*>(&n);
        m_bytes.insert(m_bytes.end(), len, len + sizeof n);
        m_bytes.insert(m_bytes.end(), b.data(), b.data() + b.size());
    }
    QByteArrayView get(size_t& at) const
    {
        quint32 n = 0;
        std::memcpy(&n, m_bytes.data() + at, sizeof n);
        const QByteArrayView b(m_bytes.data() + at + sizeof n, qsizetype(n));
        at += sizeof n + n;
        return b;
    }
    std::vector<char> m_bytes;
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
    // Every spelling's text, in the order of their numbers.
    std::vector<QString> texts() const
    {
        std::vector<QString> out;
        out.reserve(m_texts.size());
        for (size_t i = 0; i < m_texts.size(); ++i)
            out.push_back(text(int(i)));
        return out;
    }
    // Of each spelling, the spelling most rows of the same block (in upper case, blanks at the
    // ends ignored) use, the one of the first row on a tie; itself when it is the only one.
    std::vector<int> usual() const;
    // The spellings of another walk (of rows after these) taken in: the number each of its
    // spellings has here.
    std::vector<int> merge(const Spellings& other)
    {
        std::vector<int> out(other.m_texts.size());
        for (size_t i = 0; i < other.m_texts.size(); ++i) {
            const auto at = m_index.constFind(other.m_texts[i]);
            if (at != m_index.cend()) {
                out[i] = *at;
                m_rows[size_t(*at)] += other.m_rows[i];
                m_first[size_t(*at)] = std::min(m_first[size_t(*at)], other.m_first[i]);
            } else {
                out[i] = int(m_texts.size());
                m_index.insert(other.m_texts[i], out[i]);
                m_texts.push_back(other.m_texts[i]);
                m_rows.push_back(other.m_rows[i]);
                m_first.push_back(other.m_first[i]);
            }
        }
        m_last = -1;
        return out;
    }

private:
    std::vector<QByteArray> m_texts;
    std::vector<qint64> m_rows, m_first; // how many rows spell it so, and the first of them
    QHash<QByteArray, int> m_index;
    int m_last = -1;
};

// What the walk over the selection gathers.
struct Selection
{
    std::vector<Row> rows;
    Spellings spellings;
    Names names;
    QList<Listed> listed;

    // What a walk of the rows after these gathered, taken in after them: as one walk of both
    // would have gathered it.
    void append(Selection&& part)
    {
        const std::vector<int> block = spellings.merge(part.spellings);
        const size_t namesAt = names.append(part.names);
        const qsizetype listedAt = listed.size();
        rows.reserve(rows.size() + part.rows.size());
        for (Row r : part.rows) {
            r.block = block[size_t(r.block)];
            r.names += namesAt;
            if (r.found >= 0)
                r.found += listedAt;
            rows.push_back(r);
        }
        listed.append(std::move(part.listed));
    }
};

// The fewest rows of the selection that a walk of its own is worth: a larger selection is walked
// in ranges of its keys at once, each on a connection of its own. Tests may set their own.
int& rowsPerWalk();

// A row of the selection whose account changed, or went, after "Lihat" copied it.
struct Changed
{
    qint64 row = 0;
    QString no, gerai, nama;
    bool gone = false;
    qint64 asal = 0;
};
// The SQL that reads them, its columns in the order of Changed: for a file whose selection keeps
// the version of the account each row copies (versionOf() from kWritePathFromVersion on).
QString changedSql(const QSqlDatabase& db);

// The selection's table: this counter's own.
QString selectionTable(const QSqlDatabase& db);

// The columns the checks read of the selection, in the order takeRow() reads them; `copies`:
// the selection keeps the account each row copies.
QString selectionColumns(bool copies);

// One row of the selection, its own figures checked; its texts read only when something may
// hold.
template <typename Values>
void takeRow(const Values& v, const Limits& limits, const QDate& today, Selection& s)
{
    const StoredFigures f{v.bytes(5),  v.bytes(6),  v.bytes(7),  v.bytes(8),  v.bytes(9),
                          v.bytes(10), v.bytes(11), v.bytes(12), v.bytes(13), v.bytes(14)};
    Row r;
    r.key = v.integer(0);
    r.asal = v.isNull(1) ? 0 : v.integer(1);
    r.usage = bytes::number(f.kegunaan);
    r.current = bytes::number(f.bacaanSemasa);
    r.block = s.spellings.of(v.bytes(3), r.key);
    r.names = s.names.add(v.bytes(2), v.bytes(4));
    if (mayHold(f, r.usage, r.current, limits, today)) {
        const Account a{v.text(5),
                        v.text(6),
                        v.text(7),
                        v.text(8),
                        {v.text(9), v.text(10), v.text(11), v.text(12), v.text(13)},
                        v.text(14)};
        Findings found = ofFigures(a, limits, today);
        if (!found.isEmpty()) {
            r.found = s.listed.size();
            s.listed.append({r.key, v.text(2), v.text(3), v.text(4), std::move(found), r.asal});
        }
    }
    s.rows.push_back(r);
}

// The columns the checks read of the journal's readings, in the order readingOf() and the walks
// read them, and the table and condition of the readings.
QString pastColumns();
QString pastReadings();

template <typename Values> PastReading readingOf(const Values& v)
{
    return {bytes::number(v.bytes(3)), countedUsage(v.bytes(2), v.bytes(4)),
            store::meter::stepOf(v.bytes(2))};
}

// Checks 3 and 4 of the rows that copy an account, against its readings in the journal, oldest
// first: what they find, by row.
class Past
{
public:
    Past(const std::vector<Row>& rows, const Limits& limits);

    bool wants(qint64 account) const
    {
        const auto at =
            std::lower_bound(m_byAccount.begin(), m_byAccount.end(), std::pair(account, size_t(0)));
        return at != m_byAccount.end() && at->first == account;
    }
    // Where the rows of `account` stand among those wanted, looked for from `from` on: a walk
    // in the order of the accounts finds each next one a few steps on.
    size_t find(qint64 account, size_t from) const
    {
        size_t i = from;
        for (int k = 0; k < 8 && i < m_byAccount.size(); ++k, ++i)
            if (m_byAccount[i].first >= account)
                return i;
        return size_t(std::lower_bound(m_byAccount.begin() + qsizetype(i), m_byAccount.end(),
                                       std::pair(account, size_t(0))) -
                      m_byAccount.begin());
    }
    bool wantsAt(size_t at, qint64 account) const
    {
        return at < m_byAccount.size() && m_byAccount[at].first == account;
    }
    bool empty() const { return m_byAccount.empty(); }
    // The accounts split into `parts` ranges of about as many rows: the last account of each
    // range but the last.
    std::vector<qint64> splits(int parts) const;
    void check(qint64 account, const std::vector<PastReading>& readings);
    // The same, the account's rows standing at `at` (find()).
    void checkAt(size_t at, qint64 account, const std::vector<PastReading>& readings);
    void clear();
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

// A reading of the journal, of an account in the selection.
struct Seen
{
    qint64 account, id;
    PastReading reading;
};

// The readings gathered in any order, put in the order of the accounts and of their entries and
// checked account by account.
void checkSeen(Past& past, std::vector<Seen>& seen);

// A walk over the readings in the order of the accounts and of their entries: each account's
// readings checked as soon as they are all seen. Tells when the walk came in another order.
class InOrder
{
public:
    explicit InOrder(Past& past) : m_past(&past) {}
    template <typename Values> void operator()(const Values& v)
    {
        const qint64 a = v.integer(0), i = v.integer(1);
        if (!m_ordered || a < m_account || (a == m_account && i < m_id)) {
            m_ordered = false;
            return;
        }
        if (a != m_account) {
            finish();
            m_account = a;
            m_at = m_past->find(a, m_at);
            m_wanted = m_past->wantsAt(m_at, a);
        }
        m_id = i;
        if (m_wanted)
            m_readings.push_back(readingOf(v));
    }
    // The last account's readings; true when the walk was in order.
    bool finish()
    {
        if (m_ordered && m_wanted)
            m_past->checkAt(m_at, m_account, m_readings);
        m_readings.clear();
        m_wanted = false;
        return m_ordered;
    }

private:
    Past* m_past;
    qint64 m_account = 0, m_id = 0;
    size_t m_at = 0; // where m_account's rows stand among those wanted
    bool m_ordered = true, m_wanted = false;
    std::vector<PastReading> m_readings;
};

// The reads of the checks on the SQLite file, straight through its C interface
// (selection_sqlite.cpp). Each is false with the reason in `error` when the file cannot be read.
namespace sqlite {
bool readSelection(const QSqlDatabase& db, bool copies, const Limits& limits, const QDate& today,
                   Selection& s, QString* error);
bool readPast(const QSqlDatabase& db, Past& past, QString* error);
// The changed rows (changedSql), read on a connection of their own beside the caller's from the
// moment it is made, while the caller walks the selection and the journal; on the caller's
// connection at take() when none can be opened.
class ChangedRows
{
public:
    explicit ChangedRows(const QSqlDatabase& db);
    ~ChangedRows();
    ChangedRows(const ChangedRows&) = delete;
    ChangedRows& operator=(const ChangedRows&) = delete;
    bool take(std::vector<Changed>& out, QString* error);

private:
    struct Read;
    std::unique_ptr<Read> m_read;
};
} // namespace sqlite

} // namespace kelumbar::checks::pieces
