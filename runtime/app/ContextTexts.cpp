// Texts the runtime translates under a context lupdate cannot see: the
// buttons of its message boxes and dialog button rows, which take their words
// from Qt's own platform theme (no Chinese of its own on a panel), and the
// press gate's boxes, worded once for every item class. Named here so that
// lupdate keeps them in the runtime's catalogues.
#include <QtGlobal>

namespace {

[[maybe_unused]] const char *const kContextTexts[] = {
    QT_TRANSLATE_NOOP("QPlatformTheme", "OK"),
    QT_TRANSLATE_NOOP("QPlatformTheme", "Cancel"),
    QT_TRANSLATE_NOOP("QPlatformTheme", "&Yes"),
    QT_TRANSLATE_NOOP("QPlatformTheme", "&No"),
    QT_TRANSLATE_NOOP("QPlatformTheme", "Close"),
    QT_TRANSLATE_NOOP("QPlatformTheme", "Save"),
    QT_TRANSLATE_NOOP("QPlatformTheme", "Apply"),
    QT_TRANSLATE_NOOP("QPlatformTheme", "Discard"),
    QT_TRANSLATE_NOOP("QPlatformTheme", "Reset"),
    QT_TRANSLATE_NOOP("QPlatformTheme", "Open"),
    QT_TRANSLATE_NOOP("QPlatformTheme", "Retry"),
    QT_TRANSLATE_NOOP("QPlatformTheme", "Ignore"),
    QT_TRANSLATE_NOOP("QPlatformTheme", "Abort"),
    QT_TRANSLATE_NOOP("QPlatformTheme", "Help"),
    QT_TRANSLATE_NOOP("QPlatformTheme", "Restore Defaults"),
    QT_TRANSLATE_NOOP("PressGate", "Information"),
    QT_TRANSLATE_NOOP("PressGate", "Are you sure to operate?"),
    QT_TRANSLATE_NOOP("PressGate", "The connection to the controller is down: nothing was written."),
    QT_TRANSLATE_NOOP("PressGate", "The value could not be written to the controller."),
};

} // namespace
