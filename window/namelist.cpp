#include "window/namelist.h"

#include <QAccessible>
#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace window {
namespace {

// Draws a row as the style draws it, laying out its text once: the style
// lays out a row's text five times over (three times for where its parts
// go, twice to draw it), and that was most of what filling a list cost.
// A row it does not cover is drawn by the style: one with the focus frame,
// a text that does not fit and is cut short, anything but a plain name.
// The spaces that fill a name's field are not drawn: they would get a name
// that fits cut short.
class NameDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem row = option;
        initStyleOption(&row, index);
        const QWidget* widget = row.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        if (!paintPlain(painter, row, style))
            style->drawControl(QStyle::CE_ItemViewItem, &row, painter, widget);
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

private:
    // A plain row as the style draws one: its background, then its text at
    // the left of the row after the style's margin, centred in its height.
    static bool paintPlain(QPainter* painter, const QStyleOptionViewItem& row, const QStyle* style)
    {
        const auto features = row.features & ~QStyleOptionViewItem::ViewItemFeatures(QStyleOptionViewItem::Alternate);
        if (features != QStyleOptionViewItem::HasDisplay || row.text.isEmpty() ||
            row.state.testAnyFlags(QStyle::State_HasFocus | QStyle::State_Editing) ||
            row.direction != Qt::LeftToRight || row.decorationPosition != QStyleOptionViewItem::Left ||
            (row.displayAlignment & Qt::AlignHorizontal_Mask) != Qt::AlignLeft ||
            (row.displayAlignment & Qt::AlignVertical_Mask) != Qt::AlignVCenter)
            return false;
        // A style sheet's rules for rows would be passed over.
        if (style->inherits("QStyleSheetStyle"))
            return false;
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, row.widget) + 1;
        QTextLayout layout(row.text, row.font);
        QTextOption textOption;
        textOption.setWrapMode(QTextOption::ManualWrap);
        textOption.setTextDirection(row.direction);
        textOption.setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        layout.setTextOption(textOption);
        const int width = row.rect.width() - 2 * margin;
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setLineWidth(width);
        line.setPosition({0, 0});
        const bool more = layout.createLine().isValid();
        layout.endLayout();
        const int height = int(std::ceil(line.height()));
        if (more || line.naturalTextWidth() > width || height > row.rect.height())
            return false;
        painter->save();
        painter->setClipRect(row.rect);
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &row, painter, row.widget);
        QPalette::ColorGroup group = row.state.testFlag(QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
        if (group == QPalette::Normal && !row.state.testFlag(QStyle::State_Active))
            group = QPalette::Inactive;
        painter->setPen(row.palette.color(group, row.state.testFlag(QStyle::State_Selected) ? QPalette::HighlightedText
                                                                                            : QPalette::Text));
        layout.draw(painter, QPointF(row.rect.x() + margin, row.rect.y() + (row.rect.height() - height) / 2));
        painter->restore();
        return true;
    }
};

} // namespace

