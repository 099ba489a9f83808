#include "QSSWidget.h"

#include <QPainter>
#include <QStyleOption>

QSSWidget::QSSWidget(QWidget *parent)
    : QWidget(parent)
{
}

void QSSWidget::screenLeaveExtUpdate(bool)
{
}

bool QSSWidget::mayLeaveScreen()
{
    return true;
}

void QSSWidget::paintEvent(QPaintEvent *)
{
    // A plain QWidget subclass ignores the background of its style sheet.
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}
