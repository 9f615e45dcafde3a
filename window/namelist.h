#pragma once

#include <QItemSelectionModel>
#include <QListView>
#include <QMouseEvent>

#include <optional>

namespace window {

// The name list and the result list: Qt's list view, rows of one height,
// each as wide as the list, so that a name that fits always shows whole and
// nothing scrolls sideways. Lists of single choice: once a name is chosen,
// no click or key takes the choice away (Ctrl+click, Ctrl+Space); only
// another name replaces it, so a card on show always has its entry.
//
// A click on the entry that is already chosen changes no selection, yet the
// user clicked a name and expects its card: that click is reported as
// reselected().
class NameList : public QListView
{
    Q_OBJECT

public:
    explicit NameList(QWidget* parent = nullptr);

    // Chooses the entry at row again (none: nullopt), as it was before a
    // click or key chose another: the user kept the card that would have
    // given way. The current entry goes back with it.
    void restoreChoice(std::optional<int> row);

signals:
    void reselected();

protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event = nullptr) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;

private:
    bool m_handlingKey = false;
    // The entry restoreChoice() went back to while a key was being handled.
    std::optional<QPersistentModelIndex> m_takenBack;
};

} // namespace window
