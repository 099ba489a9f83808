#ifndef HTMLVIEW_H
#define HTMLVIEW_H

#include "QSSWidget.h"

// Not built yet: the HTML view. An empty widget, so that screens holding it
// load whole.
class HtmlView : public QSSWidget
{
    Q_OBJECT

public:
    explicit HtmlView(QWidget *parent = nullptr)
        : QSSWidget(parent)
    {
    }
};

#endif
