#ifndef QSSTEXTBROWSER_H
#define QSSTEXTBROWSER_H

#include "PanelWidgetsGlobal.h"
#include <QTextBrowser>

// A read-only rich-text box in the panel's style (the solution box of the servo alarm lookup).
class PANELWIDGETS_EXPORT QSSTextBrowser : public QTextBrowser
{
    Q_OBJECT

public:
    explicit QSSTextBrowser(QWidget *parent = nullptr);
};

#endif
