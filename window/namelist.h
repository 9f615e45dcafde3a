#pragma once

#include <QItemSelectionModel>
#include <QListView>
#include <QMouseEvent>

#include <optional>

namespace window {

// The name list and the result list: lists of single choice. Once a name is
// chosen, no click or key takes the choice away (Ctrl+click, Ctrl+Space);
// only another name replaces it, so a card on show always has its entry.
//
// A click on the entry that is already chosen changes no selection, yet the
// user clicked a name and expects its card: that click is reported as
// reselected().
//
// Every row is one line of one height, top to bottom, as wide as the list,
// so where a row lies is worked out from its number: filling the list with
// 300,000 names lays out nothing, and only the rows on screen are asked for
// and painted. A name that fits shows whole, and nothing scrolls sideways.
// Rows, scrolling (by rows), keys and clicks are as in Qt's own list view.
class NameList : public QListView
{
    Q_OBJECT

public:
    explicit NameList(QWidget* parent = nullptr);

    QRect visualRect(const QModelIndex& index) const override;
    QModelIndex indexAt(const QPoint& point) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    void doItemsLayout() override;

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

    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void paintEvent(QPaintEvent* event) override;
    QSize viewportSizeHint() const override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;

private:
    int rowCount() const;
    // The height of a row, taken from the first row (all rows are of one
    // height); 0 while the list is empty.
    int rowHeight() const;
    int rowAt(int y) const;
    // The rows that fit on the viewport whole (at least 1).
    int pageRows() const;

    mutable int m_rowHeight = -1; // unknown until worked out for the present rows
    bool m_handlingKey = false;
    // The entry restoreChoice() went back to while a key was being handled.
    std::optional<QPersistentModelIndex> m_takenBack;
};

} // namespace window
