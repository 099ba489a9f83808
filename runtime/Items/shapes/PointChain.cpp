/*
 * Compares, measures and resizes lists of points for the shapes built on them. Resizing maps the
 * points to the scene, changes each axis against the box they have there, and maps them back to
 * item coordinates. The functions keep no state, so the caller stores the result.
 */
#include "PointChain.h"

#include "ItemSupport.h"

#include <QGraphicsItem>

#include <cmath>

namespace {

bool flat(qreal extent)
{
    return std::abs(extent) <= 0.00001;
}

// One axis of a resize: scaled about the box's origin when the old extent
// is not flat, else the last two points move by the new extent.
qreal resizeAxis(qreal v, qreal origin, qreal oldExtent, qreal newExtent, bool lastTwo)
{
    if (ItemSupport::fuzzyEqual(newExtent, oldExtent))
        return v;
    // Growth is relative to the old extent: with v 30, origin 10 and an extent going from 40 to
    // 80, the point moves to 50. The flat test keeps the division away from zero.
    if (!flat(oldExtent))
        return v + (v - origin) * (newExtent - oldExtent) / oldExtent;
    return lastTwo ? v + newExtent : v;
}

} // namespace

namespace PointChain {

bool samePoints(const QPolygonF &a, const QPolygonF &b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        if (std::abs(a.at(i).x() - b.at(i).x()) > 0.00001 || std::abs(a.at(i).y() - b.at(i).y()) > 0.00001)
            return false;
    }
    return true;
}

QRectF sceneBox(const QGraphicsItem *item, const QPolygonF &points)
{
    const QPolygonF mapped = item->mapToScene(points);
    if (mapped.isEmpty())
        return QRectF(0, 0, 0, 0);
    // Starts from the first point and not from zero, so a chain that lies away from the origin
    // gets a tight box.
    qreal left = mapped.first().x(), right = left, top = mapped.first().y(), bottom = top;
    for (const QPointF &p : mapped) {
        left = std::min(left, p.x());
        right = std::max(right, p.x());
        top = std::min(top, p.y());
        bottom = std::max(bottom, p.y());
    }
    return QRectF(left, top, right - left, bottom - top);
}

QPolygonF resized(const QGraphicsItem *item, const QPolygonF &points, const QRectF &size)
{
    QPolygonF mapped = item->mapToScene(points);
    if (mapped.isEmpty())
        return points;
    // Measured once before any point moves; all points must scale against the same old box.
    const QRectF old = sceneBox(item, points);
    const int n = mapped.size();
    const bool flatW = flat(old.width());
    const bool flatH = flat(old.height());
    for (int i = 0; i < n; ++i) {
        QPointF &p = mapped[i];
        const bool lastTwo = i >= n - 2;
        // All points coincide here, so neither axis has a proportion to scale by.
        if (flatW && flatH) {
            if (lastTwo)
                p += QPointF(size.width(), size.height());
            continue;
        }
        p.setX(resizeAxis(p.x(), old.x(), old.width(), size.width(), lastTwo));
        p.setY(resizeAxis(p.y(), old.y(), old.height(), size.height(), lastTwo));
    }
    return item->mapFromScene(mapped);
}

QRectF bounds(const QPolygonF &points, const QPen &pen, const QPainterPath &shape)
{
    // NoPen can still carry a width, so it is treated as zero here.
    const qreal w = pen.style() == Qt::NoPen ? 0.0 : pen.widthF();
    if (std::abs(w) <= 0.00001)
        return points.boundingRect();
    return shape.controlPointRect();
}

} // namespace PointChain
