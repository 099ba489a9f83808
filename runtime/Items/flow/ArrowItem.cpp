/*
 * Draws a connector line with an arrow head picture at its end. The ends come either from anchors
 * on two items or from two fixed points, and currentLine hides that difference from the rest.
 * Painting works out the line afresh and stores it when it differs, because the bounding rectangle
 * and shape rely on the stored one.
 */
#include "ArrowItem.h"

#include <QPainter>
#include <QPen>
#include <QPixmapCache>
#include <QtMath>

namespace {

// The heads are resource pictures; one decoded copy serves every arrow.
QPixmap headPicture(const QString &name)
{
    QPixmap picture;
    // The resource name is the cache key. An entry the cache has dropped is simply loaded again.
    if (!QPixmapCache::find(name, &picture)) {
        picture = QPixmap(name);
        QPixmapCache::insert(name, picture);
    }
    return picture;
}

// Ends whose x differs by no more than this count as vertical, so rounding in the scene mapping
// cannot pick the wrong head.
constexpr qreal kVertical = 1e-5;
// How far a head reaches beside and before its line.
constexpr qreal kHeadReach = 4;

} // namespace

// Both items are kept as plain pointers and read at each paint, so they must outlive the arrow.
ArrowItem::ArrowItem(QGraphicsItem *startItem, int startAnchor, QGraphicsItem *endItem, int endAnchor,
                     QGraphicsItem *parent)
    : QGraphicsLineItem(parent)
    , m_startItem(startItem)
    , m_endItem(endItem)
    , m_startAnchor(startAnchor)
    , m_endAnchor(endAnchor)
{
    setPen(QPen(QBrush(m_color), 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    setLine(currentLine());
}

ArrowItem::ArrowItem(const QPointF &start, const QPointF &end, QGraphicsItem *parent)
    : QGraphicsLineItem(parent)
    , m_start(start)
    , m_end(end)
{
    setPen(QPen(QBrush(m_color), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    setLine(currentLine());
}

// For a 48 x 36 step at its own origin, anchor 0 gives (0, 18), 1 gives (24, 0), 2 gives (48, 18)
// and 3 gives (24, 36).
QPointF ArrowItem::anchorPoint(const QGraphicsItem *item, int anchor)
{
    const QRectF r = item->boundingRect();
    switch (anchor) {
    case 0: return QPointF(r.x(), r.y() + r.height() / 2);
    case 1: return QPointF(r.x() + r.width() / 2, r.y());
    case 2: return QPointF(r.x() + r.width(), r.y() + r.height() / 2);
    case 3: return QPointF(r.x() + r.width() / 2, r.y() + r.height());
    default: return r.center();
    }
}

// Anchors are mapped to scene coordinates and used as the arrow's own, which agree while the arrow
// sits untransformed at the scene origin.
QLineF ArrowItem::currentLine() const
{
    if (m_startItem && m_endItem) {
        return QLineF(m_endItem->mapToScene(anchorPoint(m_endItem, m_endAnchor)),
                      m_startItem->mapToScene(anchorPoint(m_startItem, m_startAnchor)));
    }
    return QLineF(m_end, m_start);
}

QRectF ArrowItem::boundingRect() const
{
    // The head pictures reach beyond the line's pen: the rectangle holds
    // them, so that a removed or moved arrow leaves no head behind.
    const qreal extra = qMax((pen().widthF() + 2) / 2, kHeadReach);
    // A line running up or left gives a negative size, hence normalized. From (24, 60) to (24, 36)
    // with pen width 1, the reach is 4 and the result spans (20, 32) to (28, 64).
    const QLineF l = line();
    return QRectF(l.p1(), QSizeF(l.p2().x() - l.p1().x(), l.p2().y() - l.p1().y()))
        .normalized()
        .adjusted(-extra, -extra, extra, extra);
}

QPainterPath ArrowItem::shape() const
{
    return QGraphicsLineItem::shape();
}

void ArrowItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    QPen linePen = pen();
    linePen.setColor(m_color);
    painter->setPen(linePen);
    painter->setBrush(m_color);
    const QLineF l = currentLine();
    if (l != line())
        setLine(l);
    painter->drawLine(l);
    // The offsets place the picture's top left corner so that the head sits on p1. A line from
    // (100, 50) to (60, 50) differs by 40 in x and gets the sideways head at (100, 46.5).
    if (qAbs(l.p2().x() - l.p1().x()) > kVertical)
        painter->drawPixmap(l.p1() + QPointF(0, -3.5), headPicture(QStringLiteral(":/images/arrow-90.png")));
    else
        painter->drawPixmap(l.p1() + QPointF(-3.5, -4), headPicture(QStringLiteral(":/images/arrow.png")));
}
