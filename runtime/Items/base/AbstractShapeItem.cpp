/*
 * Holds the look shared by the screen items, with pen, brush, fill style and mirror, along with
 * their offline state, and passes extra touch points on as mouse events. Most setters store a
 * value and ask for a repaint; setPen() also announces new bounds when more than the colour
 * differs. brush() builds a fill from the fill style and the pen and background colours, apart
 * from the m_brush that setBrush() stores. Offline reports are gathered by tag id and drive a mark
 * that is created at first need.
 */
#include "AbstractShapeItem.h"

#include "ItemSupport.h"
#include "OfflineMark.h"

#include <QGraphicsItemAnimation>
#include <QGraphicsSceneMouseEvent>
#include <QLinearGradient>
#include <QRadialGradient>
#include <QTimeLine>

namespace {

struct GradientStyle
{
    // Both points are in units of the item's bounds: (0, 0) is the top left corner and (1, 1) the
    // bottom right.
    QPointF start;
    QPointF finalStop;
    bool threeStops;     // edge colours at 0 and 1, the other one at 0.5
    bool penAtEdges;     // P at the edges (three stops) or at 0 (two stops)
};

// Fill styles 15 to 30: linear gradients in object-bounding mode.
constexpr GradientStyle kLinearStyles[] = {
    { { 0, 0 }, { 1, 0 }, true, false },   // 15
    { { 0, 0 }, { 0, 1 }, true, false },   // 16
    { { 0, 0 }, { 1, 0 }, false, true },   // 17
    { { 1, 0 }, { 0, 0 }, false, true },   // 18
    { { 0, 0 }, { 1, 0 }, true, true },    // 19
    { { 0, 0 }, { 0, 1 }, true, true },    // 20
    { { 0, 0 }, { 0, 1 }, false, true },   // 21
    { { 0, 1 }, { 0, 0 }, false, true },   // 22
    { { 1, 1 }, { 0, 0 }, false, true },   // 23
    { { 0, 1 }, { 1, 0 }, false, true },   // 24
    { { 0, 0 }, { 1, 1 }, false, true },   // 25
    { { 1, 0 }, { 0, 1 }, false, true },   // 26
    { { 0, 0 }, { 1, 1 }, true, false },   // 27
    { { 0, 0 }, { 1, 1 }, true, true },    // 28
    { { 0, 1 }, { 1, 0 }, true, false },   // 29
    { { 0, 1 }, { 1, 0 }, true, true },    // 30
};

// With three stops the first colour returns at the far end: style 19 runs pen, background, pen,
// while style 17 runs from pen to background.
void setStops(QGradient &gradient, const QColor &first, const QColor &second, bool threeStops)
{
    gradient.setColorAt(0, first);
    if (threeStops) {
        gradient.setColorAt(0.5, second);
        gradient.setColorAt(1, first);
    } else {
        gradient.setColorAt(1, second);
    }
}

} // namespace

AbstractShapeItem::AbstractShapeItem(QGraphicsItem *parent)
    : QGraphicsObject(parent)
{
    m_pen.setWidth(1);
}

AbstractShapeItem::~AbstractShapeItem()
{
    // A running time line could otherwise still step the animation of an item that is being
    // destroyed.
    if (QGraphicsItemAnimation *running = animation()) {
        QTimeLine *line = running->timeLine();
        if (line && line->state() == QTimeLine::Running)
            line->stop();
    }
}

void AbstractShapeItem::slot_tagOfflineChanged(bool offline, int tagId)
{
    setTagOffline(tagId, offline);
}

