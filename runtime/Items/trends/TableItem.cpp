/*
 * Draws a four-column text table as a graphics item and handles its scrolling, row selection and
 * column resizing. Setters and input handlers change the state, mark the header or body pixmap
 * dirty where needed and ask for a repaint through slot_update. The paint then rebuilds what is
 * dirty, joins it with the current cell texts in a content pixmap and copies the part at the
 * horizontal offset to the screen. Geometry comes from layoutColumns, which reads the item size,
 * the font and the header height, so the heights have to be set before it runs.
 */
#include "TableItem.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGraphicsSceneMouseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QStyleOptionGraphicsItem>
#include <QStyleOptionHeader>

#include <algorithm>

namespace {

// The column shares in layoutColumns add up to this: 10 + 10 + 6 + 16.
constexpr int kTableUnits = 42;
// Half the grab zone around a column's right edge in the header: an edge at 230 takes presses from
// 220 to 239.
constexpr int kTableGripHalf = 10;
constexpr int kTableMinimumColumn = 20;
constexpr int kTableScrollStep = 10;
// Rows scrolled for a vertical drag of one row height, so rows 30 high move on by one for every 6
// pixels.
constexpr int kTableRowsPerDrag = 5;

// The style source of every table's header sections, made by the first table.
QPointer<QHeaderView> g_tableHeader;

// Makes the header view on first use. The QPointer turns null when the widget is deleted, so a
// call after releaseStyleWidget makes a new one instead of using a dangling pointer.
QHeaderView *sharedTableHeader()
{
    if (!g_tableHeader) {
        g_tableHeader = new QHeaderView(Qt::Horizontal);
        // Named before polishing, because a style sheet can select the widget by its object name.
        g_tableHeader->setObjectName(QStringLiteral("hHeader"));
        g_tableHeader->ensurePolished();
    }
    return g_tableHeader;
}

// Sends each channel to its far end so that text stands out on the given background: blue (0, 0,
// 255) gives yellow (255, 255, 0).
QColor selectedTextColour(const QColor &c)
{
    return QColor(c.red() < 128 ? 255 : 0, c.green() < 128 ? 255 : 0, c.blue() < 128 ? 255 : 0);
}

} // namespace

TableItem::TableItem(QGraphicsItem *parent)
    : GraphicsWidget(parent)
{
    sharedTableHeader();
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumHeight(MinimumHeight);
    for (QVector<QString> &column : m_columns)
        column.resize(m_rowCount);
    QPalette p = palette();
    p.setColor(QPalette::All, QPalette::Text, Qt::black);
    p.setColor(QPalette::All, QPalette::Base, Qt::white);
    setPalette(p);
    m_headerHeight = m_rowHeight = QFontMetrics(font()).height() + 10;
}

TableItem::~TableItem() = default;

// Deleting a null pointer does nothing, so a call without a header view has no effect. It destroys
// a QWidget and therefore has to run while the QApplication still exists.
void TableItem::releaseStyleWidget()
{
    delete g_tableHeader.data();
}

// Drops a write outside the columns, the first MaximumRows rows or the current row count; the
// column is tested before it indexes m_columns. Nothing is marked dirty, because cell texts are
// not in the cached header and body but are drawn anew at each paint. A caller who wants the text
// seen at once has to ask for an update.
void TableItem::setCellText(int row, int column, const QString &text)
{
    if (column < 0 || column >= ColumnCount || row < 0 || row >= MaximumRows || row >= m_columns[column].size())
        return;
    m_columns[column][row] = text;
}

QString TableItem::cellText(int row, int column) const
{
    if (column < 0 || column >= ColumnCount || row < 0 || row >= m_columns[column].size())
        return QString();
    return m_columns[column].at(row);
}

void TableItem::setHeaderTexts(const QStringList &texts)
{
    m_headerTexts = texts;
    m_headerDirty = true;
    slot_update();
}

void TableItem::setRowCount(int count)
{
    m_rowCount = std::max(0, count);
    for (QVector<QString> &column : m_columns)
        column.resize(m_rowCount);
    // Keeps the window of shown rows inside the table: with 4 visible rows and first row 6,
    // shrinking to 8 rows gives first row 4.
    m_firstRow = std::clamp(m_firstRow, 0, std::max(0, m_rowCount - m_visibleRows));
    layoutColumns();
}

