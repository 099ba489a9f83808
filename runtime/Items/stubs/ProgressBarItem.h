#ifndef PROGRESSBARITEM_H
#define PROGRESSBARITEM_H

#include "AbstractItem.h"
#include "ItemType.h"

// Not built yet: the progress bar. It stands on its base with its type id and draws
// nothing, so that screens holding it load whole.
class ProgressBarItem : public AbstractItem
{
    Q_OBJECT

public:
    explicit ProgressBarItem(QGraphicsItem *parent = nullptr)
        : AbstractItem(parent)
    {
    }

    static void releaseSharedProgressBar() {}
    int type() const override { return ItemType::user(ItemType::ProgressBar); }
    void paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) override {}
};

#endif
