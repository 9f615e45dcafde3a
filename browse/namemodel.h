#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QByteArrayView>

namespace window {

// The entries of the name list: the 名前 field of each record as the row file
// holds it. An entry is decoded when the list asks for it, so a file of tens
// of thousands of names fills the list without making a string for each.
class NameModel : public QAbstractListModel
{
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;

    // The name bytes of the entries, one after another, each in a slot of the
    // 名前 field's width.
    class Builder
    {
    public:
        // Adds the name of a record, unless it is empty (it starts with NUL).
        void add(QByteArrayView nameField);

    private:
        friend class NameModel;
        QByteArray m_slots;
    };

    // Replaces every entry in one go.
    void setNames(Builder&& names);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // The entry of a row: the name as decoded, untrimmed, up to its first NUL.
    QString name(int row) const;

private:
    QByteArray m_slots;
};

} // namespace window
