#ifndef OFFLINEMARK_H
#define OFFLINEMARK_H

#include "ItemType.h"

#include <QGraphicsItem>

// What an item lays over itself while a tag it shows is offline: its area
// washed grey and hatched, with a small badge in its top-left corner, so
// that the last value stays legible but no longer reads as live. A child of
// the item, drawn above it with its transform; hidden, and so never painted,
// while the item's tags are online. Takes no input of any kind.
class OfflineMark : public QGraphicsItem
{
public:
    explicit OfflineMark(QGraphicsItem *item);

    // Covers `area` (the item's offline area, in its coordinates) anew.
    void follow(const QRectF &area);

    QRectF boundingRect() const override { return m_rect; }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
    int type() const override { return ItemType::user(ItemType::OfflineMark); }

    // The colours the mark is drawn in (tests find it by them).
    static QColor hatchColor();
    static QColor badgeColor();

private:
    QRectF m_rect;
};

#endif
