#ifndef SHOWTOOLTIPS_H
#define SHOWTOOLTIPS_H

#include "PanelWidgetsGlobal.h"
#include <QString>

class QWidget;

// Shows a short tip just below `widget` (length hints of editors, refused input). An empty
// text or a null widget hides the tip.
PANELWIDGETS_EXPORT void showTooltips(QWidget *widget, const QString &text);

#endif
