#ifndef UDRUNTIME_CMDMAKEINFO_H
#define UDRUNTIME_CMDMAKEINFO_H

#include "CmdOPType.h"

namespace UDRuntime {

class CommunicationDevice;
class TagNode;

// What is to be planned: filled by the polling side, read by makeCmd.
struct CmdMakeInfo
{
    CommunicationDevice *device = nullptr;
    CmdOPType operationType = CmdOP_Read;
    TagNode **tags = nullptr;
    qint32 tagCount = 0;
    const char *writeData = nullptr;   // bytes of a single-tag write
    qint32 writeDataSize = 0;
    qint32 writeBit = -1;              // bit to write, -1 for none
    qint16 writeCount = 0;             // element count when writeBit >= 0
    bool negativeGroup = false;        // page group with a negative key
};

} // namespace UDRuntime

#endif
