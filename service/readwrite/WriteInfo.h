#ifndef WRITEINFO_H
#define WRITEINFO_H

// One write request of the service.
struct WriteInfo
{
    int op = 101;              // 101 write; the connection layer makes bit writes 102
    int priority = 0;          // 0 normal, 2 urgent
    bool wait = true;          // written synchronously: merged into an equal waiting write
    bool mustWrite = false;    // resent at its cycle until the connection is connected
    bool forceOnline = false;  // the tag is online for the duration of the call
    bool deviceOnly = false;   // written even when the tag is offline, not stored locally
    bool checkLimit = true;    // values are tested against the tag's limits first
    bool storeWritten = true;  // accepted bytes become the tag's read bytes at once
};

#endif
