/*
 * Adds nothing to QTreeView; header and root decoration stay as Qt sets them.
 */
#include "QSSTreeView.h"

QSSTreeView::QSSTreeView(QWidget *parent)
    : QTreeView(parent)
{
}
