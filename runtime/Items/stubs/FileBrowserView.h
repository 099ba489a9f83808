#ifndef FILEBROWSERVIEW_H
#define FILEBROWSERVIEW_H

#include "QSSWidget.h"

// Not built yet: the file browser. An empty widget, so that screens holding it
// load whole.
class FileBrowserView : public QSSWidget
{
    Q_OBJECT

public:
    explicit FileBrowserView(QWidget *parent = nullptr)
        : QSSWidget(parent)
    {
    }
};

#endif
