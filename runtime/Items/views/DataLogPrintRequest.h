#ifndef DATALOGPRINTREQUEST_H
#define DATALOGPRINTREQUEST_H

#include <QString>

// What the data-log view hands the printer server: the log, the view's
// logical vertical resolution and the range as the operator sees it. The
// server copies it at hand-over, so the view may go away while it prints.
struct DataLogPrintRequest
{
    int logId = -1;
    int resolution = 0;
    QString logName;
    QString startText;
    QString endText;
    // The log database file; the server reads it on a connection of its own.
    QString databasePath;
};

#endif
