#include "selection_model.h"

#include "store/engine/dialect.h"
#include "store/engine/sqlite_statement.h"
#include "store/figures/numbers.h"
#include "store/reads/kept.h"
#include "store/schema/connection.h"
#include "store/schema/schema.h"

#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace kelumbar::reports {

namespace {

// With 256 rows to a page, at most 2048 rows stay in memory; a ninth page pushes out the one
// unused for longest.
constexpr size_t kKeptPages = 8;

} // namespace

const QStringList& SelectionModel::fields()
{
    // In the order of the Column enum: page selects these fields in turn and stores them by
    // position.
    static const QStringList f{u"Nama"_s,
                               u"No"_s,
                               u"Gerai"_s,
                               u"Bil_semasa"_s,
                               u"Tunggakan"_s,
                               u"lain_lain"_s,
                               u"Jumlah_perlu_bayar"_s,
                               u"BTRM"_s};
    return f;
}

const QStringList& SelectionModel::headings()
{
    static const QStringList h{u"Nama"_s,      u"No Gerai"_s,  u"Nama Gerai"_s,  u"Semasa"_s,
                               u"Tunggakan"_s, u"Lain-lain"_s, u"Perlu Bayar"_s, u"Bayaran"_s};
    return h;
}

namespace {

// One statement, finalized whatever happens: the read ends with it. On the SQLite file it is
// SQLite's own statement; on a server a QtSql query whose rows are all fetched at once, so that
// another read on the connection cannot cut it off.
class Statement
{
public:
    Statement(const QSqlDatabase& db, const QString& sql)
    {
        if (store::dialect::onServer(db)) {
            m_q.emplace(db);
            m_q->setForwardOnly(false);
            // QtSql binds by position here, so the numbered marks become plain ones. This holds
            // while each number occurs once in the text and in rising order.
            m_ok = m_q->prepare(QString(sql).replace(u"?1"_s, u"?"_s).replace(u"?2"_s, u"?"_s));
            return;
        }
        m_st.emplace(db, sql.toUtf8());
    }

    bool bind(int i, qint64 v)
    {
        if (m_st)
            return m_st->bind(i, v);
        // Callers count parameters from 1, as SQLite does; QtSql counts them from 0. The result
        // here tells only whether the prepare succeeded.
        m_q->bindValue(i - 1, v);
        return m_ok;
    }
    bool next()
    {
        if (m_st)
            return m_st->next();
        if (!m_ok)
            return false;
        // The query runs at the first next and not in the constructor, because the values are
        // bound between the two.
        if (!m_executed) {
            m_executed = true;
            if (!m_q->exec()) {
                m_ok = false;
                return false;
            }
        }
        m_atEnd = !m_q->next();
        return !m_atEnd;
    }
    // next gives false both at the end and on a failure; this tells them apart, so callers ask it
    // after their loop before trusting what they read.
    bool done() const { return m_st ? m_st->done() : m_ok && m_atEnd; }
    qint64 number(int column = 0) const
    {
        return m_st ? m_st->int64(column) : m_q->value(column).toLongLong();
    }
    QString text(int column) const
    {
        return m_st ? m_st->text(column) : m_q->value(column).toString();
    }
    QString failure() const
    {
        return m_st ? m_st->failure() : store::storeFailure(m_q->lastError());
    }

private:
    std::optional<store::sqlite::Statement> m_st; // on the file
    std::optional<QSqlQuery> m_q;                 // on a server
    bool m_ok = true, m_executed = false, m_atEnd = false;
};

} // namespace

SelectionModel::SelectionModel(const store::Connection& conn, QObject* parent)
    : QAbstractTableModel(parent), m_conn(conn)
{
}

bool SelectionModel::load(QString* error)
{
    // The reset encloses the failure path too, so views drop their old indexes and find an empty
    // grid rather than rows that can no longer be read.
    beginResetModel();
    m_first = 0;
    m_count = 0;
    m_keys.clear();
    m_pages.clear();
    const bool ok = readKeys(error);
    if (!ok) {
        // A failed read can leave a count already set, or part of the keys.
        m_count = 0;
        m_keys.clear();
    }
    endResetModel();
    return ok;
}

