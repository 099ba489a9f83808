#ifndef BEZIERITEM_H
#define BEZIERITEM_H

#include "PointChainShape.h"

// One cubic Bezier curve (start, two control points, end) in item
// coordinates: the geometry under the Bezier item. Points after the fourth
// are kept and count in the boxes; under four points there is no curve.
class BezierItem : public PointChainShape
{
    Q_OBJECT

public:
    explicit BezierItem(QGraphicsItem *parent = nullptr);

    void applyTransform(const QTransform &transform) override;
    // Anywhere inside the bounding rectangle hits, not only near the curve.
    bool contains(const QPointF &point) const override;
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
};

#endif
