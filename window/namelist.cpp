#include "window/namelist.h"

#include <QStyledItemDelegate>

namespace window {
namespace {

// A row takes its width from the list, not from its name: the view makes
// every row as wide as the widest, at least as wide as the list. The spaces
// that fill a name's field are not drawn: they would get a name that fits
// cut short.
class NameDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return {0, QStyledItemDelegate::sizeHint(option, index).height()};
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        qsizetype end = option->text.size();
        while (end > 0 && option->text.at(end - 1) == u' ')
            --end;
        option->text.truncate(end);
    }
};

} // namespace

NameList::NameList(QWidget* parent) : QListView(parent)
{
    setItemDelegate(new NameDelegate(this));
    // All rows are of one height: where a row lies follows from its number,
    // so filling the list with 300,000 names lays out nothing.
    setUniformItemSizes(true);
    // By rows, whatever the style prefers: a row is the unit of everything here.
    setVerticalScrollMode(ScrollPerItem);
}

QItemSelectionModel::SelectionFlags NameList::selectionCommand(const QModelIndex& index, const QEvent* event) const
{
    const QItemSelectionModel::SelectionFlags command = QListView::selectionCommand(index, event);
    if (command.testAnyFlags(QItemSelectionModel::Deselect | QItemSelectionModel::Toggle) ||
        (!index.isValid() && command.testFlag(QItemSelectionModel::Clear)))
        return QItemSelectionModel::NoUpdate;
    return command;
}

void NameList::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    const bool wasSelected = index.isValid() && selectionModel()->isSelected(index);
    QListView::mousePressEvent(event);
    if (wasSelected && event->button() == Qt::LeftButton)
        emit reselected();
}

// A key chooses its row twice over: Qt's view makes it current with the
// choice, then chooses it again. Once the choice is taken back, the second
// choosing is passed over, and the row the key went to stops being current.
void NameList::keyPressEvent(QKeyEvent* event)
{
    m_handlingKey = true;
    QListView::keyPressEvent(event);
    m_handlingKey = false;
    if (m_takenBack)
        selectionModel()->setCurrentIndex(*m_takenBack, QItemSelectionModel::NoUpdate);
    m_takenBack.reset();
}

void NameList::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command)
{
    if (!m_takenBack)
        QListView::setSelection(rect, command);
}

void NameList::restoreChoice(std::optional<int> row)
{
    const QModelIndex index = row ? model()->index(*row, modelColumn(), rootIndex()) : QModelIndex();
    if (index.isValid())
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    else
        selectionModel()->clear();
    if (m_handlingKey)
        m_takenBack = QPersistentModelIndex(index);
}

} // namespace window
