#ifndef DATETIMEFIELD_H
#define DATETIMEFIELD_H

#include "AbstractItem.h"
#include "ItemType.h"

#include <QDateTime>

// Not built yet: the date and time field. It stands on its base with its type id and draws
// nothing, so that screens holding it load whole.
class DateTimeField : public AbstractItem
{
    Q_OBJECT

public:
    explicit DateTimeField(QGraphicsItem *parent = nullptr)
        : AbstractItem(parent)
    {
    }

    int type() const override { return ItemType::user(ItemType::LineEdit); }
    void paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) override {}

    // Poll hooks of the periodic ticks: never due until the item is built.
    bool needUpdate(const QDateTime &) const { return false; }

public slots:
    void slot_timeout() {}
};

#endif
