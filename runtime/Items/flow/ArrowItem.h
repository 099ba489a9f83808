#ifndef ARROWITEM_H
#define ARROWITEM_H

#include <QColor>
#include <QGraphicsLineItem>
#include <QPixmap>

// A connector with an arrow head at its end, either between anchors of two
// items or between two points. Its type is a plain line's, so that one sweep
// over the line items removes every connector of a diagram. The stored line
// runs from the end to the start (p1 is where the head points).
class ArrowItem : public QGraphicsLineItem
{
public:
    ArrowItem(QGraphicsItem *startItem, int startAnchor, QGraphicsItem *endItem, int endAnchor,
              QGraphicsItem *parent = nullptr);
    ArrowItem(const QPointF &start, const QPointF &end, QGraphicsItem *parent = nullptr);

    // A point of an item's bounding rectangle in its own coordinates: 0 the
    // left middle, 1 the top middle, 2 the right middle, 3 the bottom middle,
    // any other number the centre.
    static QPointF anchorPoint(const QGraphicsItem *item, int anchor);

    int type() const override { return QGraphicsLineItem::Type; }
    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

private:
    QLineF currentLine() const;

    QGraphicsItem *m_startItem = nullptr;
    QGraphicsItem *m_endItem = nullptr;
    int m_startAnchor = -1;
    int m_endAnchor = -1;
    QPointF m_start;
    QPointF m_end;
    QColor m_color = Qt::black;
};

#endif
