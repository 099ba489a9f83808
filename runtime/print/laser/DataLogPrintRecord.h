#ifndef DATALOGPRINTRECORD_H
#define DATALOGPRINTRECORD_H

#include <QString>

// What the data-log view hands the printer server (print kind 0): the log,
// the view's logical vertical resolution, the record name and the range as
// the operator sees it. The server copies it at hand-over.
struct DataLogPrintRecord
{
    int dataLogId = -1;
    int dpi = 0;
    QString recordName;
    QString startTime;
    QString endTime;
    // The log's database file: the server reads it on a read-only
    // connection of its own thread.
    QString databasePath;
};

#endif
