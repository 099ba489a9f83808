#ifndef DATALOGINFO_H
#define DATALOGINFO_H

#include <QString>

// One sampled tag value handed to the data-log thread (DataLogThread::addDataLog).
struct DataLogInfo
{
    quint8 validity = 0;   // nonzero: the value was valid
    int dataLogId = 0;
    int tagId = 0;
    QString tagName;
    QString value;         // value as text
};

#endif
