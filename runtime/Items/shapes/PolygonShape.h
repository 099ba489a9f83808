#ifndef POLYGONSHAPE_H
#define POLYGONSHAPE_H

#include "AbstractShapeItem.h"

#include <QPolygon>
#include <QPolygonF>

// A chain of vertices in item coordinates: the geometry under the polygon
// and polyline items. Points, their scene box and resizing follow the
// Bezier curve's rules; a transform lands on whole-number vertices.
class PolygonShape : public AbstractShapeItem
{
    Q_OBJECT
    Q_PROPERTY(QPolygon points READ points WRITE setPoints)
    Q_PROPERTY(QRectF rect READ rect WRITE setRect)

public:
    explicit PolygonShape(QGraphicsItem *parent = nullptr);

    QPolygon points() const { return m_points.toPolygon(); }
    void setPoints(const QPolygon &points) { setPolygon(QPolygonF(points)); }
    QPolygonF polygon() const { return m_points; }
    void setPolygon(const QPolygonF &points);
    Qt::FillRule fillRule() const { return m_fillRule; }
    QRectF rect() const;
    void setRect(const QRectF &rect);

    bool isObscuredBy(const QGraphicsItem *item) const override;
    QPainterPath opaqueArea() const override;
    void applyTransform(const QTransform &transform) override;
    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    bool contains(const QPointF &point) const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
    int type() const override;
    bool supportsExtension(Extension) const override { return false; }
    void setExtension(Extension, const QVariant &) override {}
    QVariant extension(const QVariant &) const override { return QVariant(); }

protected:
    QVariant keepInside(GraphicsItemChange change, const QVariant &value);

private:
    QPolygonF m_points;
    Qt::FillRule m_fillRule = Qt::OddEvenFill;
};

#endif
