#pragma once

#include "store/schema/connection.h"

#include <QAbstractTableModel>
#include <QStringList>
#include <utility>
#include <vector>

namespace kelumbar::reports {

// The report window's grid: the rows of the active selection in the order in which they
// were added, in eight columns, read-only. No read stays open between two calls: the keys
// of the rows are read at load, and the rows shown are read a page at a time, each read
// ended at once. An open read would keep SQLite from starting its journal again, which
// then grows with every store of the other windows for as long as the window is open.
class SelectionModel : public QAbstractTableModel
{
public:
    enum Column
    {
        Nama,
        No,
        Gerai,
        Semasa,
        Tunggakan,
        LainLain,
        PerluBayar,
        Bayaran,
        Columns
    };
    static constexpr int kPageRows = 256;
    // The fields of the columns, and their headings.
    static const QStringList& fields();
    static const QStringList& headings();

    // Reads through the connection, which must outlive the model.
    explicit SelectionModel(const store::Connection& conn, QObject* parent = nullptr);

    // Reads afresh which rows the selection holds. False (and the reason) when it cannot
    // be read; the grid is then empty.
    bool load(QString* error = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    // The field as stored; the amounts aligned on the right.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    using Page = std::vector<QStringList>;
    // The rows of one page, read when not kept; nullptr when they cannot be read.
    const Page* page(qsizetype number) const;
    bool readKeys(QString* error);
    qint64 key(size_t row) const { return m_keys.empty() ? m_first + qint64(row) : m_keys[row]; }

    const store::Connection& m_conn;
    // The keys of the rows: m_count keys from m_first on when they follow one another, as
    // they do after "Lihat", else each of them.
    qint64 m_first = 0;
    size_t m_count = 0;
    std::vector<qint64> m_keys;
    // The pages last read, the most recent first; a few screens' worth.
    mutable std::vector<std::pair<qsizetype, Page>> m_pages;
};

} // namespace kelumbar::reports
