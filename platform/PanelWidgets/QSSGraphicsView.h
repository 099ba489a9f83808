#ifndef QSSGRAPHICSVIEW_H
#define QSSGRAPHICSVIEW_H

#include "PanelWidgetsGlobal.h"
#include <QGraphicsView>

// A graphics view in the panel's style (the flow editor's diagram).
// A hidden instance set with a style sheet and polished gives the sheet's
// palette and style, as every styled widget does.
class PANELWIDGETS_EXPORT QSSGraphicsView : public QGraphicsView
{
    Q_OBJECT

public:
    explicit QSSGraphicsView(QWidget *parent = nullptr);
    explicit QSSGraphicsView(QGraphicsScene *scene, QWidget *parent = nullptr);
};

#endif
