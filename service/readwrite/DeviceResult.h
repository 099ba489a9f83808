#ifndef DEVICERESULT_H
#define DEVICERESULT_H

#include "CommConnection.h"
#include "TagUpdateInfo.h"

// One result of the device manager's callback as the service's thread gets
// it: the callback's record and, for a connection report, the connection's
// status taken at the time of the report (it may have moved on since).
struct DeviceResult
{
    TagUpdateInfo info;
    ConnStatus status;
    bool connectionExists = false;
};

#endif
