#ifndef BEZIERITEM_H
#define BEZIERITEM_H

#include "AbstractShapeItem.h"

#include <QPolygon>
#include <QPolygonF>

// One cubic Bezier curve (start, two control points, end) in item
// coordinates: the geometry under the Bezier item. Points after the fourth
// are kept and count in the boxes; under four points there is no curve.
class BezierItem : public AbstractShapeItem
{
    Q_OBJECT
    Q_PROPERTY(QPolygon points READ points WRITE setPoints)
    Q_PROPERTY(QRectF rect READ rect WRITE setRect)

public:
    explicit BezierItem(QGraphicsItem *parent = nullptr);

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
    void applyTransform(const QTransform &transform) override;
    // Anywhere inside the bounding rectangle hits, not only near the curve.
    bool contains(const QPointF &point) const override;
    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
    int type() const override;
    bool supportsExtension(Extension) const override { return false; }
    void setExtension(Extension, const QVariant &) override {}
    QVariant extension(const QVariant &) const override { return QVariant(); }

protected:
    // Empty under four points.
    QPainterPath curvePath() const;

private slots:
    void slot_timeout() {}

private:
    QPolygonF m_points;
};

#endif
