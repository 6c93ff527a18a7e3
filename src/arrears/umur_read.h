#pragma once

#include "umur.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

struct sqlite3;

// The reading of "Umur Tunggakan" shared by both engines: the accounts as their rows come, put in
// kept order, and each account's journal taken up to the date. The rows themselves are read by
// the SQLite file's own path (umur_sqlite.cpp) or through QtSql on a server (umur.cpp).
namespace kelumbar::arrears::read {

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

// Where an account stands in the kept order; an account with no place comes last.
struct Place
{
    qint64 place, key;
    static Place of(std::optional<qint64> place, qint64 key)
    {
        return {place.value_or(std::numeric_limits<qint64>::max()), key};
    }
    bool operator<(const Place& o) const
    {
        return place != o.place ? place < o.place : key < o.key;
    }
};

// The accounts as their rows come, in any order: every block by its first account, and the
// accounts shown, put in kept order at the end.
class Gathering
{
public:
    // A row of the pass over every account: its block (a run of rows of one block is compared
    // once).
    void block(QByteArrayView gerai, const Place& at)
    {
        if (!m_previousFirst || gerai != m_previous) {
            m_previous = gerai.toByteArray();
            auto it = m_first.find(m_previous);
            if (it == m_first.end())
                it = m_first.insert(m_previous, at);
            m_previousFirst = &*it;
        }
        if (at < *m_previousFirst)
            *m_previousFirst = at;
    }
    // Room for about n accounts shown.
    void reserve(size_t n)
    {
        m_order.reserve(n);
        m_read.reserve(n);
    }
    void shown(const Place& at, Reading&& r)
    {
        m_order.push_back({at, m_read.size()});
        m_read.push_back(std::move(r));
    }
    // The same, the reading filled in where it is kept.
    Reading& shown(const Place& at)
    {
        m_order.push_back({at, m_read.size()});
        return m_read.emplace_back();
    }

    // Every block in the kept order of its first account; the accounts shown in kept order.
    void finish(QStringList* blocks, std::vector<Reading>* shown)
    {
        std::vector<std::pair<Place, QByteArray>> named;
        for (auto it = m_first.cbegin(); it != m_first.cend(); ++it)
            named.push_back({it.value(), it.key()});
        std::sort(named.begin(), named.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [at, name] : named)
            *blocks << QString::fromUtf8(name);
        const auto before = [](const auto& a, const auto& b) { return a.first < b.first; };
        // Rows that came in kept order, as a file's rows mostly do, stay where they are.
        if (std::is_sorted(m_order.begin(), m_order.end(), before) && shown->empty()) {
            *shown = std::move(m_read);
            return;
        }
        std::sort(m_order.begin(), m_order.end(), before);
        shown->reserve(m_order.size());
        for (const auto& [at, i] : m_order)
            shown->push_back(std::move(m_read[i]));
    }

private:
    QHash<QByteArray, Place> m_first;
    QByteArray m_previous;
    Place* m_previousFirst = nullptr;
    std::vector<std::pair<Place, size_t>> m_order;
    std::vector<Reading> m_read;
};

// Each key's place among the accounts shown.
class Index
{
public:
    explicit Index(const std::vector<Reading>& shown)
    {
        for (const Reading& r : shown)
            m_highest = std::max(m_highest, r.account.key);
        m_dense = m_highest <= qint64(shown.size()) * 4 + 1024;
        if (m_dense)
            m_byKey.assign(size_t(m_highest + 1), -1);
        for (size_t i = 0; i < shown.size(); ++i) {
            if (m_dense)
                m_byKey[size_t(shown[i].account.key)] = int(i);
            else
                m_sparse.insert(shown[i].account.key, int(i));
        }
    }
    int of(qint64 key) const
    {
        if (m_dense)
            return key >= 0 && key <= m_highest ? m_byKey[size_t(key)] : -1;
        return m_sparse.value(key, -1);
    }

private:
    qint64 m_highest = 0;
    bool m_dense = true;
    std::vector<int> m_byKey;
    QHash<qint64, int> m_sparse;
};

// What both paths read: every block, the accounts shown in kept order with their journal up to
// q.pada taken, and how many accounts the database has.
struct Rows
{
    QStringList blocks;
    std::vector<Reading> shown;
    qint64 all = 0;
    std::optional<Index> index; // of the accounts shown, once they are in order
};

// Every block in the kept order of its first account, and how many accounts the database has,
// from what the store keeps beside the accounts (store/kept.h) rather than a walk of them. False
// where the database keeps no order or none of that, or it cannot be read: the walk tells then.
bool keptBlocks(const QSqlDatabase& db, QStringList* blocks, qint64* all);

// The block's accounts by the index on Gerai: the condition on "Gerai" that equals
// COALESCE("Gerai", '') = <the bound value>, given whether that value is empty.
QString ofBlock(bool empty);

// The journal is walked once for many accounts, read account by account for a few.
inline bool walkWhole(const Rows& rows)
{
    return qint64(rows.shown.size()) * 4 > rows.all;
}

// Holds a read of one state of the SQLite file from the first read to the last (none while the
// connection is inside a transaction already).
class FileHold
{
public:
    explicit FileHold(const QSqlDatabase& db);
    ~FileHold();
    FileHold(const FileHold&) = delete;
    FileHold& operator=(const FileHold&) = delete;

private:
    sqlite3* m_h = nullptr;
    bool m_open = false;
};

// The rows from the SQLite file through its C functions. False with a Malay message.
bool readFile(const QSqlDatabase& db, const Query& q, Rows* out, QString* error);

} // namespace kelumbar::arrears::read
