#ifndef PRESSPOSITION_H
#define PRESSPOSITION_H

#include "PanelWidgetsGlobal.h"

#include <QPoint>

class QEvent;

// Where the operator last pressed, in global coordinates. A Wayland client
// learns no pointer position from a touch, so QCursor::pos() is useless for
// placing a caret under a finger: the last mouse or touch press is.
namespace PressPosition {

PANELWIDGETS_EXPORT QPoint lastGlobal();
// Takes the position of a mouse press or touch begin; other events are left alone.
PANELWIDGETS_EXPORT void record(const QEvent *event);
// Watches every press of the application from now on (once per process).
PANELWIDGETS_EXPORT void track();

} // namespace PressPosition

#endif
