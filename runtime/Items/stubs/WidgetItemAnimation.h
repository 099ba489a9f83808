#ifndef WIDGETITEMANIMATION_H
#define WIDGETITEMANIMATION_H

#include "ShapeItemAnimation.h"

// Not built yet: the animation object of a widget-like screen item.
class WidgetItemAnimation : public ShapeItemAnimation
{
    Q_OBJECT

public:
    explicit WidgetItemAnimation(QObject *item)
        : ShapeItemAnimation(item)
    {
    }
};

#endif
