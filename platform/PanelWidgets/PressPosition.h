#ifndef PRESSPOSITION_H
#define PRESSPOSITION_H

#include "PanelWidgetsGlobal.h"

#include <QPoint>

class QEvent;
class QObject;
class QWidget;

// Where the operator last pressed, in global coordinates. A Wayland client
// learns no pointer position from a touch, so QCursor::pos() is useless for
// placing a caret under a finger: the last mouse or touch press is.
namespace PressPosition {

PANELWIDGETS_EXPORT QPoint lastGlobal();
// Takes the position of a mouse press or touch begin that `receiver` (a
// widget or a window) gets; other events are left alone, and so are presses
// on a widget that keys are typed with (a soft keyboard).
PANELWIDGETS_EXPORT void record(const QObject *receiver, const QEvent *event);
// Presses on `widget` and its children, also through a graphics proxy, are not
// taken: they are no position in an editor.
PANELWIDGETS_EXPORT void ignorePressesOn(QWidget *widget);
// Watches every press of the application from now on (once per process).
PANELWIDGETS_EXPORT void track();

} // namespace PressPosition

#endif
