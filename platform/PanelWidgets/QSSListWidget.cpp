/*
 * Starts as an empty QListWidget, which owns the items put into it.
 */
#include "QSSListWidget.h"

QSSListWidget::QSSListWidget(QWidget *parent)
    : QListWidget(parent)
{
}
