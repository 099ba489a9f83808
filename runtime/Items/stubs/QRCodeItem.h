#ifndef QRCODEITEM_H
#define QRCODEITEM_H

#include "AbstractShapeItem.h"
#include "ItemType.h"

// Not built yet: the QR code item. It stands on its base with its type id and draws
// nothing, so that screens holding it load whole.
class QRCodeItem : public AbstractShapeItem
{
    Q_OBJECT

public:
    explicit QRCodeItem(QGraphicsItem *parent = nullptr)
        : AbstractShapeItem(parent)
    {
    }

    int type() const override { return ItemType::user(ItemType::QRCode); }
    QRectF boundingRect() const override { return QRectF(); }
    void paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) override {}
};

#endif
