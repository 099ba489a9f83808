#ifndef SYMBOLICIOFIELD_H
#define SYMBOLICIOFIELD_H

#include "AbstractItem.h"
#include "ItemType.h"

// Not built yet: the symbolic input and output field. It stands on its base with its type id and draws
// nothing, so that screens holding it load whole.
class SymbolicIOField : public AbstractItem
{
    Q_OBJECT

public:
    explicit SymbolicIOField(QGraphicsItem *parent = nullptr)
        : AbstractItem(parent)
    {
    }

    static void releaseSharedObjects() {}
    int type() const override { return ItemType::user(ItemType::SymbolicIOField); }
    void paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) override {}
};

#endif
