#ifndef QSSTABLEVIEW_H
#define QSSTABLEVIEW_H

#include "PanelWidgetsGlobal.h"
#include <QTableView>

// A table view in the panel's style (the user editor, the record views).
class PANELWIDGETS_EXPORT QSSTableView : public QTableView
{
    Q_OBJECT

public:
    explicit QSSTableView(QWidget *parent = nullptr);
};

#endif
