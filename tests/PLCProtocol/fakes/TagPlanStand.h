#ifndef TAGPLANSTAND_H
#define TAGPLANSTAND_H

#include "CmdOPType.h"
#include "TagDataType.h"

#include <QByteArray>
#include <QVector>

#include <memory>
#include <vector>

namespace UDRuntime {
class CMDContainer;
class CommunicationDevice;
class TagNode;
}

// The tags of one test and the containers a device plans for them. The
// containers go back to the installed device manager.
class TagPlanStand
{
public:
    UDRuntime::TagNode *addTag(int area, int address, TagDataType type, int count);
    std::vector<UDRuntime::TagNode *> tagList() const;
    // Plans every tag for op into `plan` (after giving back the last plan).
    bool planAll(UDRuntime::CommunicationDevice &device, CmdOPType op, const QByteArray &writeData = {},
                 bool flag = false);
    // Plans every tag for op; the one container, or null unless exactly one results.
    UDRuntime::CMDContainer *planOne(UDRuntime::CommunicationDevice &device, CmdOPType op,
                                     const QByteArray &writeData = {}, bool flag = false);
    // Plans writing `value` into bit `bit` of `tag` alone, as the engine asks
    // for a bit inside a word; the one container, or null.
    UDRuntime::CMDContainer *planBitWrite(UDRuntime::CommunicationDevice &device, UDRuntime::TagNode *tag, int bit,
                                          const QByteArray &value);
    void releasePlan();

    std::vector<std::unique_ptr<UDRuntime::TagNode>> tags;
    QVector<UDRuntime::CMDContainer *> plan;
};

#endif
