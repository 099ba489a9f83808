#ifndef QSSTREEVIEW_H
#define QSSTREEVIEW_H

#include "PanelWidgetsGlobal.h"
#include <QTreeView>

// A tree view in the panel's style (the file browser's and the file dialog's folder trees).
// A hidden instance set with a style sheet and polished gives the sheet's
// palette and style, as every styled widget does.
class PANELWIDGETS_EXPORT QSSTreeView : public QTreeView
{
    Q_OBJECT

public:
    explicit QSSTreeView(QWidget *parent = nullptr);
};

#endif
