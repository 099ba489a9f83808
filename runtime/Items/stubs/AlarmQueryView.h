#ifndef ALARMQUERYVIEW_H
#define ALARMQUERYVIEW_H

#include "QSSWidget.h"

// Not built yet: the servo-alarm query. An empty widget, so that screens holding it
// load whole.
class AlarmQueryView : public QSSWidget
{
    Q_OBJECT

public:
    explicit AlarmQueryView(QWidget *parent = nullptr)
        : QSSWidget(parent)
    {
    }
};

#endif
