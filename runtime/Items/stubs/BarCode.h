#ifndef BARCODE_H
#define BARCODE_H

#include "AbstractItem.h"
#include "ItemType.h"

// Not built yet: the bar code item. It stands on its base with its type id and draws
// nothing, so that screens holding it load whole.
class BarCode : public AbstractItem
{
    Q_OBJECT

public:
    explicit BarCode(QGraphicsItem *parent = nullptr)
        : AbstractItem(parent)
    {
    }

    int type() const override { return ItemType::user(ItemType::BarCode); }
    void paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) override {}
};

#endif
