#ifndef DYNCURVE_H
#define DYNCURVE_H

#include "AbstractItem.h"
#include "ItemType.h"

// Not built yet: the dynamic curve. It stands on its base with its type id and draws
// nothing, so that screens holding it load whole.
class DynCurve : public AbstractItem
{
    Q_OBJECT

public:
    explicit DynCurve(QGraphicsItem *parent = nullptr)
        : AbstractItem(parent)
    {
    }

    int type() const override { return ItemType::user(ItemType::DynCurve); }
    void paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) override {}
};

#endif
