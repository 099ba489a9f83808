#ifndef TAGUPDATEINFO_H
#define TAGUPDATEINFO_H

#include <QtGlobal>

// What the device manager tells the service about one tag or connection.
struct TagUpdateInfo
{
    enum Kind : qint32 {
        CyclicRead = 0,
        OnceRead = 1,       // operations 103 and 104
        WriteResult = 2,    // any other operation
        ConnectionStatus = 3
    };

    qint32 kind = 0;
    qint32 id = 0;          // tag id, or connection id for ConnectionStatus
    qint32 errorKind = 0;   // 0 = no error
    qint32 errorCode = 0;
};

// Called on the thread that produced the result (usually a polling thread);
// info lives on the caller's stack for the duration of the call only.
using TagUpdateCallback = void (*)(void *callbackData, const TagUpdateInfo *info);

#endif