void AbstractShapeItem::setTagOffline(int tagId, bool offline)
{
    const bool before = isTagOffline();
    // An id is listed once however often it is reported offline, so a single online report clears
    // it.
    if (offline && !m_offlineTags.contains(tagId))
        m_offlineTags.append(tagId);
    else if (!offline)
        m_offlineTags.removeAll(tagId);
    const bool now = isTagOffline();
    // Only a change of the item's overall state reaches the mark, and only for items with the
    // Marked look.
    if (now == before || offlineLook() != OfflineLook::Marked)
        return;
    // Made once and then only hidden or shown.
    if (now && !m_offlineMark)
        m_offlineMark = new OfflineMark(this);
    if (!m_offlineMark)
        return;
    // offlineMarkFollows() passes over a hidden mark, so its area may be out of date and is
    // renewed before it is shown.
    if (now)
        m_offlineMark->follow(offlineArea());
    m_offlineMark->setVisible(now);
}

void AbstractShapeItem::offlineMarkFollows()
{
    if (m_offlineMark && m_offlineMark->isVisible())
        m_offlineMark->follow(offlineArea());
}

QBrush AbstractShapeItem::brush() const
{
    const QColor pen = m_pen.color();
    const QColor background = m_backgroundColor;
    if (m_fillStyle == 0)
        return QBrush();
    // These numbers are the values of Qt::BrushStyle, from SolidPattern (1) to DiagCrossPattern
    // (14).
    if (m_fillStyle >= 1 && m_fillStyle <= 14)
        return QBrush(background, Qt::BrushStyle(m_fillStyle));
    if (m_fillStyle >= 15 && m_fillStyle <= 30) {
        // The table starts at style 15, so style 17 reads entry 2. Its rows must stay in order and
        // cover the whole range up to 30.
        const GradientStyle &style = kLinearStyles[m_fillStyle - 15];
        QLinearGradient gradient(style.start, style.finalStop);
        gradient.setCoordinateMode(QGradient::ObjectBoundingMode);
        if (style.penAtEdges)
            setStops(gradient, pen, background, style.threeStops);
        else
            setStops(gradient, background, pen, style.threeStops);
        return QBrush(gradient);
    }
    if (m_fillStyle == 31 || m_fillStyle == 32) {
        // The default radius is 1, a full size of the bounds, measured from the centre. A corner
        // lies only about 0.71 away, so the outer colour is not fully reached inside the item.
        // Style 31 has the pen colour in the centre, 32 the background.
        QRadialGradient gradient(QPointF(0.5, 0.5), QRadialGradient().radius(), QPointF(0.5, 0.5));
        gradient.setCoordinateMode(QGradient::ObjectBoundingMode);
        if (m_fillStyle == 31)
            setStops(gradient, pen, background, false);
        else
            setStops(gradient, background, pen, false);
        return QBrush(gradient);
    }
    // Numbers outside 0 to 32 end here, with a gradient that has no stops of its own.
    QLinearGradient none;
    none.setCoordinateMode(QGradient::ObjectBoundingMode);
    return QBrush(none);
}

void AbstractShapeItem::setMirror(const QTransform &mirror)
{
    m_mirror = mirror;
    // Combined with the present transform rather than replacing it: the same flip set twice
    // cancels itself.
    QGraphicsItem::setTransform(mirror, true);
    updateIfVisible();
}

void AbstractShapeItem::setRoundedPos(const QPointF &pos)
{
    setPos(ItemSupport::qt4Round(pos.x()), ItemSupport::qt4Round(pos.y()));
}

void AbstractShapeItem::updateIfVisible(const QRectF &rect)
{
    ItemSupport::updateIfVisible(this, rect);
}

void AbstractShapeItem::setPen(const QPen &pen)
{
    if (pen == m_pen)
        return;
    // A colour alone (blinking, appearance) leaves the outline where it was:
    // the scene's index need not move the item.
    QPen sameColour = pen;
    // A pen's colour is part of its brush. With the old brush put in, only width, style and the
    // like can still differ: red to blue at width 2 merely repaints, while width 1 to 3 announces
    // new bounds.
    sameColour.setBrush(m_pen.brush());
    const bool colourOnly = sameColour == m_pen;
    if (!colourOnly) {
        // Has to come before m_pen changes, while the bounds are still the ones the scene knows.
        prepareGeometryChange();
        m_cachedBoundingRect = QRectF(0, 0, 0, 0);
    }
    m_pen = pen;
    updateIfVisible();
}

