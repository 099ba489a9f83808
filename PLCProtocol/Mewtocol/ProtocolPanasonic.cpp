/*
 * Turns planned blocks of tags into Mewtocol commands and reads and checks the answers. For each
 * command packCmd has to come first: it stores the frame and the expected answer length, which
 * recvAnswer uses to stop reading and checkAnswer to verify a read. m_data and m_frame are work
 * buffers that packCmd fills anew for each command it builds.
 */
#include "ProtocolPanasonic.h"

#include "AbstractCmd.h"
#include "CMDContainer.h"
#include "CmdMakeInfo.h"
#include "PhysicalDevice.h"
#include "TagNode.h"
#include "TextFrame.h"

#include <algorithm>
#include <cstring>

using UDRuntime::AbstractCmd;
namespace MT = MewtocolText;

namespace {

enum : int { mewEmptyReadsAllowed = 5 };

// A carriage return counts as the end only once MT::WriteAnswer bytes are in, so one seen earlier
// does not stop the read.
bool mewEndsFrame(const unsigned char *b, int n)
{
    return n >= MT::WriteAnswer && b[n - 1] == '\r';
}

} // namespace

ProtocolPanasonic::ProtocolPanasonic(int id)
    : UDRuntime::BlockFrameDevice(id)
{
    std::memset(m_frame, 0, sizeof m_frame);
    std::memset(m_data, 0, sizeof m_data);
    setReadsInTagOrder(true);   // packCmd writes in the tag's byte order
}

bool ProtocolPanasonic::tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType, AddrTypeInfo &info) const
{
    const MT::Area *a = tag ? MT::areaOf(tag->area) : nullptr;
    if (!a)
        return false;
    // Both origins are zero, so packCmd can pass cmd->start on as the device address without an
    // offset.
    info.hmiStart = 0;
    info.protocolStart = 0;
    info.elementCount = a->elements;
    info.unitSize = a->unitSize;
    return true;
}

int ProtocolPanasonic::deviceType() const
{
    return 1;
}

int ProtocolPanasonic::protocolId() const
{
    return 15;
}

bool ProtocolPanasonic::makeCmd(const UDRuntime::CmdMakeInfo &info, QVector<UDRuntime::CMDContainer *> &out,
                                bool flag)
{
    // A bit of a contact area is set or reset by itself: one write, no read first.
    const UDRuntime::TagNode *first = info.tags && info.tagCount > 0 ? info.tags[0] : nullptr;
    if (info.operationType == CmdOP_WriteBit && first && MT::isContactArea(first->area)) {
        // The caller's request is const, so the operation is changed in a copy. The first tag's
        // area decides for the whole request.
        UDRuntime::CmdMakeInfo bitWrite = info;
        bitWrite.operationType = CmdOP_Write;
        return makeCmdCapped(bitWrite, out, flag, MT::MaxWords);
    }
    return makeCmdCapped(info, out, flag, MT::MaxWords);
}

bool ProtocolPanasonic::packCmd(AbstractCmd *cmd, const void *writeData, int writeLen, bool)
{
    UDRuntime::CMDContainer *c = cmd ? cmd->cmdContainer() : nullptr;
    if (!c || c->tagsCount() == 0 || !c->tagAt(0))
        return false;
    MT::Frame f;
    f.area = MT::areaOf(int(cmd->area));
    // Only the low byte of the station number is used: 257 would address station 1.
    f.station = int(m_stationNum & 0xFF);
    f.start = cmd->start;
    f.count = int(cmd->count);
    f.bit = cmd->bit;
    if (!f.area)
        return false;
    const CmdOPType op = cmd->operationType();
    // A bit of a contact area is written by itself, without reading its word.
    const bool write = op == CmdOP_Write || (op == CmdOP_WriteBit && MT::isContactArea(f.area->code));
    int answer = 0;
    int size = 0;
    if (write) {
        const auto *data = static_cast<const unsigned char *>(writeData);
        if (!data || writeLen <= 0)
            return false;
        const int bytes = std::min<int>(writeLen, int(sizeof m_data));
        // The data is copied because the swap below works in place and the caller's data is const.
        std::memcpy(m_data, data, size_t(bytes));
        if (!MT::isContactArea(f.area->code))
            swapHLData(c->tagAt(0), m_data, bytes);
        size = MT::buildWrite(f, m_data, bytes, m_frame, &answer);
    } else {
        size = MT::buildRead(f, m_frame, &answer);
    }
    // A builder that yields no frame leaves the command's send data and answer length as they
    // were.
    if (size <= 0)
        return false;
    cmd->setSendData(m_frame, size);
    cmd->setAckLen(answer);
    return true;
}

int ProtocolPanasonic::recvAnswer(AbstractCmd *cmd, unsigned char *buffer, int bufferSize)
{
    UDRuntime::PhysicalDevice *line = physicalDevice();
    if (!line || !cmd || !buffer || bufferSize <= 0)
        return -1;
    // Without an expected length the whole buffer is the target, and the end test or the empty
    // reads stop the reading.
    const int want = std::min(cmd->ackLen() > 0 ? cmd->ackLen() : bufferSize, bufferSize);
    return TextFrame::readAnswer(line, buffer, want, mewEmptyReadsAllowed, mewEndsFrame);
}

bool ProtocolPanasonic::checkAnswer(AbstractCmd *cmd, unsigned char *answer, int len, int *code)
{
    if (!cmd || !answer || !code || cmd->sendDataSize() < 6)
        return false;
    const MT::Area *a = MT::areaOf(int(cmd->area));
    const CmdOPType op = cmd->operationType();
    // This has to choose as packCmd does, or the answer to a bit write would be parsed as read
    // data.
    const bool write = op == CmdOP_Write || (op == CmdOP_WriteBit && a && MT::isContactArea(a->code));
    // Refusals and damaged frames alike are retried; only exact answers carry data.
    *code = write ? MT::checkWrite(cmd->sendData(), answer, len)
                  : MT::checkRead(cmd->sendData(), answer, len, cmd->ackLen());
    // True only says that a check took place; its outcome is in *code.
    return true;
}
