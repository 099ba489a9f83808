#ifndef CONNRECORD_H
#define CONNRECORD_H

#include <QtGlobal>

// The five status words of a connection, copied as the connection keeps them.
struct ConnRecord
{
    qint32 errorKind = 0;
    qint32 errorCode = 0;
    quint32 stationAndErrorCount = 0;  // station number low half, error count high half
    qint32 errorSeq = 0;
    quint32 changedAndState = 0;       // changed flag low half, state high half
};

#endif