void TableItem::setVisibleRows(int count)
{
    m_visibleRows = std::max(1, count);
    int h = m_headerHeight + m_rowHeight * m_visibleRows + 8;
    // Different counts can end at the same minimum: with header and rows 20 high, one row needs 48
    // and two need 68, and both are raised to 70. The resize below then changes nothing and sends
    // no resize event, so the body is marked dirty here.
    if (h < MinimumHeight) {
        h = MinimumHeight;
        refreshBody();
    }
    setMinimumHeight(h);
    resize(size().width(), h);
}

void TableItem::setShowGrid(bool on)
{
    m_showGrid = on;
    refreshBody();
}

void TableItem::setHeaderPalette(const QPalette &palette)
{
    m_headerPalette = palette;
    m_headerDirty = true;
    slot_update();
}

void TableItem::refreshBody()
{
    m_bodyDirty = true;
    if (!m_paintPending)
        slot_update();
}

void TableItem::fontChanged()
{
    // Set before layoutColumns, which takes the top of the body from the header height.
    m_headerHeight = m_rowHeight = QFontMetrics(font()).height() + 10;
    layoutColumns();
    setMinimumHeight(std::max(MinimumHeight, m_visibleRows * m_rowHeight + m_headerHeight + 8));
    slot_update();
}

void TableItem::slot_update()
{
    m_paintPending = true;
    updateIfVisible();
}

// ---- layout --------------------------------------------------------------------

void TableItem::resizeEvent(QGraphicsSceneResizeEvent *event)
{
    GraphicsWidget::resizeEvent(event);
    layoutColumns();
}

// Works out the rectangles and shares the width among the columns. It starts from the fixed shares
// each time, so widths dragged by the operator last until the next resize, font change or
// setRowCount.
void TableItem::layoutColumns()
{
    const QSizeF s = size();
    // The QRect corners are inclusive, hence the minus one: a width of 400 gives a rectangle from
    // 0 to 399.
    m_outerRect = QRect(QPoint(0, 0), QPoint(int(s.width()) - 1, int(s.height()) - 1));
    m_bodyRect = m_outerRect;
    m_bodyRect.setTop(m_headerHeight);
    const int w = m_outerRect.width();
    const int widest = QFontMetrics(font()).maxWidth();
    int unit = widest;
    int rest = 0;
    // With room to spare the columns fill the item, and the last one takes the rounding rest:
    // width 1000 and a widest character of 20 give unit 23, rest 34 and columns of 230, 230, 138
    // and 402. Otherwise the unit stays at the widest character and the table may grow wider than
    // the item, to be scrolled sideways.
    if (widest * kTableUnits < w) {
        unit = w / kTableUnits;
        rest = w - kTableUnits * unit;
    }
    m_columnWidths = { 10 * unit, 10 * unit, 6 * unit, 16 * unit + rest };
    m_headerDirty = true;
    m_bodyDirty = true;
    slot_update();
}

int TableItem::totalWidth() const
{
    int total = 0;
    for (int w : m_columnWidths)
        total += w;
    return total;
}

int TableItem::shownRows() const
{
    return std::min(m_visibleRows, m_rowCount);
}

// ---- painting --------------------------------------------------------------------

void TableItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *)
{
    // Cleared first, so that an update asked for during this paint, as by layoutColumns, stays
    // pending.
    m_paintPending = false;
    if (m_columnWidths.isEmpty())
        layoutColumns();
    const int total = std::max(1, totalWidth());
    const int h = std::max(1, int(size().height()));
    painter->save();
    painter->setClipRect(option->exposedRect);
    if (!m_content || m_content->size() != QSize(total, h))
        m_content = std::make_unique<QPixmap>(total, h);
    m_content->fill(Qt::transparent);
    {
        QPainter content(m_content.get());
        drawContent(&content);
    }
    // The one place that holds the offset to both ends; moving right and dragging may overshoot
    // until the next paint. A table 600 wide in an item 400 wide ends at offset 200.
    m_horizontalOffset = std::clamp(m_horizontalOffset, 0, std::max(0, total - int(size().width())));
    const QRect target = rect().toRect();
    painter->drawPixmap(target, *m_content, QRect(m_horizontalOffset, 0, target.width(), target.height()));
    painter->restore();
}

