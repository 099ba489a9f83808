#ifndef FLOWBLOCK_H
#define FLOWBLOCK_H

#include "AbstractShapeItem.h"
#include "ItemType.h"

#include <QDateTime>

// Not built yet: the flow block. It stands on its base with its type id and draws
// nothing, so that screens holding it load whole.
class FlowBlock : public AbstractShapeItem
{
    Q_OBJECT

public:
    explicit FlowBlock(QGraphicsItem *parent = nullptr)
        : AbstractShapeItem(parent)
    {
    }

    int type() const override { return ItemType::user(ItemType::FlowBlock); }
    QRectF boundingRect() const override { return QRectF(); }
    void paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) override {}

    // Poll hooks of the periodic ticks: never due until the item is built.
    bool isTimeUp(const QDateTime &) const { return false; }
    void slot_timeout(const QDateTime &) {}
};

#endif
