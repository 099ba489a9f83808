#ifndef TRENDVIEW_H
#define TRENDVIEW_H

#include "GraphicsWidget.h"

// Not built yet: the trend view. It stands on its base with its type id and draws
// nothing, so that screens holding it load whole.
class TrendView : public GraphicsWidget
{
    Q_OBJECT

public:
    explicit TrendView(QGraphicsItem *parent = nullptr)
        : GraphicsWidget(parent)
    {
    }

};

#endif