void TableItem::drawContent(QPainter *painter)
{
    painter->setFont(font());
    if (m_headerDirty || !m_header)
        renderHeader();
    painter->drawPixmap(0, 0, *m_header);
    if (m_bodyDirty || !m_body)
        renderBody();
    painter->drawPixmap(m_bodyRect.topLeft(), *m_body);

    const int total = totalWidth();
    const bool focused = hasFocus();
    if (focused) {
        // The band goes over the grid and under the texts, so it has to be drawn between the two.
        const QRect band(m_bodyRect.left() + 1, m_bodyRect.top() + m_currentLine * m_rowHeight, total - 2, m_rowHeight);
        painter->setPen(QPen(Qt::white, 1, Qt::DotLine));
        painter->setBrush(Qt::blue);
        painter->drawRect(band);
    }
    const QColor text = palette().color(QPalette::Text);
    const QColor selected = selectedTextColour(Qt::blue);
    const QFontMetrics metrics(font());
    const int rows = shownRows();
    for (int i = 0; i < rows; ++i) {
        int x = m_bodyRect.left();
        const int y = m_bodyRect.top() + i * m_rowHeight;
        painter->setPen(focused && i == m_currentLine ? selected : text);
        for (int c = 0; c < ColumnCount; ++c) {
            const int w = m_columnWidths.value(c);
            const QString cell = QLatin1Char(' ') + cellText(m_firstRow + i, c);
            painter->drawText(QRect(x, y, w, m_rowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                              metrics.elidedText(cell, Qt::ElideRight, w));
            x += w;
        }
    }
}

void TableItem::renderHeader()
{
    const int total = std::max(1, totalWidth());
    m_header = std::make_unique<QPixmap>(total, std::max(1, m_headerHeight));
    m_header->fill(Qt::transparent);
    QPainter p(m_header.get());
    p.setFont(font());
    QStyle *style = QApplication::style();
    int x = 0;
    for (int c = 0; c < m_columnWidths.size(); ++c) {
        QStyleOptionHeader header;
        header.rect = QRect(x, 0, m_columnWidths.at(c), m_headerHeight);
        // A column without a header text gets an empty one, as value() does not fail past the end
        // of the list.
        header.text = m_headerTexts.value(c);
        header.textAlignment = Qt::AlignCenter;
        header.orientation = Qt::Horizontal;
        header.state = QStyle::State_Raised | QStyle::State_Horizontal;
        if (isEnabled())
            header.state |= QStyle::State_Enabled;
        header.palette = m_headerPalette;
        header.fontMetrics = QFontMetrics(font());
        style->drawControl(QStyle::CE_Header, &header, &p, sharedTableHeader());
        x += m_columnWidths.at(c);
    }
    m_headerDirty = false;
}

void TableItem::renderBody()
{
    const int total = std::max(1, totalWidth());
    m_body = std::make_unique<QPixmap>(total, std::max(1, m_bodyRect.height()));
    QPainter p(m_body.get());
    p.fillRect(m_body->rect(), palette().color(QPalette::Base));
    p.setFont(font());
    const int rows = shownRows();
    if (m_showGrid) {
        p.setPen(QPen(QColor(192, 192, 192), 2));
        int x = 0;
        for (int w : m_columnWidths) {
            x += w;
            // One pixel to the left, so that the last column's line still falls inside the pixmap.
            p.drawLine(x - 1, 0, x - 1, rows * m_rowHeight);
        }
        for (int i = 1; i <= rows; ++i)
            p.drawLine(0, i * m_rowHeight, total, i * m_rowHeight);
    }
    m_bodyDirty = false;
    ++m_bodyRenders;
}

// ---- moving ------------------------------------------------------------------------

bool TableItem::slot_moveUp()
{
    setFocus();
    // The band moves first; once it stands at the top, the rows scroll under it. False means that
    // nothing could move.
    if (m_currentLine > 0)
        --m_currentLine;
    else if (m_firstRow > 0)
        --m_firstRow;
    else
        return false;
    refreshBody();
    return true;
}

bool TableItem::slot_moveDown()
{
    setFocus();
    if (m_currentLine < shownRows() - 1)
        ++m_currentLine;
    else if (m_firstRow >= m_rowCount - m_visibleRows)
        return false;
    else
        ++m_firstRow;
    refreshBody();
    return true;
}

bool TableItem::slot_moveLeft()
{
    setFocus();
    if (m_horizontalOffset == 0)
        return false;
    m_horizontalOffset = std::max(0, m_horizontalOffset - kTableScrollStep);
    slot_update();
    return true;
}

bool TableItem::slot_moveRight()
{
    setFocus();
    const int limit = totalWidth() - int(size().width());
    if (m_horizontalOffset == limit)
        return false;
    // A step may pass the limit: with limit 25 the offset goes 10, 20, 30, and the next paint
    // brings it back to 25.
    m_horizontalOffset = m_horizontalOffset > limit ? limit : m_horizontalOffset + kTableScrollStep;
    slot_update();
    return true;
}

// ---- input ----------------------------------------------------------------------------

void TableItem::focusInEvent(QFocusEvent *event)
{
    GraphicsWidget::focusInEvent(event);
    emit tableFocusInEvent();
    slot_update();
}

void TableItem::focusOutEvent(QFocusEvent *event)
{
    GraphicsWidget::focusOutEvent(event);
    emit tableFocusOutEvent();
    slot_update();
}

void TableItem::keyPressEvent(QKeyEvent *event)
{
    bool moved = false;
    if (event->key() == Qt::Key_Up)
        moved = slot_moveUp();
    else if (event->key() == Qt::Key_Down)
        moved = slot_moveDown();
    // A key that moved nothing stays unaccepted, so the scene can offer it to the parent item.
    event->setAccepted(moved);
}

void TableItem::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    const QPointF p = event->pos();
    if (p.y() > m_bodyRect.top() && p.y() < m_bodyRect.bottom()) {
        int line = (int(p.y()) - m_headerHeight) / std::max(1, m_rowHeight);
        line = std::min(line, m_visibleRows - 1);
        line = std::min(line, m_rowCount - 1);
        m_currentLine = std::max(0, line);
        m_dragRest = 0;
        refreshBody();
        return;
    }
    // The edges are moved by the scroll offset, since the press arrives in item coordinates. If
    // two grab zones overlap, the left column wins.
    int boundary = m_bodyRect.left() - m_horizontalOffset;
    for (int c = 0; c < m_columnWidths.size(); ++c) {
        boundary += m_columnWidths.at(c);
        if (p.x() >= boundary - kTableGripHalf && p.x() <= boundary + kTableGripHalf - 1 && p.y() >= 0
            && p.y() < m_headerHeight) {
            m_resizeColumn = c;
            m_resizeStartX = int(p.x());
            m_resizing = true;
            setCursor(Qt::SplitHCursor);
            return;
        }
    }
}

