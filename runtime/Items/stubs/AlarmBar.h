#ifndef ALARMBAR_H
#define ALARMBAR_H

#include "AbstractItem.h"
#include "ItemType.h"

// Not built yet: the alarm bar. It stands on its base with its type id and draws
// nothing, so that screens holding it load whole.
class AlarmBar : public AbstractItem
{
    Q_OBJECT

public:
    explicit AlarmBar(QGraphicsItem *parent = nullptr)
        : AbstractItem(parent)
    {
    }

    int type() const override { return ItemType::user(ItemType::AlarmBar); }
    void paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) override {}
};

#endif
