#ifndef RECTITEM_H
#define RECTITEM_H

#include "RectShape.h"

// The rectangle of a screen: plain or with rounded corners, outlined with
// the pen and filled with the fill-style brush. Writing the shape or the
// radii shows at the next repaint.
class RectItem : public RectShape
{
    Q_OBJECT
    Q_PROPERTY(DrawShape drawShape READ drawShape WRITE setDrawShape)
    Q_PROPERTY(int xRadius READ xRadius WRITE setXRadius)
    Q_PROPERTY(int yRadius READ yRadius WRITE setYRadius)
    Q_PROPERTY(bool percent READ percent WRITE setPercent)

public:
    enum DrawShape { Rect = 0, RoundRect = 1 };
    Q_ENUM(DrawShape)

    explicit RectItem(QGraphicsItem *parent = nullptr);

    DrawShape drawShape() const { return m_drawShape; }
    void setDrawShape(DrawShape shape) { m_drawShape = shape; }
    int xRadius() const { return m_xRadius; }
    void setXRadius(int radius) { m_xRadius = radius; }
    int yRadius() const { return m_yRadius; }
    void setYRadius(int radius) { m_yRadius = radius; }
    bool percent() const { return m_percent; }
    void setPercent(bool on) { m_percent = on; }

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    DrawShape m_drawShape = Rect;
    int m_xRadius = 25;
    int m_yRadius = 25;
    bool m_percent = true;
};

#endif
