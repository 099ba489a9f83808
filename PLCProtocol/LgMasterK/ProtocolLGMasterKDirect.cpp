/*
 * Connects the Master-K text frames to the block frame engine. makeCmd plans containers, packCmd
 * turns a command into a request and stores the expected answer length in it, recvAnswer reads up
 * to that length, and checkAnswer tests the bytes against the request. A bit write travels as a
 * plain write whose command keeps a bit number, which is how packCmd recognises it.
 */
#include "ProtocolLGMasterKDirect.h"

#include "AbstractCmd.h"
#include "CMDContainer.h"
#include "CmdMakeInfo.h"
#include "PhysicalDevice.h"
#include "RuntimeUnifiedDevices.h"
#include "TagNode.h"
#include "TextFrame.h"

#include <algorithm>
#include <cstring>

using UDRuntime::AbstractCmd;
namespace MK = MasterKText;

namespace {

enum : int { masterKEmptyReadsAllowed = 5 };

// Five bytes is the shortest valid answer, and the payload is hex text, so 0x04 cannot occur
// inside it.
bool masterKEndsFrame(const unsigned char *b, int n)
{
    return n >= MK::WriteAnswer && b[n - 1] == 0x04;
}

} // namespace

ProtocolLGMasterKDirect::ProtocolLGMasterKDirect(int id)
    : UDRuntime::BlockFrameDevice(id)
{
    std::memset(m_frame, 0, sizeof m_frame);
    std::memset(m_data, 0, sizeof m_data);
    setReadsInTagOrder(true);
}

// The operation is ignored, as all of them share one address table. Areas 40 to 43 succeed with an
// element count of 0.
bool ProtocolLGMasterKDirect::tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType, AddrTypeInfo &info) const
{
    const MK::Area *a = tag ? MK::areaOf(tag->area) : nullptr;
    if (!a)
        return false;
    info.hmiStart = 0;
    info.protocolStart = int(a->protocolStart);
    info.elementCount = a->elements;
    info.unitSize = a->unitSize;
    return true;
}

int ProtocolLGMasterKDirect::deviceType() const
{
    return 1;
}

int ProtocolLGMasterKDirect::protocolId() const
{
    return 57;
}

bool ProtocolLGMasterKDirect::makeCmd(const UDRuntime::CmdMakeInfo &info, QVector<UDRuntime::CMDContainer *> &out,
                                      bool flag)
{
    // A bit inside a word is one "oM"/"nM" frame: planned as a write that
    // keeps its bit, so the exchange ends with that frame's answer.
    if (info.operationType == CmdOP_WriteBit) {
        UDRuntime::CmdMakeInfo bitWrite = info;
        bitWrite.operationType = CmdOP_Write;
        // The cap is in words: 1000 bytes a frame make 500.
        return makeCmdCapped(bitWrite, out, flag, MK::MaxBytes / 2);
    }
    if (isReadOperation(info.operationType))
        return makeCmdCapped(info, out, flag, MK::MaxBytes / 2);
    // packCmd reorders each write frame's bytes on their own, so the engine
    // cuts write frames between values; a frame takes at least two words so
    // that a 32-bit value fits one even when one word a frame is asked.
    const quint16 asked = m_readCount;
    // A count of 1 is raised to 2, while 20 stays 20. The member is changed only for this call and
    // put back below, since reads plan with it too.
    m_readCount = quint16(std::max(2, int(asked)));
    const bool planned = makeCmdCapped(info, out, flag, MK::MaxBytes / 2);
    m_readCount = asked;
    return planned;
}

bool ProtocolLGMasterKDirect::packCmd(AbstractCmd *cmd, const void *writeData, int writeLen, bool)
{
    UDRuntime::CMDContainer *c = cmd ? cmd->cmdContainer() : nullptr;
    if (!c || c->tagsCount() == 0 || !c->tagAt(0))
        return false;
    MK::Frame f;
    f.area = MK::areaOf(int(cmd->area));
    f.start = cmd->start;
    f.count = int(cmd->count);
    if (!f.area)
        return false;
    int answer = 0;
    int size = 0;
    if (cmd->operationType() == CmdOP_Write) {
        const auto *data = static_cast<const unsigned char *>(writeData);
        if (!data || writeLen <= 0)
            return false;
        if (cmd->bit >= 0) {
            // Only the first data byte decides: nonzero sets the bit, zero resets it.
            size = MK::buildBit(f, cmd->bit, data[0] != 0, m_frame, &answer);
        } else {
            const int bytes = std::min<int>(writeLen, int(sizeof m_data));
            // The swap runs on a copy, because writeData is const and belongs to the caller. Data
            // beyond m_data is cut off, and buildWrite refuses the frame if too little remains.
            std::memcpy(m_data, data, size_t(bytes));
            swapHLData(c->tagAt(0), m_data, bytes);
            size = MK::buildWrite(f, m_data, bytes, m_frame, &answer);
        }
    } else {
        size = MK::buildRead(f, m_frame, &answer);
    }
    if (size <= 0)
        return false;
    cmd->setSendData(m_frame, size);
    // recvAnswer stops at this length and checkRead demands it exactly: a read of 10 bytes expects
    // 25 characters.
    cmd->setAckLen(answer);
    return true;
}

int ProtocolLGMasterKDirect::recvAnswer(AbstractCmd *cmd, unsigned char *buffer, int bufferSize)
{
    UDRuntime::PhysicalDevice *line = physicalDevice();
    if (!line || !cmd || !buffer || bufferSize <= 0)
        return -1;
    // Without a stored length the whole buffer is offered, and masterKEndsFrame is left to find
    // the end.
    const int want = std::min(cmd->ackLen() > 0 ? cmd->ackLen() : bufferSize, bufferSize);
    return TextFrame::readAnswer(line, buffer, want, masterKEmptyReadsAllowed, masterKEndsFrame);
}

bool ProtocolLGMasterKDirect::checkAnswer(AbstractCmd *cmd, unsigned char *answer, int len, int *code)
{
    // The request needs two bytes because the check compares its command letter, at index 1, with
    // the answer's.
    if (!cmd || !answer || !code || cmd->sendDataSize() < 2)
        return false;
    const int result = cmd->operationType() == CmdOP_Write
        ? MK::checkWrite(cmd->sendData(), answer, len)
        : MK::checkRead(cmd->sendData(), answer, len, cmd->ackLen());
    *code = result < 0 ? -result : result;
    return result >= 0;
}
