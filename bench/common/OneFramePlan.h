#ifndef ONEFRAMEPLAN_H
#define ONEFRAMEPLAN_H

#include "CMDContainer.h"
#include "CmdMakeInfo.h"
#include "CommConnection.h"
#include "CommunicationDevice.h"

#include <QVector>

// Plans `tag` alone for cyclic reads into `plan`, as the connection's polling
// thread would, and hands the container to `connection`: false unless the
// tag goes out as one container of one frame.
inline bool planOneFrame(UDRuntime::CommunicationDevice &device, UDRuntime::TagNode &tag, CommConnection &connection,
                         QVector<UDRuntime::CMDContainer *> &plan)
{
    UDRuntime::TagNode *tags[] = { &tag };
    UDRuntime::CmdMakeInfo info;
    info.device = &device;
    info.operationType = CmdOP_Read;
    info.tags = tags;
    info.tagCount = 1;
    if (!device.makeCmd(info, plan, false) || plan.size() != 1 || plan.first()->cmdCount() != 1)
        return false;
    plan.first()->setConnection(&connection);
    return true;
}

#endif
