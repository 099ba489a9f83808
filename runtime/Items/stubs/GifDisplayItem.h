#ifndef GIFDISPLAYITEM_H
#define GIFDISPLAYITEM_H

#include "AbstractItem.h"
#include "ItemType.h"

#include <QDateTime>

// Not built yet: the GIF item. It stands on its base with its type id and draws
// nothing, so that screens holding it load whole.
class GifDisplayItem : public AbstractItem
{
    Q_OBJECT

public:
    explicit GifDisplayItem(QGraphicsItem *parent = nullptr)
        : AbstractItem(parent)
    {
    }

    int type() const override { return ItemType::user(ItemType::Gif); }
    void paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) override {}

    // Poll hooks of the periodic ticks: never due until the item is built.
    bool isTimeUp(const QDateTime &) const { return false; }
    void slot_timeout(const QDateTime &) {}
};

#endif
