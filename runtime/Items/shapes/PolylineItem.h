#ifndef POLYLINEITEM_H
#define POLYLINEITEM_H

#include "PolygonShape.h"

// The open polyline of a screen: only stroked, a zero-width pen as Qt's
// one-pixel cosmetic line.
class PolylineItem : public PolygonShape
{
    Q_OBJECT

public:
    explicit PolylineItem(QGraphicsItem *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override { return keepInside(change, value); }
};

#endif
