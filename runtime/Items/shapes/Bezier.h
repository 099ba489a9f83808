#ifndef BEZIER_H
#define BEZIER_H

#include "BezierItem.h"

// The Bezier curve of a screen: stroked with the pen, never filled.
class Bezier : public BezierItem
{
    Q_OBJECT

public:
    explicit Bezier(QGraphicsItem *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;
};

#endif
