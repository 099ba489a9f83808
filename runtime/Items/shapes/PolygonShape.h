#ifndef POLYGONSHAPE_H
#define POLYGONSHAPE_H

#include "PointChainShape.h"

// A chain of vertices in item coordinates: the geometry under the polygon
// and polyline items. Points, their scene box and resizing follow the
// Bezier curve's rules; a transform lands on whole-number vertices.
class PolygonShape : public PointChainShape
{
    Q_OBJECT

public:
    explicit PolygonShape(QGraphicsItem *parent = nullptr);

    Qt::FillRule fillRule() const { return m_fillRule; }

    void applyTransform(const QTransform &transform) override;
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
    Qt::FillRule m_fillRule = Qt::OddEvenFill;
};

#endif
