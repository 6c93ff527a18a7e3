#pragma once

#include "umur.h"

#include <QAbstractTableModel>

namespace kelumbar::arrears {

// The grid of "Umur Tunggakan": the accounts of the ages it is given, the cells of accountsTable
// made when the grid asks for them (a file of a million accounts is not turned into texts before
// it shows). Read-only; amounts stand to the right.
class AccountsModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    // Shows `umur`, which must outlive the model.
    explicit AccountsModel(const Umur& umur, QObject* parent = nullptr);

    // Around every change of the ages shown; before the first the grid has no columns.
    void beginChange();
    void endChange();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    const Umur& m_umur;
    QStringList m_headings;
    bool m_shown = false; // no columns before the first ages
};

} // namespace kelumbar::arrears
