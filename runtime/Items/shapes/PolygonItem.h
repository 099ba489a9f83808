#ifndef POLYGONITEM_H
#define POLYGONITEM_H

#include "PolygonShape.h"

// The filled polygon of a screen: closed, odd-even filled with the
// fill-style brush, outlined unless the pen rounds to width 0.
class PolygonItem : public PolygonShape
{
    Q_OBJECT

public:
    explicit PolygonItem(QGraphicsItem *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override { return keepInside(change, value); }
};

#endif
