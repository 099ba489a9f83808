#ifndef QSSWIDGET_H
#define QSSWIDGET_H

#include "PanelWidgetsGlobal.h"
#include <QWidget>

// Base of the views that screens host in proxy items; paints its style sheet.
class PANELWIDGETS_EXPORT QSSWidget : public QWidget
{
    Q_OBJECT

public:
    explicit QSSWidget(QWidget *parent = nullptr);

    // Called when the screen holding the view is left (false) or entered
    // again (true); views that poll tags of their own stop and resume here.
    virtual void screenLeaveExtUpdate(bool entered);
    // Asked before the screen holding the view is left for another: false
    // keeps the screen (a view with work the operator would lose asks him
    // first). Views without such work let it go.
    virtual bool mayLeaveScreen();

protected:
    void paintEvent(QPaintEvent *event) override;
};

#endif
