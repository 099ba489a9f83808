/*
 * Lets Qt resolve the sheet on a real widget and reads the colours back; a palette equal to the
 * application's for that widget counts as unstyled.
 */
#include "StyleSheetPalette.h"

#include <QApplication>
#include <QPalette>
#include <QString>
#include <QWidget>

namespace {

bool styledByAncestor(const QWidget *widget)
{
    for (const QWidget *w = widget->parentWidget(); w; w = w->parentWidget()) {
        if (!w->styleSheet().trimmed().isEmpty())
            return true;
    }
    return false;
}

} // namespace

bool styleSheetPalette(QWidget *widget, const QString &styleSheet, QPalette *palette)
{
    if (!widget || !palette)
        return false;
    if (!styleSheet.trimmed().isEmpty()) {
        // Setting a sheet makes Qt restyle the widget, so an unchanged one is not set again.
        if (widget->styleSheet() != styleSheet)
            widget->setStyleSheet(styleSheet);
    } else if (!styledByAncestor(widget)) {
        return false;
    }
    // A widget that was never shown may not be polished yet, and its palette would still lack the
    // sheet's colours.
    widget->ensurePolished();
    if (widget->palette() == QApplication::palette(widget))
        return false;
    *palette = widget->palette();
    return true;
}
