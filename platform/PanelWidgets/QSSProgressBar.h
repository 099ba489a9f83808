#ifndef QSSPROGRESSBAR_H
#define QSSPROGRESSBAR_H

#include "PanelWidgetsGlobal.h"
#include <QProgressBar>

// A progress bar in the panel's style; the progress items draw through one
// hidden instance (its style, style sheet and style option).
class PANELWIDGETS_EXPORT QSSProgressBar : public QProgressBar
{
    Q_OBJECT

public:
    explicit QSSProgressBar(QWidget *parent = nullptr);

    // The style option a styled bar would paint with (rectangle, range,
    // orientation and palette of the widget).
    void fillStyleOption(QStyleOptionProgressBar *option) const { initStyleOption(option); }
};

#endif
