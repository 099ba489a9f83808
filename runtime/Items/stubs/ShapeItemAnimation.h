#ifndef SHAPEITEMANIMATION_H
#define SHAPEITEMANIMATION_H

#include <QGraphicsItem>
#include <QGraphicsItemAnimation>

// Not built yet: the animation object of a screen item (flashing, movement,
// visibility). It takes its settings as properties and animates nothing.
class ShapeItemAnimation : public QGraphicsItemAnimation
{
    Q_OBJECT

public:
    explicit ShapeItemAnimation(QObject *item)
        : QGraphicsItemAnimation(nullptr)
    {
        if (auto *graphics = dynamic_cast<QGraphicsItem *>(item))
            setItem(graphics);
    }

    bool isFlashing() const { return false; }
    void toggleFlash() {}
    void startPathMovement() {}
};

#endif
