#ifndef PRINTERSERVER_H
#define PRINTERSERVER_H

#include "PrinterStatus.h"

#include <QObject>

// Stand-in for the printer server until printing is built: it never prints
// and never reports.
class PrinterServer : public QObject
{
    Q_OBJECT

public:
    static PrinterServer *instance();
    static void releaseInstance();

signals:
    void printerStatusChanged(PRINTER_STATUS status);

private:
    PrinterServer() = default;
};

#endif
