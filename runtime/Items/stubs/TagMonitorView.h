#ifndef TAGMONITORVIEW_H
#define TAGMONITORVIEW_H

#include "QSSWidget.h"

// Not built yet: the tag monitor. An empty widget, so that screens holding it
// load whole.
class TagMonitorView : public QSSWidget
{
    Q_OBJECT

public:
    explicit TagMonitorView(QWidget *parent = nullptr)
        : QSSWidget(parent)
    {
    }
};

#endif