bool SelectionModel::readKeys(QString* error)
{
    const QSqlDatabase& db = m_conn.database();
    const QString& table = store::bilAirAktif().name;
    {
        // The first and the last key are found at once, the count by a walk that reads less
        // than the keys themselves; when the count fills the range, the keys are the range.
        // The count as "Lihat" kept it, block by block, where the file keeps it: no walk at all.
        const QString counted = store::kept::available(m_conn.database())
                                    ? u"SELECT COALESCE(SUM(bilangan), 0) FROM pilihan_jumlah"_s
                                    : u"SELECT COUNT(*) FROM \"%1\""_s.arg(table);
        // One statement gives all three values, so the count and the two ends of the range belong
        // to the same state of the data.
        Statement q(
            db, u"SELECT (%3), (SELECT MIN(\"%2\") FROM \"%1\"), (SELECT MAX(\"%2\") FROM \"%1\")"_s
                    .arg(table, store::kKey, counted));
        if (!q.next()) {
            if (error)
                *error = q.failure();
            return false;
        }
        const qint64 count = q.number(0), first = q.number(1), last = q.number(2);
        m_count = size_t(count);
        // Keys 5 to 9 with a count of 5 have no gap, as 9 - 5 + 1 = 5, so row 2 is key 7 without a
        // list. With key 7 gone the count is 4 and the keys are read one by one. An empty
        // selection needs its own test: its ends are null and read as 0, which would make a range
        // of 1.
        if (count == 0 || last - first + 1 == count) {
            m_first = first;
            return true;
        }
    }
    Statement q(db, u"SELECT \"%1\" FROM \"%2\" ORDER BY \"%1\""_s.arg(store::kKey, table));
    m_keys.reserve(m_count);
    while (q.next())
        m_keys.push_back(q.number());
    if (!q.done()) {
        if (error)
            *error = q.failure();
        return false;
    }
    // The list decides, not the earlier count: rows may have come or gone between the two reads.
    m_count = m_keys.size();
    return true;
}

int SelectionModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_count);
}

int SelectionModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : Columns;
}

QVariant SelectionModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    if (role == Qt::TextAlignmentRole)
        return int(index.column() >= Semasa ? Qt::AlignRight | Qt::AlignVCenter
                                            : Qt::AlignLeft | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    const Page* rows = page(index.row() / kPageRows);
    // A page that cannot be read shows as blank cells. It is not kept, so the next request for it
    // reads again.
    if (!rows)
        return QString();
    return (*rows)[size_t(index.row() % kPageRows)].value(index.column());
}

QVariant SelectionModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < Columns)
        return headings()[section];
    return QAbstractTableModel::headerData(section, orientation, role);
}

// The pointer returned holds only until the next call, which may reorder m_pages, insert into it
// or drop a page.
const SelectionModel::Page* SelectionModel::page(qsizetype number) const
{
    const auto kept = std::find_if(m_pages.begin(), m_pages.end(),
                                   [&](const auto& p) { return p.first == number; });
    if (kept != m_pages.end()) {
        // Moves the page found to the front and leaves the others in their order, so the last
        // entry is the one unused for longest.
        std::rotate(m_pages.begin(), kept, kept + 1);
        return &m_pages.front().second;
    }
    const size_t first = size_t(number) * kPageRows;
    // The last page may be short: of 600 rows, page 2 starts at row 512 and holds 88.
    const size_t count = std::min<size_t>(kPageRows, m_count - first);
    QStringList cols{u"\"%1\""_s.arg(store::kKey)};
    for (const QString& f : SelectionModel::fields())
        cols << u"\"%1\""_s.arg(f);
    Statement q(m_conn.database(),
                u"SELECT %1 FROM \"%2\" WHERE \"%3\" BETWEEN ?1 AND ?2 ORDER BY \"%3\""_s.arg(
                    cols.join(u','), store::bilAirAktif().name, store::kKey));
    q.bind(1, key(first));
    q.bind(2, key(first + count - 1));
    // The rows come in the order of the keys; a row deleted since the load shows empty.
    Page rows(count);
    size_t i = 0;
    while (q.next()) {
        const qint64 k = q.number();
        // Walks the loaded keys and the rows read side by side. With keys 5, 6 and 8 loaded and 6
        // deleted since, reading 8 moves i from 1 to 2, and row 1 stays empty instead of taking
        // the values of 8.
        while (i < count && key(first + i) < k)
            ++i;
        // A key within the range that load did not see is passed over, so that the rows after it
        // keep their places.
        if (i == count || key(first + i) != k)
            continue;
        QStringList& row = rows[i++];
        row.reserve(Columns);
        // Column 0 of the query is the key, hence c + 1.
        for (int c = 0; c < Columns; ++c)
            row << (c == Bayaran ? numbers::moneyOrSame(q.text(c + 1)) : q.text(c + 1));
    }
    // Checked before the page is kept, so that a read broken off halfway is not shown later as
    // deleted rows.
    if (!q.done())
        return nullptr;
    if (m_pages.size() >= kKeptPages)
        m_pages.pop_back();
    m_pages.insert(m_pages.begin(), {number, std::move(rows)});
    return &m_pages.front().second;
}

} // namespace kelumbar::reports
