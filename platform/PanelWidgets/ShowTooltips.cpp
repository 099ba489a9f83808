#include "ShowTooltips.h"

#include <QToolTip>
#include <QWidget>

void showTooltips(QWidget *widget, const QString &text)
{
    if (!widget || text.isEmpty()) {
        QToolTip::hideText();
        return;
    }
    const QPoint below(0, widget->height());
    QToolTip::showText(widget->mapToGlobal(below), text, widget, widget->rect());
}
