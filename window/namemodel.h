#pragma once

#include "browse/nameentries.h"
#include "search/resultname.h"

#include <QAbstractListModel>

namespace window {

// A list of names kept as the bytes the files hold: a row's text is decoded
// only when the list asks for it, so filling a list makes no strings.
class BytesListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    // The views ask for each row's index: answered without the round of
    // virtual calls the base class makes.
    QModelIndex index(int row, int column = 0, const QModelIndex& parent = {}) const override;
    // The text (EditRole); as the list shows it, each control character
    // named in brackets, 〔CR〕〔LF〕 (DisplayRole); as a screen reader reads
    // it, also a byte that is no character in words (AccessibleTextRole).
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

protected:
    virtual qsizetype count() const = 0;
    virtual QString text(qsizetype row) const = 0;
};

// The name list's entries as List1 shows them.
class NameModel : public BytesListModel
{
    Q_OBJECT

public:
    using BytesListModel::BytesListModel;

    // Replaces every entry in one go (the bytes are shared, not copied).
    void setEntries(const browse::NameEntries& entries);

protected:
    qsizetype count() const override { return m_entries.size(); }
    QString text(qsizetype row) const override { return m_entries.name(row); }

private:
    browse::NameEntries m_entries;
};

// What a search found, as List2 shows it: the names trimmed.
class ResultModel : public BytesListModel
{
    Q_OBJECT

public:
    using BytesListModel::BytesListModel;

    // Replaces every result in one go (the bytes are shared, not copied).
    void setNames(const search::ResultNames& names);

protected:
    qsizetype count() const override { return m_names.size(); }
    QString text(qsizetype row) const override { return m_names.name(row); }

private:
    search::ResultNames m_names;
};

} // namespace window
