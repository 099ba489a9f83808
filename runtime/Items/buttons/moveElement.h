#ifndef MOVEELEMENT_H
#define MOVEELEMENT_H

#include "moveKeypad.h"

#include <QGraphicsWidget>
#include <QPoint>

// A small movable panel of composite items: four direction keys in a row
// and a hint area the operator drags; it reports drag distances and keys.
class moveElement : public QGraphicsWidget
{
    Q_OBJECT

public:
    explicit moveElement(QGraphicsItem *parent = nullptr);

    QRectF hintRect() const { return m_hintRect; }

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

signals:
    void movePos(const QPoint &delta);
    void clicked(moveKeypad::MoveDirection direction);
    void moveElementfocusOut();

protected:
    void focusOutEvent(QFocusEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;

private:
    QPointF m_lastScenePos { 0, 0 };
    QRectF m_hintRect;
};

#endif
