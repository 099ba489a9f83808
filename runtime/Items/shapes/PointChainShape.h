#ifndef POINTCHAINSHAPE_H
#define POINTCHAINSHAPE_H

#include "AbstractShapeItem.h"

#include <QPolygon>
#include <QPolygonF>

// The geometry every shape drawn through a chain of points keeps: the points
// in item coordinates, their box on the scene and the cached bounding
// rectangle grown by the pen around the subclass's shape().
class PointChainShape : public AbstractShapeItem
{
    Q_OBJECT
    Q_PROPERTY(QPolygon points READ points WRITE setPoints)
    Q_PROPERTY(QRectF rect READ rect WRITE setRect)

public:
    explicit PointChainShape(QGraphicsItem *parent = nullptr);

    QPolygon points() const { return m_points.toPolygon(); }
    void setPoints(const QPolygon &points) { setPolygon(QPolygonF(points)); }
    QPolygonF polygon() const { return m_points; }
    void setPolygon(const QPolygonF &points);
    // The points' box on the scene.
    QRectF rect() const;
    // Only the width and height count: the box keeps its top-left corner.
    void setRect(const QRectF &rect);

    bool isObscuredBy(const QGraphicsItem *item) const override;
    QPainterPath opaqueArea() const override;
    QRectF boundingRect() const override;

protected:
    const QPolygonF &chain() const { return m_points; }

private:
    QPolygonF m_points;
};

#endif
