/*
 * Paints a grid from a cached pixmap. The count setters only mark the picture stale, and the next
 * paint rebuilds it through renderPixmap when it is stale or its size differs. Later paints just
 * copy it.
 */
#include "Table.h"

#include "ItemSupport.h"

#include <QPainter>
#include <QStyleOptionGraphicsItem>

#include <cmath>

Table::Table(QGraphicsItem *parent)
    : RectShape(parent)
{
    // With no accepted buttons, mouse presses pass to whatever lies beneath the grid.
    setAcceptedMouseButtons(Qt::NoButton);
    setFlag(ItemIsFocusable, false);
    setFlag(ItemSendsGeometryChanges);
}

void Table::setRowCount(int count)
{
    m_rowCount = count;
    m_changed = true;
    updateIfVisible();
}

void Table::setColumnCount(int count)
{
    m_columnCount = count;
    m_changed = true;
    updateIfVisible();
}

void Table::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    const QRectF r = rect();
    const QRect rounded(qRound(r.x()), qRound(r.y()), qRound(r.width()), qRound(r.height()));
    if (rounded.isEmpty())
        return;
    if (m_pixmap.size() != rounded.size() || m_changed) {
        // A new QPixmap holds undefined pixels, so it has to be rendered before it is drawn.
        m_pixmap = QPixmap(rounded.size());
        m_changed = true;
        renderPixmap();
        m_changed = false;
    }
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawPixmap(rounded, m_pixmap);
    painter->restore();
}

void Table::renderPixmap()
{
    // There is no pixmap until the first paint with a non-empty size, so an earlier direct call
    // does nothing.
    if (m_pixmap.isNull())
        return;
    ++m_renders;
    m_pixmap.fill(Qt::transparent);
    const qreal W = m_pixmap.width();
    const qreal H = m_pixmap.height();
    const qreal p = pen().width();
    QPainter painter(&m_pixmap);
    painter.setPen(pen());
    painter.setBrush(brush());
    painter.drawRect(QRectF(0, 0, W - 1, H - 1));
    // A count of 0 or less divides nothing: the frame alone.
    if (m_rowCount > 0)
        for (int i = 0; i <= m_rowCount; ++i) {
            // This count divides the width. The half-pen offset keeps the outer lines inside: with
            // W 82, p 2 and 8 parts, x runs 1, 11, up to 81, nine lines in all.
            const qreal x = p / 2 + i * (W - p) / m_rowCount;
            painter.drawLine(QPointF(x, p / 2), QPointF(x, (H - p) + p / 2));
        }
    if (m_columnCount > 0)
        for (int j = 0; j <= m_columnCount; ++j) {
            const qreal y = p / 2 + j * (H - p) / m_columnCount;
            painter.drawLine(QPointF(p / 2, y), QPointF((W - p) + p / 2, y));
        }
}

QVariant Table::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (change == ItemPositionChange && scene())
        return ItemSupport::keepInsideScene(this, value.toPointF(), boundingRect());
    return RectShape::itemChange(change, value);
}
