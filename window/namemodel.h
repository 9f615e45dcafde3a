#pragma once

#include "browse/nameentries.h"

#include <QAbstractListModel>

namespace window {

// The name list's entries as List1 shows them. An entry is decoded only when
// the list asks for it.
class NameModel : public QAbstractListModel
{
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;

    // Replaces every entry in one go (the bytes are shared, not copied).
    void setEntries(const browse::NameEntries& entries);

    int rowCount(const QModelIndex& parent = {}) const override;
    // The list lays out every row when it is filled and asks for each one's
    // index: answered without the round of virtual calls the base class makes.
    QModelIndex index(int row, int column = 0, const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    browse::NameEntries m_entries;
};

} // namespace window
