#include "window/namemodel.h"

namespace window {

QModelIndex BytesListModel::index(int row, int column, const QModelIndex& parent) const
{
    if (row < 0 || row >= count() || column != 0 || parent.isValid())
        return {};
    return createIndex(row, column);
}

int BytesListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(count());
}

QVariant BytesListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    return text(index.row());
}

void NameModel::setEntries(const browse::NameEntries& entries)
{
    beginResetModel();
    m_entries = entries;
    endResetModel();
}

void ResultModel::setNames(const search::ResultNames& names)
{
    beginResetModel();
    m_names = names;
    endResetModel();
}

} // namespace window
