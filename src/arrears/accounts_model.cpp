#include "accounts_model.h"

namespace kelumbar::arrears {

AccountsModel::AccountsModel(const Umur& umur, QObject* parent)
    : QAbstractTableModel(parent), m_umur(umur), m_headings(accountHeadings())
{
}

void AccountsModel::beginChange()
{
    beginResetModel();
}

void AccountsModel::endChange()
{
    m_shown = true;
    endResetModel();
}

int AccountsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_umur.accounts.size());
}

int AccountsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() || !m_shown ? 0 : kAccountColumns;
}

QVariant AccountsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return accountCell(m_umur.accounts[index.row()], index.column()).text;
    case Qt::TextAlignmentRole:
        return int(Qt::AlignVCenter |
                   (accountCell(m_umur.accounts[index.row()], index.column()).amount
                        ? Qt::AlignRight
                        : Qt::AlignLeft));
    default:
        return {};
    }
}

QVariant AccountsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return m_shown ? m_headings.value(section) : QVariant();
    return QAbstractTableModel::headerData(section, orientation, role);
}

} // namespace kelumbar::arrears
