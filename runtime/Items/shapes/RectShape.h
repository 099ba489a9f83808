#ifndef RECTSHAPE_H
#define RECTSHAPE_H

#include "AbstractShapeItem.h"

// A rectangle in item coordinates that answers the scene's questions about
// itself; the base of the rectangle item, the static table and the canvas.
class RectShape : public AbstractShapeItem
{
    Q_OBJECT
    Q_PROPERTY(QRectF rect READ rect WRITE setRect)

public:
    explicit RectShape(QGraphicsItem *parent = nullptr);

    QRectF rect() const { return m_rect; }
    // Fuzzy compare per component: a change within the tolerance does nothing.
    void setRect(const QRectF &rect);

    bool isObscuredBy(const QGraphicsItem *item) const override;
    QPainterPath opaqueArea() const override;
    // Baked into the rectangle: the item's own transform stays.
    void applyTransform(const QTransform &transform) override;
    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    bool contains(const QPointF &point) const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
    int type() const override;
    bool supportsExtension(Extension) const override { return false; }
    void setExtension(Extension, const QVariant &) override {}
    QVariant extension(const QVariant &) const override { return QVariant(); }

protected:
    // The rectangle inset by half the pen width on each side.
    QRectF insetRect() const;

private:
    QRectF m_rect { 0, 0, 0, 0 };
};

#endif
