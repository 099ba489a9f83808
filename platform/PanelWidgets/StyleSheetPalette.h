#ifndef STYLESHEETPALETTE_H
#define STYLESHEETPALETTE_H

#include "PanelWidgetsGlobal.h"

class QPalette;
class QString;
class QWidget;

// The palette a style sheet gives a widget: the sheet is set on `widget` (a
// hidden style source, never shown), the widget is polished and its palette
// copied into `palette` ("color" becomes WindowText and Text, and ButtonText
// on buttons; "background" Base, Button and Window). With an empty sheet, a
// widget styled by an ancestor's sheet (a key of a keyboard panel) gives the
// palette that sheet makes. False, with `palette` untouched, for an empty
// sheet on a widget no ancestor's sheet styles, a sheet that sets no colour,
// or no widget. Items that draw like widgets and the soft keyboard use
// it to take their colours from a sheet.
PANELWIDGETS_EXPORT bool styleSheetPalette(QWidget *widget, const QString &styleSheet, QPalette *palette);

#endif
