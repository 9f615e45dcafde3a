#pragma once

#include <QListView>
#include <QMouseEvent>

namespace window {

// The name list and the result list. A click on the entry that is already
// selected changes no selection, yet the user clicked a name and expects its
// card: that click is reported as reselected().
class NameList : public QListView
{
    Q_OBJECT

public:
    explicit NameList(QWidget* parent = nullptr) : QListView(parent) {}

signals:
    void reselected();

protected:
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
