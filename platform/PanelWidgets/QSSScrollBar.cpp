/*
 * Without an orientation the bar is vertical, as QScrollBar's own default.
 */
#include "QSSScrollBar.h"

QSSScrollBar::QSSScrollBar(QWidget *parent)
    : QScrollBar(parent)
{
}

QSSScrollBar::QSSScrollBar(Qt::Orientation orientation, QWidget *parent)
    : QScrollBar(orientation, parent)
{
}
