/*
 * Lays out four direction keys and a drag area in one row and turns input into signals. Each key's
 * clicks are relayed with their direction, while a left-button drag on the panel is sent out as
 * steps through movePos. The panel never moves itself; that is left to whoever receives the steps.
 */
#include "moveElement.h"

#include "RuntimePictures.h"

#include <QGraphicsSceneMouseEvent>
#include <QPainter>

namespace {

struct KeyFace
{
    moveKeypad::MoveDirection direction;
    const char *name;
    const char *icon;
};

constexpr KeyFace kKeys[] = {
    { moveKeypad::Up, "tableUp", ":/images/item_up.png" },
    { moveKeypad::Down, "tableDown", ":/images/item_down.png" },
    { moveKeypad::Left, "tableLeft", ":/images/item_left.png" },
    { moveKeypad::Right, "tableRight", ":/images/item_right.png" },
};

} // namespace

moveElement::moveElement(QGraphicsItem *parent)
    : QGraphicsWidget(parent)
{
    initRuntimePictures();
    setFlag(ItemIsSelectable);
    setFocusPolicy(Qt::WheelFocus);
    QList<moveKeypad *> keys;
    for (const KeyFace &face : kKeys) {
        auto *key = new moveKeypad(face.direction, this);
        key->setObjectName(QLatin1String(face.name));
        key->setIcon(runtimeIcon(QLatin1String(face.icon)));
        key->setIconSize(QSizeF(80, 40));
        connect(key, &moveKeypad::clicked, this, &moveElement::clicked);
        keys << key;
    }
    // The first key's bounds set the spacing for the whole row. With bounds of 80 by 40 the step
    // is 85, the keys are placed at x 40, 125, 210 and 295, and the hint area runs from 365 to
    // 450, which is also the panel's width.
    const QRectF bounds = keys.first()->boundingRect();
    const int w = int(bounds.width());
    const int h = int(bounds.height());
    const int step = w + 5;
    qreal x = w / 2;
    for (moveKeypad *key : qAsConst(keys)) {
        key->setPos(x, h / 2);
        x += step;
    }
    m_hintRect = QRectF(keys.last()->x() + w - 10, 0, step, h);
    setGeometry(QRectF(0, 0, m_hintRect.right(), h));
}

void moveElement::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    QGraphicsWidget::paint(painter, option, widget);
    painter->setPen(Qt::NoPen);
    painter->setBrush(Qt::white);
    painter->drawRect(m_hintRect);
    painter->drawPixmap(m_hintRect.toRect(), QPixmap(QStringLiteral(":/images/moveHint.png")));
}

void moveElement::focusOutEvent(QFocusEvent *event)
{
    QGraphicsWidget::focusOutEvent(event);
    emit moveElementfocusOut();
}

void moveElement::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QGraphicsWidget::mousePressEvent(event);
        return;
    }
    // Start point for the first step; mouseMoveEvent moves it on with each event.
    m_lastScenePos = event->scenePos();
    event->accept();
}

void moveElement::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton)) {
        QGraphicsWidget::mouseMoveEvent(event);
        return;
    }
    // Measured from the previous event, not from the press, so the receiver adds the steps up:
    // scene x 100, 104, 109 gives 4 and then 5. Scene coordinates keep the steps right even if the
    // panel is moved during the drag.
    const QPointF delta = event->scenePos() - m_lastScenePos;
    emit movePos(QPoint(qRound(delta.x()), qRound(delta.y())));
    m_lastScenePos = event->scenePos();
}
