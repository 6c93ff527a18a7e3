/*
 * Shows an exported table in a Qt view, one row per table row and one column per heading.
 * setTable() swaps the whole table inside a model reset, and the view then asks for counts, cells
 * and headings from that one stored copy.
 */
#include "table_model.h"

namespace kelumbar::ui {

void TableModel::setTable(exporting::Table table)
{
    // The reset brackets the swap, so views drop indexes into the old rows before they ask again.
    beginResetModel();
    m_table = std::move(table);
    endResetModel();
}

int TableModel::rowCount(const QModelIndex& parent) const
{
    // Cells have no children; without the 0 a tree view would nest the table in itself.
    return parent.isValid() ? 0 : int(m_table.rows.size());
}

int TableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_table.headings.size());
}

QVariant TableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_table.rows.size())
        return {};
    const exporting::Row& row = m_table.rows[index.row()];
    // A row may hold fewer cells than there are headings; the missing ones show blank.
    if (index.column() >= row.size())
        return {};
    const exporting::Cell& cell = row[index.column()];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return cell.text;
    case Qt::TextAlignmentRole:
        return int(Qt::AlignVCenter | (cell.amount ? Qt::AlignRight : Qt::AlignLeft));
    default:
        return {};
    }
}

QVariant TableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // value() gives an empty text for a section past the last heading.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return m_table.headings.value(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

} // namespace kelumbar::ui
