#ifndef GRAPHICIOFIELD_H
#define GRAPHICIOFIELD_H

#include "AbstractItem.h"
#include "ItemType.h"

// Not built yet: the graphic input and output field. It stands on its base with its type id and draws
// nothing, so that screens holding it load whole.
class GraphicIOField : public AbstractItem
{
    Q_OBJECT

public:
    explicit GraphicIOField(QGraphicsItem *parent = nullptr)
        : AbstractItem(parent)
    {
    }

    int type() const override { return ItemType::user(ItemType::GraphicIOField); }
    void paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) override {}

    // Poll hooks of the periodic ticks: never due until the item is built.
    bool isSceneVisible() const { return false; }
    void slot_timeout() {}
};

#endif
