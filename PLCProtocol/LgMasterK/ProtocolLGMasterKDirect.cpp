#include "ProtocolLGMasterKDirect.h"

#include "AbstractCmd.h"
#include "CMDContainer.h"
#include "CmdMakeInfo.h"
#include "PhysicalDevice.h"
#include "RuntimeUnifiedDevices.h"
#include "TagNode.h"
#include "TextFrame.h"

#include <algorithm>
#include <climits>
#include <cstring>

using UDRuntime::AbstractCmd;
using UDRuntime::CMDContainer;
using UDRuntime::Error;
using UDRuntime::TagNode;
namespace MK = MasterKText;

namespace {

enum : int { masterKEmptyReadsAllowed = 5 };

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
}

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
        return makeCmdCapped(bitWrite, out, flag, MK::MaxBytes / 2);
    }
    if (isReadOperation(info.operationType))
        return makeCmdCapped(info, out, flag, MK::MaxBytes / 2);
    // packCmd reorders each write frame's bytes on their own: a frame cut
    // inside a 4-byte group would send a swapped-words value half unswapped.
    // Write frames carry whole groups (two words even when one is asked).
    const quint16 asked = m_readCount;
    m_readCount = quint16(std::max(2, asked & ~1));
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
            size = MK::buildBit(f, cmd->bit, data[0] != 0, m_frame, &answer);
        } else {
            const int bytes = std::min<int>(writeLen, int(sizeof m_data));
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
    cmd->setAckLen(answer);
    return true;
}

int ProtocolLGMasterKDirect::recvAnswer(AbstractCmd *cmd, unsigned char *buffer, int bufferSize)
{
    UDRuntime::PhysicalDevice *line = physicalDevice();
    if (!line || !cmd || !buffer || bufferSize <= 0)
        return -1;
    const int want = std::min(cmd->ackLen() > 0 ? cmd->ackLen() : bufferSize, bufferSize);
    return TextFrame::readAnswer(line, buffer, want, masterKEmptyReadsAllowed, masterKEndsFrame);
}

bool ProtocolLGMasterKDirect::checkAnswer(AbstractCmd *cmd, unsigned char *answer, int len, int *code)
{
    if (!cmd || !answer || !code || cmd->sendDataSize() < 2)
        return false;
    const int result = cmd->operationType() == CmdOP_Write
        ? MK::checkWrite(cmd->sendData(), answer, len)
        : MK::checkRead(cmd->sendData(), answer, len, cmd->ackLen());
    *code = result < 0 ? -result : result;
    return result >= 0;
}

void ProtocolLGMasterKDirect::readResult(AbstractCmd *cmd, CMDContainer &c, const Error &error,
                                        const unsigned char *answer, int len)
{
    const unsigned char *data = answer;
    int dataLen = len;
    if (c.cmdCount() > 1) {
        assemble(*cmd, c, answer, len);
        data = c.buffData();
        dataLen = std::min(m_assembled, c.buffSize());
    }
    if (!c.isTheLastCMD(cmd))
        return;
    UDRuntime::UnifiedDevices *manager = UDRuntime::UnifiedDevices::current();
    for (int i = 0; i < c.tagsCount(); ++i) {
        if (TagNode *tag = c.tagAt(i))
            deliverTag(c, tag, error, data, dataLen);
        // The response delay paces long deliveries as the engine's own does.
        if (i % 10 == 0 && m_responseDelay > 0 && manager)
            manager->sleep(m_responseDelay);
    }
}

void ProtocolLGMasterKDirect::assemble(const AbstractCmd &cmd, CMDContainer &c, const unsigned char *answer, int len)
{
    // Only bytes received without a gap from the block start count, so a
    // short frame never hands out stale bytes.
    const qint64 rel = qint64(cmd.start) - qint64(c.start);
    const qint64 p = (rel < 0 || c.unitSize <= 0) ? -1 : rel * c.unitSize;
    if (p == 0)
        m_assembled = 0;
    if (p < 0 || p > m_assembled || p + len > qint64(INT_MAX / 2))
        return;
    c.setBuffSize(int(p + len));
    if (len > 0)
        std::memcpy(c.buffData() + p, answer, size_t(len));
    m_assembled = int(p + len);
}

void ProtocolLGMasterKDirect::deliverTag(const CMDContainer &c, TagNode *tag, const Error &error,
                                         const unsigned char *data, int len)
{
    const CmdOPType op = c.operationType();
    Error result = error;
    Error invalid(1, Error::DeviceLayer);
    const int bytes = std::max(tag->byteSize(), 0);
    const qint64 offset = tag->indexed ? 0 : (qint64(tag->address) - qint64(c.start)) * c.unitSize;
    if (c.unitSize <= 0 || offset < 0 || !data) {
        tag->update(op, &invalid, true, nullptr, 0);
        return;
    }
    const bool bitTag = tag->dataType == TagType_Bit;
    const int bits = bitTag ? (tag->arrayCount > 1 ? bytes : 1) : 0;
    const int out = bitTag ? (bits + 7) / 8 : bytes;
    if (m_value.size() < size_t(out) + 1)
        m_value.resize(size_t(out) + 1);   // grows once to the largest tag
    std::fill(m_value.begin(), m_value.end(), 0);

    if (bitTag) {
        // Bits are numbered in the word as the controller holds it, the way
        // the one-frame bit write masks them: no reordering.
        const int b = std::max<int>(tag->indexed ? c.bit : tag->bitOffset, 0);
        const qint64 firstBit = offset * 8 + b;
        if (firstBit + bits > qint64(len) * 8) {
            tag->update(op, &invalid, true, nullptr, 0);
            return;
        }
        for (int i = 0; i < bits; ++i)
            c.getBit(int(firstBit + i), m_value.data(), i, data);
        tag->update(op, &result, c.isForceCycle(), m_value.data(), out);
        return;
    }
    if (offset + bytes > len) {
        tag->update(op, &invalid, true, nullptr, 0);
        return;
    }
    // Back from the controller's order into the tag's, over the whole tag
    // as packCmd put the written bytes into it.
    swapResultData(tag, data + offset, m_value.data(), bytes);
    tag->update(op, &result, c.isForceCycle(), m_value.data(), bytes);
}
