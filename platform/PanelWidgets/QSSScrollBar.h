#ifndef QSSSCROLLBAR_H
#define QSSSCROLLBAR_H

#include "PanelWidgetsGlobal.h"
#include <QScrollBar>

// A scroll bar in the panel's style, set on the lists that a finger scrolls.
class PANELWIDGETS_EXPORT QSSScrollBar : public QScrollBar
{
    Q_OBJECT

public:
    explicit QSSScrollBar(QWidget *parent = nullptr);
    explicit QSSScrollBar(Qt::Orientation orientation, QWidget *parent = nullptr);
};

#endif