NameList::NameList(QWidget* parent) : QListView(parent)
{
    setItemDelegate(new NameDelegate(this));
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

int NameList::rowCount() const
{
    return model() ? model()->rowCount(rootIndex()) : 0;
}

int NameList::rowHeight() const
{
    if (m_rowHeight >= 0)
        return m_rowHeight;
    if (rowCount() == 0)
        return 0;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QModelIndex first = model()->index(0, modelColumn(), rootIndex());
    m_rowHeight = std::max(itemDelegateForIndex(first)->sizeHint(option, first).height(), 1);
    return m_rowHeight;
}

int NameList::rowAt(int y) const
{
    const int height = rowHeight();
    if (height <= 0 || y + verticalOffset() < 0)
        return -1;
    const qint64 row = (qint64(y) + verticalOffset()) / height;
    return row < rowCount() ? int(row) : -1;
}

int NameList::pageRows() const
{
    const int height = rowHeight();
    return height > 0 ? std::max(1, viewport()->height() / height) : 1;
}

QRect NameList::visualRect(const QModelIndex& index) const
{
    if (!index.isValid() || index.parent() != rootIndex() || index.column() != modelColumn() ||
        index.row() >= rowCount())
        return {};
    const int height = rowHeight();
    return {0, index.row() * height - verticalOffset(), viewport()->width(), height};
}

QModelIndex NameList::indexAt(const QPoint& point) const
{
    if (point.x() < 0 || point.x() >= viewport()->width())
        return {};
    const int row = rowAt(point.y());
    return row < 0 ? QModelIndex() : model()->index(row, modelColumn(), rootIndex());
}

// Nothing scrolls sideways: every row is as wide as the list.
int NameList::horizontalOffset() const
{
    return 0;
}

int NameList::verticalOffset() const
{
    return verticalScrollBar()->value() * rowHeight();
}

void NameList::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    if (!index.isValid() || index.row() >= rowCount())
        return;
    const int height = rowHeight();
    const int row = index.row();
    const int page = pageRows();
    const int top = verticalOffset() / std::max(height, 1);
    int wanted = top;
    switch (hint) {
    case EnsureVisible:
        if (row < top)
            wanted = row;
        else if (row >= top + page)
            wanted = row - page + 1;
        break;
    case PositionAtTop:
        wanted = row;
        break;
    case PositionAtBottom:
        wanted = row - std::min(row + 1, page) + 1;
        break;
    case PositionAtCenter:
        wanted = row - std::min(row + 1, page) / 2;
        break;
    }
    verticalScrollBar()->setValue(wanted);
}

QModelIndex NameList::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers)
{
    const int count = rowCount();
    if (count == 0)
        return {};
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return model()->index(0, modelColumn(), rootIndex());
    int row = current.row();
    const int height = std::max(rowHeight(), 1);
    const int viewportHeight = viewport()->height();
    switch (cursorAction) {
    case MoveUp:
    case MovePrevious:
        --row;
        break;
    case MoveDown:
    case MoveNext:
        ++row;
        break;
    // A page as Qt's lists page: to the farthest row that still shares the
    // viewport with this one.
    case MovePageUp:
        if (height >= viewportHeight) {
            --row;
        } else {
            const qint64 above = qint64(row + 1) * height - 1 - viewportHeight;
            row = above < 0 ? 0 : int(above / height + 1);
        }
        break;
    case MovePageDown:
        row += height >= viewportHeight ? 1 : viewportHeight / height - 1;
        break;
    case MoveHome:
        row = 0;
        break;
    case MoveEnd:
        row = count - 1;
        break;
    case MoveLeft:
    case MoveRight:
        break;
    }
    return model()->index(std::clamp(row, 0, count - 1), modelColumn(), rootIndex());
}

void NameList::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command)
{
    if (m_takenBack)
        return;
    const QRect area = rect.normalized();
    const int height = rowHeight();
    const int count = rowCount();
    if (height <= 0 || count == 0 || area.right() < 0 || area.left() >= viewport()->width()) {
        selectionModel()->select(QItemSelection(), command);
        return;
    }
    const int first = std::max(0, (area.top() + verticalOffset()) / height);
    const int last = std::min(count - 1, (area.bottom() + verticalOffset()) / height);
    QItemSelection selection;
    if (first <= last && area.bottom() + verticalOffset() >= 0)
        selection.select(model()->index(first, modelColumn(), rootIndex()),
                         model()->index(last, modelColumn(), rootIndex()));
    selectionModel()->select(selection, command);
}

QRegion NameList::visualRegionForSelection(const QItemSelection& selection) const
{
    QRegion region;
    const QRect shown = viewport()->rect();
    for (const QItemSelectionRange& range : selection) {
        if (range.parent() != rootIndex() || range.left() > modelColumn() || range.right() < modelColumn())
            continue;
        const QRect top = visualRect(model()->index(range.top(), modelColumn(), rootIndex()));
        const QRect bottom = visualRect(model()->index(range.bottom(), modelColumn(), rootIndex()));
        region += top.united(bottom).intersected(shown);
    }
    return region;
}

