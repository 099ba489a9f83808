#ifndef ELLIPSESHAPE_H
#define ELLIPSESHAPE_H

#include "AbstractShapeItem.h"

// An ellipse, or the part of one between two angles, in item coordinates:
// the geometry under the ellipse item. Angles are in sixteenths of a degree,
// counter-clockwise from 3 o'clock; 5760 is a full turn.
class EllipseShape : public AbstractShapeItem
{
    Q_OBJECT
    Q_PROPERTY(QRectF rect READ rect WRITE setRect)
    Q_PROPERTY(int startangle READ startAngle WRITE setStartAngle)
    Q_PROPERTY(int spanangle READ spanAngle WRITE setSpanAngle)

public:
    explicit EllipseShape(QGraphicsItem *parent = nullptr);

    QRectF rect() const { return m_rect; }
    void setRect(const QRectF &rect);
    int startAngle() const { return m_startAngle; }
    void setStartAngle(int angle);
    int spanAngle() const { return m_spanAngle; }
    void setSpanAngle(int angle);

    bool isObscuredBy(const QGraphicsItem *item) const override;
    QPainterPath opaqueArea() const override;
    void applyTransform(const QTransform &transform) override;
    QRectF boundingRect() const override;
    // Only a span of exactly one turn hits as a closed ellipse; any other
    // span hits as the slice its arc closes.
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
    // A span of zero or of no whole number of turns draws a part.
    bool drawsPart() const;

private:
    void geometryChanged();

    QRectF m_rect { 0, 0, 0, 0 };
    int m_startAngle = 0;
    int m_spanAngle = 5760;
};

#endif
