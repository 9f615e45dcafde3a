#pragma once

#include "browse/nameentries.h"
#include "search/resultname.h"

#include <QAbstractListModel>

#include <variant>

namespace window {

// The names a list shows, kept as the bytes the files hold: a row's text is
// decoded only when the list asks for it, so filling a list makes no strings.
// List1 shows a row file's entries untrimmed, List2 what a search found,
// trimmed; the two lists differ in nothing else.
class NameModel : public QAbstractListModel
{
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;

    // Replaces every row in one go (the bytes are shared, not copied).
    void setNames(const browse::NameEntries& entries);
    void setNames(const search::ResultNames& found);

    int rowCount(const QModelIndex& parent = {}) const override;
    // The views ask for each row's index: answered without the round of
    // virtual calls the base class makes.
    QModelIndex index(int row, int column = 0, const QModelIndex& parent = {}) const override;
    // The text (EditRole); as the list shows it, each control character
    // named in brackets, 〔CR〕〔LF〕 (DisplayRole); as a screen reader reads
    // it, also a byte that is no character in words (AccessibleTextRole).
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    qsizetype count() const;
    QString text(qsizetype row) const;

    std::variant<browse::NameEntries, search::ResultNames> m_names;
};

} // namespace window
