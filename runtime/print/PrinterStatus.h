#ifndef PRINTERSTATUS_H
#define PRINTERSTATUS_H

#include <QMetaType>

// The printer server's outcome; values 4 to 8 are the further outcomes the
// main window shows (no data, success, failure, suspended, busy). The fixed
// underlying type makes those unnamed values valid ones of the type.
enum PRINTER_STATUS : int {
    PRINTER_OFFLINE = 0,
    PRINTER_NONSUPPORT = 1,
    PRINTER_FIREWARE_ERR = 2,
    PRINTER_TASK_ERR = 3,
};

Q_DECLARE_METATYPE(PRINTER_STATUS)

#endif
