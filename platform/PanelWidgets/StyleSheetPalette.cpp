#include "StyleSheetPalette.h"

#include <QApplication>
#include <QPalette>
#include <QString>
#include <QWidget>

bool styleSheetPalette(QWidget *widget, const QString &styleSheet, QPalette *palette)
{
    if (!widget || !palette || styleSheet.trimmed().isEmpty())
        return false;
    if (widget->styleSheet() != styleSheet)
        widget->setStyleSheet(styleSheet);
    widget->ensurePolished();
    if (widget->palette() == QApplication::palette(widget))
        return false;
    *palette = widget->palette();
    return true;
}
