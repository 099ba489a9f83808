#ifndef GCODEVIEW_H
#define GCODEVIEW_H

#include "QSSWidget.h"

// Not built yet: the G-code editor. An empty widget, so that screens holding it
// load whole.
class GcodeView : public QSSWidget
{
    Q_OBJECT

public:
    explicit GcodeView(QWidget *parent = nullptr)
        : QSSWidget(parent)
    {
    }
};

#endif
