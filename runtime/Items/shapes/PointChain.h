#ifndef POINTCHAIN_H
#define POINTCHAIN_H

#include <QPainterPath>
#include <QPen>
#include <QPolygonF>
#include <QRectF>

class QGraphicsItem;

// The rules the point-list shapes (Bezier curves, polygons, polylines)
// share: comparing points, their box on the scene and resizing it.
namespace PointChain {

// Same count and every pair within 0.00001 on both axes.
bool samePoints(const QPolygonF &a, const QPolygonF &b);
// The points' box on the scene; 0, 0, 0, 0 without points.
QRectF sceneBox(const QGraphicsItem *item, const QPolygonF &points);
// The points (item coordinates) after the box on the scene takes the width
// and height of `size`, its top-left corner kept. A flat axis cannot scale:
// the last two points move by the new extent instead.
QPolygonF resized(const QGraphicsItem *item, const QPolygonF &points, const QRectF &size);
// A hairline pen bounds by the points; any other by the stroked shape.
QRectF bounds(const QPolygonF &points, const QPen &pen, const QPainterPath &shape);

} // namespace PointChain

#endif
