#ifndef PIECHART_H
#define PIECHART_H

#include "AbstractItem.h"
#include "ItemType.h"

// Not built yet: the pie chart. It stands on its base with its type id and draws
// nothing, so that screens holding it load whole.
class PieChart : public AbstractItem
{
    Q_OBJECT

public:
    explicit PieChart(QGraphicsItem *parent = nullptr)
        : AbstractItem(parent)
    {
    }

    int type() const override { return ItemType::user(ItemType::PieChart); }
    void paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) override {}
};

#endif
