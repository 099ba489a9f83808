#ifndef FLOWVIEW_H
#define FLOWVIEW_H

#include "QSSWidget.h"

// Not built yet: the flow-diagram editor. An empty widget, so that screens holding it
// load whole.
class FlowView : public QSSWidget
{
    Q_OBJECT

public:
    explicit FlowView(QWidget *parent = nullptr)
        : QSSWidget(parent)
    {
    }
};

#endif
