#pragma once

#include "export/table.h"

#include <QAbstractTableModel>

namespace kelumbar::ui {

// A read-only model over a table of texts and amounts: amounts stand to the right.
class TableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    void setTable(exporting::Table table);
    const exporting::Table& table() const { return m_table; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    exporting::Table m_table;
};

} // namespace kelumbar::ui
