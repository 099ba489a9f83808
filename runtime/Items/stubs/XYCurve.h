#ifndef XYCURVE_H
#define XYCURVE_H

#include "AbstractItem.h"
#include "ItemType.h"

// Not built yet: the XY curve. It stands on its base with its type id and draws
// nothing, so that screens holding it load whole.
class XYCurve : public AbstractItem
{
    Q_OBJECT

public:
    explicit XYCurve(QGraphicsItem *parent = nullptr)
        : AbstractItem(parent)
    {
    }

    int type() const override { return ItemType::user(ItemType::XYCurve); }
    void paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) override {}

public slots:
    void slot_setXYArrayTags(const QByteArray &) {}
    void slot_xyContorTagIdChanged(const QVariant &, int, int) {}
};

#endif
