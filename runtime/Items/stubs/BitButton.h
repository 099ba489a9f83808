#ifndef BITBUTTON_H
#define BITBUTTON_H

#include "AbstractItem.h"
#include "ItemType.h"

// Not built yet: the bit button. It stands on its base with its type id and draws
// nothing, so that screens holding it load whole.
class BitButton : public AbstractItem
{
    Q_OBJECT

public:
    explicit BitButton(QGraphicsItem *parent = nullptr)
        : AbstractItem(parent)
    {
    }

    static void releaseSharedObjects() {}
    int type() const override { return ItemType::user(ItemType::BitButton); }
    void paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) override {}

signals:
    void setScreen(const QString &screenId);
};

#endif
