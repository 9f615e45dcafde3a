#include "window/namemodel.h"

namespace window {

void NameModel::setEntries(const browse::NameEntries& entries)
{
    beginResetModel();
    m_entries = entries;
    endResetModel();
}

QModelIndex NameModel::index(int row, int column, const QModelIndex& parent) const
{
    if (row < 0 || row >= m_entries.size() || column != 0 || parent.isValid())
        return {};
    return createIndex(row, column);
}

int NameModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant NameModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    return m_entries.name(index.row());
}

} // namespace window