// What the base list would work out row by row, from the row count alone.
void NameList::doItemsLayout()
{
    m_rowHeight = -1;
    QAbstractItemView::doItemsLayout();
}

void NameList::updateGeometries()
{
    const int count = rowCount();
    const int height = rowHeight();
    const int viewportHeight = viewport()->height();
    QScrollBar* vertical = verticalScrollBar();
    if (count == 0) { // nothing to scroll; the steps stay as they were
        vertical->setRange(0, 0);
        QAbstractItemView::updateGeometries();
        return;
    }
    const bool fits = qint64(count) * height <= viewportHeight;
    // A list that fits pages over all its rows and the end after them.
    const int page = fits ? count + 1 : pageRows();
    vertical->setSingleStep(1);
    vertical->setPageStep(page);
    vertical->setRange(0, std::max(0, count - page));
    // Nothing to scroll sideways, by a page of the list's width as Qt's lists.
    horizontalScrollBar()->setPageStep(std::max(viewport()->width(), 1));
    QAbstractItemView::updateGeometries();
}

void NameList::scrollContentsBy(int dx, int dy)
{
    QAbstractItemView::scrollContentsBy(dx, dy * rowHeight());
}

QSize NameList::viewportSizeHint() const
{
    return QAbstractItemView::viewportSizeHint();
}

void NameList::paintEvent(QPaintEvent* event)
{
    const int count = rowCount();
    const int height = rowHeight();
    if (count == 0 || height <= 0)
        return;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QStyle::State state = option.state;
    const bool enabled = state.testFlag(QStyle::State_Enabled);
    const QModelIndex current = currentIndex();
    const bool focus = (hasFocus() || viewport()->hasFocus()) && current.isValid();
    const QModelIndex hover =
        viewport()->underMouse() ? indexAt(viewport()->mapFromGlobal(QCursor::pos())) : QModelIndex();
    const QRect area = event->rect();
    const int first = std::max(0, (area.top() + verticalOffset()) / height);
    const int last = std::min(count - 1, (area.bottom() + verticalOffset()) / height);
    QPainter painter(viewport());
    for (int row = first; row <= last; ++row) {
        const QModelIndex index = model()->index(row, modelColumn(), rootIndex());
        option.rect = visualRect(index);
        option.state = state;
        if (selectionModel() && selectionModel()->isSelected(index))
            option.state |= QStyle::State_Selected;
        if (enabled) {
            const bool itemEnabled = model()->flags(index).testFlag(Qt::ItemIsEnabled);
            option.state.setFlag(QStyle::State_Enabled, itemEnabled);
            option.palette.setCurrentColorGroup(itemEnabled ? QPalette::Normal : QPalette::Disabled);
        }
        if (focus && index == current)
            option.state |= QStyle::State_HasFocus;
        option.state.setFlag(QStyle::State_MouseOver, index == hover);
        itemDelegateForIndex(index)->paint(&painter, option, index);
    }
}

// Assistive technology hears of the entry by its row, as from any list.
void NameList::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    if (QAccessible::isActive() && current.isValid()) {
        QAccessibleEvent event(this, QAccessible::Focus);
        event.setChild(current.row());
        QAccessible::updateAccessibility(&event);
    }
    QAbstractItemView::currentChanged(current, previous);
}

void NameList::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    if (QAccessible::isActive()) {
        for (const auto& [indexes, kind] : {std::pair{selected.indexes(), QAccessible::SelectionAdd},
                                            std::pair{deselected.indexes(), QAccessible::SelectionRemove}}) {
            if (indexes.isEmpty())
                continue;
            QAccessibleEvent event(this, kind);
            event.setChild(indexes.first().row());
            QAccessible::updateAccessibility(&event);
        }
    }
    QAbstractItemView::selectionChanged(selected, deselected);
}

} // namespace window
