#ifndef QSSLISTVIEW_H
#define QSSLISTVIEW_H

#include "PanelWidgetsGlobal.h"
#include <QListView>

// A list view in the panel's style (the recipe view's data-record list and
// its list dialog).
class PANELWIDGETS_EXPORT QSSListView : public QListView
{
    Q_OBJECT

public:
    explicit QSSListView(QWidget *parent = nullptr);
};

#endif
