/*
 * Wraps widgets into rows with a single routine, arrange, which serves both questions Qt asks of a
 * layout. heightForWidth runs it as a trial that moves nothing, and setGeometry runs it again to
 * place the widgets, so the height promised and the rows drawn follow the same rules. Spacing is
 * looked up during each run, so a changed style or parent spacing counts the next time.
 */
#include "FlowLayout.h"

#include <QWidget>

FlowLayout::FlowLayout(int margin, int hSpacing, int vSpacing)
    : m_hSpace(hSpacing)
    , m_vSpace(vSpacing)
{
    setContentsMargins(margin, margin, margin, margin);
}

FlowLayout::~FlowLayout()
{
    // takeAt returns null once the list is empty, which ends the loop. Only the layout items are
    // deleted; the widgets they hold belong to their parent widget.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

// The layout owns the item from here until takeAt hands it back to the caller.
void FlowLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

int FlowLayout::horizontalSpacing() const
{
    return m_hSpace >= 0 ? m_hSpace : smartSpacing(QStyle::PM_LayoutHorizontalSpacing);
}

int FlowLayout::verticalSpacing() const
{
    return m_vSpace >= 0 ? m_vSpace : smartSpacing(QStyle::PM_LayoutVerticalSpacing);
}

Qt::Orientations FlowLayout::expandingDirections() const
{
    return {};
}

bool FlowLayout::hasHeightForWidth() const
{
    return true;
}

int FlowLayout::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), true);
}

int FlowLayout::count() const
{
    return m_items.size();
}

QLayoutItem *FlowLayout::itemAt(int index) const
{
    // Qt walks a layout by raising the index until it gets null, so an index past the end is a
    // normal call.
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

// Room for the widest and the tallest minimum, which may come from different items, plus margins:
// 80x30 and 120x20 with margins of 5 give 130x40. The height for several rows comes from
// heightForWidth instead.
QSize FlowLayout::minimumSize() const
{
    QSize size(-1, -1);
    for (const QLayoutItem *item : m_items)
        size = size.expandedTo(item->minimumSize());
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

QSize FlowLayout::sizeHint() const
{
    return minimumSize();
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, false);
}

// With width 200, no margins, spacing 10 and three 80x30 widgets, the first two go to x 0 and 90.
// The third would reach 260, so it starts a row at y 0 + 30 + 10 = 40, and the result is 40 + 30 =
// 70.
int FlowLayout::arrange(const QRect &rect, bool testOnly) const
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    getContentsMargins(&left, &top, &right, &bottom);
    int x = rect.x() + left;
    int y = rect.y() + top;
    int rowHeight = 0;
    for (QLayoutItem *item : m_items) {
        const QWidget *widget = item->widget();
        // Items without a widget, such as spacers and nested layouts, are passed over as well.
        if (!widget || widget->isHidden())
            continue;
        int spaceX = horizontalSpacing();
        // The lookup can still give -1, with no parent or when the parent's style or layout itself
        // answers -1.
        if (spaceX == -1)
            spaceX = widget->style()->layoutSpacing(QSizePolicy::PushButton, QSizePolicy::PushButton, Qt::Horizontal);
        int spaceY = verticalSpacing();
        if (spaceY == -1)
            spaceY = widget->style()->layoutSpacing(QSizePolicy::PushButton, QSizePolicy::PushButton, Qt::Vertical);
        const QSize hint = item->sizeHint();
        // A widget wider than the row stands alone: a new row only follows a filled one.
        if (x + hint.width() > rect.right() - right && rowHeight > 0) {
            x = rect.x() + left;
            y = y + rowHeight + spaceY;
            rowHeight = 0;
        }
        if (!testOnly)
            item->setGeometry(QRect(QPoint(x, y), hint));
        x = x + hint.width() + spaceX;
        rowHeight = qMax(rowHeight, hint.height());
    }
    // y already includes the top margin, so taking off rect.y() leaves a height that does not
    // depend on where the rectangle lies.
    return y + rowHeight - rect.y() + bottom;
}

int FlowLayout::smartSpacing(QStyle::PixelMetric metric) const
{
    QObject *owner = parent();
    if (!owner)
        return -1;
    if (owner->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(owner);
        return widget->style()->pixelMetric(metric, nullptr, widget);
    }
    // A layout's parent is either a widget or another layout, which is what makes this cast valid.
    return static_cast<QLayout *>(owner)->spacing();
}
