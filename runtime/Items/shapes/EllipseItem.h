#ifndef ELLIPSEITEM_H
#define ELLIPSEITEM_H

#include "EllipseShape.h"

// The ellipse of a screen, or its pie, arc or chord between two angles,
// outlined with the pen and filled with the fill-style brush. A whole
// number of turns always draws the full ellipse.
class EllipseItem : public EllipseShape
{
    Q_OBJECT
    Q_PROPERTY(DrawShape drawShape READ drawShape WRITE setDrawShape)

public:
    enum DrawShape { Pie = 0, Arc = 1, Chord = 2 };
    Q_ENUM(DrawShape)

    explicit EllipseItem(QGraphicsItem *parent = nullptr);

    DrawShape drawShape() const { return m_drawShape; }
    // Shows at the next repaint.
    void setDrawShape(DrawShape shape) { m_drawShape = shape; }

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    DrawShape m_drawShape = Pie;
};

#endif
