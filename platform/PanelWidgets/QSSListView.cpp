/*
 * Leaves QListView as it is; a model set on it later is not owned by the view.
 */
#include "QSSListView.h"

QSSListView::QSSListView(QWidget *parent)
    : QListView(parent)
{
}