void AbstractShapeItem::setForegroundColor(const QColor &color)
{
    m_pen.setColor(color);
    updateIfVisible();
}

void AbstractShapeItem::setPenWidth(int width)
{
    // The copy lets setPen() compare old and new width and announce the bounds; m_pen changed in
    // place would show it no difference.
    QPen copy = m_pen;
    copy.setWidth(width);
    setPen(copy);
}

void AbstractShapeItem::setPenStyle(int style)
{
    m_pen.setStyle(Qt::PenStyle(style));
    updateIfVisible();
}

void AbstractShapeItem::setBrush(const QBrush &brush)
{
    // setBackgroundColor() may have changed the background alone; setting the same brush again
    // must then still bring its colour back.
    if (brush == m_brush && m_backgroundColor == m_brush.color())
        return;
    m_brush = brush;
    m_backgroundColor = brush.color();
    updateIfVisible();
}

bool AbstractShapeItem::isObscuredBy(const QGraphicsItem *item) const
{
    return QGraphicsItem::isObscuredBy(item);
}

QPainterPath AbstractShapeItem::opaqueArea() const
{
    if (m_brush.isOpaque())
        return isClipped() ? clipPath() : shape();
    return QGraphicsItem::opaqueArea();
}

void AbstractShapeItem::setFillStyle(int style)
{
    m_fillStyle = style;
    updateIfVisible();
}

void AbstractShapeItem::setBackgroundColor(const QColor &color)
{
    // brush() takes up this colour, while m_brush keeps its own.
    m_backgroundColor = color;
    updateIfVisible();
}

bool AbstractShapeItem::sceneEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::GraphicsSceneContextMenu:
        // A long press on a button opens no context menu.
        if (inherits("PushButtonItem") || inherits("BitIndicator"))
            return true;
        break;
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd: {
        // The primary point already arrives as mouse events.
        const QList<QTouchEvent::TouchPoint> points = static_cast<QTouchEvent *>(event)->touchPoints();
        // With two fingers down, the one with id 0 works through mouse events and the other
        // through the touch methods below. Points that have not moved are passed over.
        for (const QTouchEvent::TouchPoint &point : points) {
            if (point.id() == 0)
                continue;
            if (point.state() == Qt::TouchPointPressed)
                touchPressed(point);
            else if (point.state() == Qt::TouchPointMoved)
                touchMoved(point);
            else if (point.state() == Qt::TouchPointReleased)
                touchReleased(point);
        }
        break;
    }
    default:
        break;
    }
    return QGraphicsItem::sceneEvent(event);
}

void AbstractShapeItem::touchPressed(const QTouchEvent::TouchPoint &point)
{
    sendAsMouseEvent(QEvent::GraphicsSceneMousePress, point);
}

void AbstractShapeItem::touchMoved(const QTouchEvent::TouchPoint &point)
{
    sendAsMouseEvent(QEvent::GraphicsSceneMouseMove, point);
}

void AbstractShapeItem::touchReleased(const QTouchEvent::TouchPoint &point)
{
    sendAsMouseEvent(QEvent::GraphicsSceneMouseRelease, point);
}

void AbstractShapeItem::sendAsMouseEvent(QEvent::Type type, const QTouchEvent::TouchPoint &point)
{
    // The event goes straight to this item's handlers, not through the scene, so the item doesn't
    // become the mouse grabber. The touch position is found only under
    // buttonDownScenePos(Qt::LeftButton); pos() and button() keep their defaults.
    QGraphicsSceneMouseEvent mouse(type);
    mouse.setButtonDownScenePos(Qt::LeftButton, point.pos());
    if (type == QEvent::GraphicsSceneMousePress)
        mousePressEvent(&mouse);
    else if (type == QEvent::GraphicsSceneMouseMove)
        mouseMoveEvent(&mouse);
    else
        mouseReleaseEvent(&mouse);
}
