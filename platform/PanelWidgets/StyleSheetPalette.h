#ifndef STYLESHEETPALETTE_H
#define STYLESHEETPALETTE_H

#include "PanelWidgetsGlobal.h"

class QPalette;
class QString;
class QWidget;

// The palette a style sheet gives a widget: the sheet is set on `widget` (a
// hidden style source, never shown), the widget is polished and its palette
// copied into `palette` ("color" becomes WindowText and Text, "background"
// Base, Button and Window). False, with `palette` untouched, for an empty
// sheet, a sheet that sets no colour, or no widget. Items that draw like widgets and the soft keyboard use
// it to take their colours from a sheet.
PANELWIDGETS_EXPORT bool styleSheetPalette(QWidget *widget, const QString &styleSheet, QPalette *palette);

#endif
