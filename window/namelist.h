#pragma once

#include <QItemSelectionModel>
#include <QListView>
#include <QMouseEvent>

namespace window {

// The name list and the result list: lists of single choice. Once a name is
// chosen, no click or key takes the choice away (Ctrl+click, Ctrl+Space);
// only another name replaces it, so a card on show always has its entry.
//
// A click on the entry that is already chosen changes no selection, yet the
// user clicked a name and expects its card: that click is reported as
// reselected().
class NameList : public QListView
{
    Q_OBJECT

public:
    explicit NameList(QWidget* parent = nullptr) : QListView(parent) {}

signals:
    void reselected();

protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event = nullptr) const override
    {
        const QItemSelectionModel::SelectionFlags command = QListView::selectionCommand(index, event);
        if (command.testAnyFlags(QItemSelectionModel::Deselect | QItemSelectionModel::Toggle) ||
            (!index.isValid() && command.testFlag(QItemSelectionModel::Clear)))
            return QItemSelectionModel::NoUpdate;
        return command;
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        const QModelIndex index = indexAt(event->position().toPoint());
        const bool wasSelected = index.isValid() && selectionModel()->isSelected(index);
        QListView::mousePressEvent(event);
        if (wasSelected && event->button() == Qt::LeftButton)
            emit reselected();
    }
};

} // namespace window
