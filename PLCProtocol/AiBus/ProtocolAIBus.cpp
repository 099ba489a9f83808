/*
 * Runs one AI bus exchange per command. makeCmd caps a command at one element, packCmd fills
 * m_frame through AiBusFrame and gives the command its bytes and expected answer length,
 * recvAnswer collects the ten bytes, and checkAnswer verifies them and leaves the value at the
 * front of the buffer. Area and station are read again in checkAnswer, so they must not change
 * between packing and checking.
 */
#include "ProtocolAIBus.h"

#include "AbstractCmd.h"
#include "AiBusFrame.h"
#include "CMDContainer.h"
#include "PhysicalDevice.h"
#include "TagNode.h"
#include "TextFrame.h"

#include <algorithm>
#include <cstring>

using UDRuntime::AbstractCmd;

namespace {

enum : int { aibusEmptyReadsAllowed = 3 };

// The answer has a fixed length and no end mark to look for, so this predicate ignores the bytes.
bool aibusNever(const unsigned char *, int)
{
    return false;
}

} // namespace

ProtocolAIBus::ProtocolAIBus(int id)
    : UDRuntime::BlockFrameDevice(id)
{
    std::memset(m_frame, 0, sizeof m_frame);
    setReadsInTagOrder(true);   // packCmd writes in the tag's byte order
}

bool ProtocolAIBus::tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType, AddrTypeInfo &info) const
{
    if (!tag || !AiBusFrame::isArea(tag->area))
        return false;
    info.hmiStart = 0;
    info.protocolStart = 0;
    info.elementCount = tag->area == 32 ? 255 : 1;
    info.unitSize = 2;
    return true;
}

int ProtocolAIBus::deviceType() const
{
    return 1;
}

int ProtocolAIBus::protocolId() const
{
    return 56;
}

bool ProtocolAIBus::makeCmd(const UDRuntime::CmdMakeInfo &info, QVector<UDRuntime::CMDContainer *> &out, bool flag)
{
    // One parameter an exchange.
    return makeCmdCapped(info, out, flag, 1);
}

bool ProtocolAIBus::packCmd(AbstractCmd *cmd, const void *writeData, int writeLen, bool)
{
    UDRuntime::CMDContainer *c = cmd ? cmd->cmdContainer() : nullptr;
    if (!c || c->tagsCount() == 0 || !c->tagAt(0) || !AiBusFrame::isArea(int(cmd->area)))
        return false;
    const bool write = cmd->operationType() == CmdOP_Write;
    quint16 value = 0;
    if (write) {
        // Only parameters take values; PV, MV and the alarm status are read only.
        const auto *data = static_cast<const unsigned char *>(writeData);
        if (!data || writeLen < 2 || (cmd->area != 32 && cmd->area != 34))
            return false;
        // The byte order is changed in a copy, because the caller's data is const.
        unsigned char v[2] = { data[0], data[1] };
        swapHLData(c->tagAt(0), v, 2);
        value = quint16(v[0] | v[1] << 8);
    }
    // The parameter number travels in one byte: 256 would be cut to 0 and address another
    // parameter.
    if (cmd->area == 32 && cmd->start > 255)
        return false;
    // SV is written as parameter 0.
    const bool sv = write && cmd->area == 34;
    AiBusFrame::buildRequest(sv ? 32 : int(cmd->area), int(m_stationNum & 0xFF), sv ? 0 : cmd->start, write, value,
                             m_frame);
    cmd->setSendData(m_frame, AiBusFrame::Request);
    cmd->setAckLen(AiBusFrame::Answer);
    return true;
}

int ProtocolAIBus::recvAnswer(AbstractCmd *cmd, unsigned char *buffer, int bufferSize)
{
    UDRuntime::PhysicalDevice *line = physicalDevice();
    if (!line || !cmd || !buffer || bufferSize <= 0)
        return -1;
    // A split answer is read on to its ten bytes.
    return TextFrame::readAnswer(line, buffer, std::min<int>(AiBusFrame::Answer, bufferSize), aibusEmptyReadsAllowed,
                                 aibusNever);
}

bool ProtocolAIBus::checkAnswer(AbstractCmd *cmd, unsigned char *answer, int len, int *code)
{
    if (!cmd || !answer || !code)
        return false;
    // A good read reports code 2, its data length, and a good write 0; a malformed answer reports
    // 1 and returns false.
    const int result = AiBusFrame::checkAnswer(int(cmd->area), int(m_stationNum & 0xFF),
                                               cmd->operationType() == CmdOP_Write, answer, len);
    *code = result < 0 ? -result : result;
    return result >= 0;
}
