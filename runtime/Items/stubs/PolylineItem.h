#ifndef POLYLINEITEM_H
#define POLYLINEITEM_H

#include "AbstractShapeItem.h"
#include "ItemType.h"

// Not built yet: the polyline item. It stands on its base with its type id and draws
// nothing, so that screens holding it load whole.
class PolylineItem : public AbstractShapeItem
{
    Q_OBJECT

public:
    explicit PolylineItem(QGraphicsItem *parent = nullptr)
        : AbstractShapeItem(parent)
    {
    }

    int type() const override { return ItemType::user(ItemType::Polygon); }
    QRectF boundingRect() const override { return QRectF(); }
    void paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) override {}
};

#endif