void TableItem::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    const QPointF p = event->pos();
    if (m_rowHeight < 1 || p.y() <= m_bodyRect.top() || p.y() >= m_bodyRect.bottom()) {
        GraphicsWidget::mouseMoveEvent(event);
        return;
    }
    const QPointF moved = event->scenePos() - event->lastScenePos();
    bool changed = false;
    // Dragging up counts as positive, and the fraction of a row is kept between moves so that slow
    // drags add up.
    m_dragRest -= moved.y();
    const int dx = int(moved.x());
    if (dx != 0) {
        if (m_horizontalOffset - dx < 0) {
            if (m_horizontalOffset != 0) {
                m_horizontalOffset = 0;
                changed = true;
            }
        } else {
            m_horizontalOffset -= dx;
            changed = true;
        }
    }
    const int rows = int(m_dragRest * kTableRowsPerDrag / m_rowHeight);
    if (rows != 0 && m_rowCount > m_visibleRows) {
        m_firstRow = std::clamp(m_firstRow + rows, 0, m_rowCount - m_visibleRows);
        // Takes off just the distance used: with rows 30 high, a drag of 15 gives 2 rows, uses 12
        // and leaves 3.
        m_dragRest -= double(m_rowHeight) * rows / kTableRowsPerDrag;
        m_bodyDirty = true;
        changed = true;
    }
    if (changed)
        slot_update();
}

void TableItem::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    if (!m_resizing) {
        GraphicsWidget::mouseReleaseEvent(event);
        return;
    }
    m_resizing = false;
    if (m_resizeColumn >= 0 && m_resizeColumn < m_columnWidths.size()) {
        int &w = m_columnWidths[m_resizeColumn];
        // The new width is applied on release, not during the drag. A column of 100 grabbed at 98
        // and let go at 10 would come to 12, so it gets the minimum of 20.
        w = std::max(kTableMinimumColumn, w + int(event->pos().x()) - m_resizeStartX);
    }
    m_headerDirty = true;
    m_bodyDirty = true;
    setCursor(Qt::ArrowCursor);
    slot_update();
}
