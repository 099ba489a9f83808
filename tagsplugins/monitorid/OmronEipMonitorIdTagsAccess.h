#ifndef OMRONEIPMONITORIDTAGSACCESS_H
#define OMRONEIPMONITORIDTAGSACCESS_H

#include "EipCommonTagsAccess.h"

// The EtherNet/IP tags device with the monitor-id engine (OmronTagMonitorEip): writes,
// single-variable reads, the connection and the containers are the base device's.
class OmronEipMonitorIdTagsAccess : public EipCommonTagsAccess
{
public:
    explicit OmronEipMonitorIdTagsAccess(int id);
    ~OmronEipMonitorIdTagsAccess() override;
};

#endif // OMRONEIPMONITORIDTAGSACCESS_H
