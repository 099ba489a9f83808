/*
 * Forwards to QGraphicsView; a scene passed in is shown but not owned by the view.
 */
#include "QSSGraphicsView.h"

QSSGraphicsView::QSSGraphicsView(QWidget *parent)
    : QGraphicsView(parent)
{
}

QSSGraphicsView::QSSGraphicsView(QGraphicsScene *scene, QWidget *parent)
    : QGraphicsView(scene, parent)
{
}
