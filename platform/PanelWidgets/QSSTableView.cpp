/*
 * Adds nothing to QTableView, which stays empty until a model is set.
 */
#include "QSSTableView.h"

QSSTableView::QSSTableView(QWidget *parent)
    : QTableView(parent)
{
}
