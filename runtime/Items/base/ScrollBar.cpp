#include "ScrollBar.h"

#include "RuntimePictures.h"

#include <QPainter>

ScrollBar::ScrollBar(QGraphicsItem *parent)
    : QGraphicsItem(parent)
{
    initRuntimePictures();
    m_picture = QPixmap(QStringLiteral(":/images/scrollbar.png"));
}

QRectF ScrollBar::boundingRect() const
{
    return QRectF(0, 0, kWidth, m_length);
}

void ScrollBar::setLength(int length)
{
    prepareGeometryChange();
    m_length = qMax(0, length);
    update();
}

void ScrollBar::setRows(int total, int visible, int top)
{
    m_total = qMax(0, total);
    m_visible = qMax(0, visible);
    m_top = qMax(0, top);
    update();
}

QRectF ScrollBar::thumbRect() const
{
    // No room for a row (no division by it) or nothing to scroll (no place
    // to divide over): no thumb.
    if (m_visible <= 0 || m_total <= m_visible || m_length <= 0)
        return QRectF();
    const qreal thumb = qMax<qreal>(8, qreal(m_length) * m_visible / m_total);
    const int scrollable = m_total - m_visible;
    const qreal y = (m_length - thumb) * qMin(m_top, scrollable) / scrollable;
    return QRectF(0, y, kWidth, thumb);
}

void ScrollBar::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->save();
    painter->setBrush(QColor::fromRgb(kBackground));
    // Placed by its owner as the thumb itself (no rows given): the whole length.
    if (m_total == 0) {
        painter->drawPixmap(QRect(0, 0, kWidth, m_length), m_picture);
    } else {
        painter->fillRect(boundingRect(), QColor::fromRgb(kBackground));
        const QRectF thumb = thumbRect();
        if (!thumb.isEmpty())
            painter->drawPixmap(thumb.toRect(), m_picture);
    }
    painter->restore();
}
