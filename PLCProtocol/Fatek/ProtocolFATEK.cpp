/*
 * Runs FATEK ASCII exchanges for the block-frame base: packCmd turns a planned command into
 * request text, recvAnswer collects the reply and checkAnswer judges it against the request that
 * was sent. The FatekText functions do the text work, while this class supplies the station, the
 * buffers and the tag's byte order. packCmd has to come first, since it stores in the command the
 * request and the answer length that the other two read back.
 */
#include "ProtocolFATEK.h"

#include "AbstractCmd.h"
#include "CMDContainer.h"
#include "PhysicalDevice.h"
#include "TagNode.h"
#include "TextFrame.h"

#include <algorithm>
#include <cstring>

using UDRuntime::AbstractCmd;
namespace FT = FatekText;

namespace {

enum : int { fatekEmptyReadsAllowed = 5 };

// Lets a reply shorter than the expected length end the read: at least 9 bytes, the length of a
// write answer, have come and the last one is ETX.
bool fatekEndsFrame(const unsigned char *b, int n)
{
    return n >= FT::WriteAnswer && b[n - 1] == 0x03;
}

} // namespace

ProtocolFATEK::ProtocolFATEK(int id)
    : UDRuntime::BlockFrameDevice(id)
{
    std::memset(m_frame, 0, sizeof m_frame);
    std::memset(m_data, 0, sizeof m_data);
    setReadsInTagOrder(true);   // packCmd writes in the tag's byte order
}

bool ProtocolFATEK::tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType, AddrTypeInfo &info) const
{
    const FT::Area *a = tag ? FT::areaOf(tag->area) : nullptr;
    if (!a)
        return false;
    info.hmiStart = a->hmiStart;
    info.protocolStart = 0;
    info.elementCount = a->elements;
    info.unitSize = a->unitSize;
    return true;
}

int ProtocolFATEK::deviceType() const
{
    return 1;
}

int ProtocolFATEK::protocolId() const
{
    return 44;
}

// The cap matches the buffers: 64 elements of 4 bytes fill the 256 bytes of m_data, and m_frame
// has 24 + 8 * 64 = 536 bytes for their hex text.
bool ProtocolFATEK::makeCmd(const UDRuntime::CmdMakeInfo &info, QVector<UDRuntime::CMDContainer *> &out, bool flag)
{
    return makeCmdCapped(info, out, flag, FT::MaxWords);
}

bool ProtocolFATEK::packCmd(AbstractCmd *cmd, const void *writeData, int writeLen, bool)
{
    UDRuntime::CMDContainer *c = cmd ? cmd->cmdContainer() : nullptr;
    if (!c || c->tagsCount() == 0 || !c->tagAt(0))
        return false;
    FT::Frame f;
    f.area = FT::areaOf(int(cmd->area));
    f.station = int(m_stationNum & 0xFF);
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
        const int bytes = std::min<int>(writeLen, int(sizeof m_data));
        std::memcpy(m_data, data, size_t(bytes));
        // Swapped on the copy, as writeData is const. Areas with unitSize 0 keep their bytes,
        // since a point is taken from bit 0 of the first one.
        if (f.area->unitSize > 0)
            swapHLData(c->tagAt(0), m_data, bytes);
        size = FT::buildWrite(f, m_data, bytes, m_frame, &answer);
    } else {
        size = FT::buildRead(f, m_frame, &answer);
    }
    if (size <= 0)
        return false;
    cmd->setSendData(m_frame, size);
    cmd->setAckLen(answer);
    return true;
}

int ProtocolFATEK::recvAnswer(AbstractCmd *cmd, unsigned char *buffer, int bufferSize)
{
    UDRuntime::PhysicalDevice *line = physicalDevice();
    if (!line || !cmd || !buffer || bufferSize <= 0)
        return -1;
    // Without a stored answer length the whole buffer is the target.
    const int want = std::min(cmd->ackLen() > 0 ? cmd->ackLen() : bufferSize, bufferSize);
    return TextFrame::readAnswer(line, buffer, want, fatekEmptyReadsAllowed, fatekEndsFrame);
}

bool ProtocolFATEK::checkAnswer(AbstractCmd *cmd, unsigned char *answer, int len, int *code)
{
    if (!cmd || !answer || !code || cmd->sendDataSize() < 6)
        return false;
    if (cmd->operationType() == CmdOP_Write) {
        *code = FT::checkWrite(cmd->sendData(), answer, len);
        return *code == 0;
    }
    // checkRead marks errors by sign: -4 becomes code 4 with false, while a good read gives its
    // byte count with true.
    const int result = FT::checkRead(int(cmd->area), cmd->sendData(), answer, len, cmd->ackLen());
    *code = result < 0 ? -result : result;
    return result >= 0;
}
