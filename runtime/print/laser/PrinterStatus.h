#ifndef PRINTERSTATUS_H
#define PRINTERSTATUS_H

#include <QMetaType>

// The printer server's outcome, shown by the main window in its "Print" box.
// The fixed underlying type keeps any other value a valid one of the type
// (the box shows "Unknown Error!" for it).
enum PRINTER_STATUS : int {
    PRINTER_OFFLINE = 0,      // no printer node or no usable device id
    PRINTER_NONSUPPORT = 1,   // the model is not in the supported table
    PRINTER_FIREWARE_ERR = 2, // the firmware could not be sent
    PRINTER_TASK_ERR = 3,     // a page could not be saved or sent
    PRINTER_NO_DATA = 4,      // the print record gives no rows
    PRINTER_SUCCESS = 5,      // every page was sent
    PRINTER_FAILED = 6,       // (the screenshot's failure; not sent by the server)
    PRINTER_SUSPEND = 7,      // (not sent by the server)
    PRINTER_PRINTING = 8,     // the printer is ready and drawing starts
};

Q_DECLARE_METATYPE(PRINTER_STATUS)

#endif
