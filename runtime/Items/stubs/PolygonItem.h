#ifndef POLYGONITEM_H
#define POLYGONITEM_H

#include "AbstractShapeItem.h"
#include "ItemType.h"

// Not built yet: the polygon item. It stands on its base with its type id and draws
// nothing, so that screens holding it load whole.
class PolygonItem : public AbstractShapeItem
{
    Q_OBJECT

public:
    explicit PolygonItem(QGraphicsItem *parent = nullptr)
        : AbstractShapeItem(parent)
    {
    }

    int type() const override { return ItemType::user(ItemType::Polygon); }
    QRectF boundingRect() const override { return QRectF(); }
    void paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) override {}
};

#endif
