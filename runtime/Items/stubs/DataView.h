#ifndef DATAVIEW_H
#define DATAVIEW_H

#include "QSSWidget.h"

// Not built yet: the data-log view. An empty widget, so that screens holding it
// load whole.
class DataView : public QSSWidget
{
    Q_OBJECT

public:
    explicit DataView(QWidget *parent = nullptr)
        : QSSWidget(parent)
    {
    }
};

#endif
