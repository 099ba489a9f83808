#ifndef QSSLISTWIDGET_H
#define QSSLISTWIDGET_H

#include "PanelWidgetsGlobal.h"
#include <QListWidget>

// A list widget in the panel's style (the drop-down list of the text-list fields).
class PANELWIDGETS_EXPORT QSSListWidget : public QListWidget
{
    Q_OBJECT

public:
    explicit QSSListWidget(QWidget *parent = nullptr);
};

#endif
