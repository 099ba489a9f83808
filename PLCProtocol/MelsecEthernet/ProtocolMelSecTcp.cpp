#include "ProtocolMelSecTcp.h"

#include "AbstractCmd.h"
#include "CMDContainer.h"
#include "McAreas.h"
#include "McFrameCodec.h"
#include "McLink.h"
#include "PhysicalDevice.h"
#include "TagNode.h"

#include <algorithm>
#include <cstring>

using UDRuntime::AbstractCmd;
using UDRuntime::CMDContainer;

namespace {

enum : int { ParseFailed = -21 };

} // namespace

ProtocolMelSecTcp::ProtocolMelSecTcp(int id)
    : UDRuntime::BlockFrameDevice(id)
{
    std::memset(m_points, 0, sizeof m_points);
    std::memset(m_data, 0, sizeof m_data);
}

ProtocolMelSecTcp::~ProtocolMelSecTcp() = default;

McFrameCodec *ProtocolMelSecTcp::makeCodec(const McParams &params)
{
    if (!m_codec)
        m_codec = std::make_unique<McFrameCodec>(params);
    return m_codec.get();
}

McFrameCodec *ProtocolMelSecTcp::codec()
{
    McParams params;
    params.coding = McParams::Binary;
    params.frameType = McParams::Frame3E;
    params.series = 1;
    return makeCodec(params);
}

bool ProtocolMelSecTcp::ascii()
{
    return codec()->params().coding == McParams::Ascii;
}

bool ProtocolMelSecTcp::tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType, AddrTypeInfo &info) const
{
    return tag && McAreas::wholeArea(McAreas::melsec(tag->area), info);
}

void ProtocolMelSecTcp::changeStationNum(AbstractCmd *, unsigned char)
{
}

int ProtocolMelSecTcp::deviceType() const
{
    return 2;
}

int ProtocolMelSecTcp::protocolId() const
{
    return 36;
}

bool ProtocolMelSecTcp::makeCmd(const UDRuntime::CmdMakeInfo &info, QVector<CMDContainer *> &out, bool flag)
{
    // A frame is at most readCount words: held to what one answer carries.
    const int cap = ascii() ? MaxAsciiWords : MaxBinaryWords;
    return makeCmdCapped(info, out, flag, cap);
}

bool ProtocolMelSecTcp::packCmd(AbstractCmd *cmd, const void *writeData, int writeLen, bool)
{
    CMDContainer *c = cmd ? cmd->cmdContainer() : nullptr;
    if (!c || c->tagsCount() == 0 || !c->tagAt(0))
        return false;
    AddrTypeInfo info;
    if (!tagPhysicalInfo(c->tagAt(0), cmd->operationType(), info))
        return false;
    const McAreas::MelsecArea *area = McAreas::melsec(int(cmd->area));
    if (!area)
        return false;
    const qint64 left = qint64(info.elementCount) + info.hmiStart - qint64(cmd->start);
    const int e = int(std::min<qint64>(cmd->count, left));
    if (e <= 0)
        return false;
    int w = e;
    switch (cmd->unitSize) {
    case 0: w = (e + 15) / 16; break;
    case 1: w = (e + 1) / 2; break;
    case 4: w = 2 * e; break;
    default: break;
    }
    McFrameCodec *mc = codec();
    const bool text = ascii();
    int built = 0;
    int answer = 0;
    if (cmd->operationType() == CmdOP_Write) {
        const auto *data = static_cast<const unsigned char *>(writeData);
        if (!data || writeLen <= 0)
            return false;
        if (info.unitSize != 0) {
            const int bytes = std::min<int>(2 * w, sizeof m_data);
            const int given = std::min(bytes, writeLen);
            std::memset(m_data, 0, size_t(bytes));
            std::memcpy(m_data, data, size_t(given));
            swapHLData(c->tagAt(0), m_data, bytes);
            built = mc->buildWordWrite(area->name, cmd->start, bytes, m_data);
        } else {
            // The engine hands bits packed; the codec takes one byte per point.
            if (e > MaxPoints)
                return false;
            for (int i = 0; i < e; ++i)
                m_points[i] = i / 8 < writeLen ? (data[i / 8] >> (i % 8)) & 1 : 0;
            built = mc->buildBitWrite(area->name, cmd->start, e, m_points);
        }
        answer = text ? 22 : 11;
    } else {
        built = mc->buildRead(area->name, cmd->start, w);
        answer = text ? 22 + 4 * w : 11 + 2 * w;
    }
    if (built < 1 || built > McFrameCodec::FrameSize - 1 || answer > AnswerBufferSize)
        return false;
    cmd->setSendData(mc->frame(), built);
    cmd->setAckLen(answer);
    return cmd->ackLen() > 0;
}

int ProtocolMelSecTcp::recvAnswer(AbstractCmd *, unsigned char *buffer, int bufferSize)
{
    UDRuntime::PhysicalDevice *link = physicalDevice();
    if (!link)
        return -1;
    const int n = McLink::receive(link, buffer, bufferSize, ascii());
    if (n < 1) {
        // A late answer would be taken for the next request's: start afresh.
        link->close();
        return -1;
    }
    return n;
}

bool ProtocolMelSecTcp::checkAnswer(AbstractCmd *cmd, unsigned char *answer, int len, int *code)
{
    if (!cmd || !answer || !code)
        return false;
    McFrameCodec *mc = codec();
    McAnswer parsed;
    if (!mc->parseAnswer(answer, len, parsed)) {
        *code = ParseFailed;
        return false;
    }
    const McParams &p = mc->params();
    if (parsed.network != p.networkNo || parsed.pc != p.pcNo || parsed.moduleIo != p.moduleIo
        || parsed.station != p.stationNo) {
        *code = ParseFailed;
        return false;
    }
    if (parsed.endCode != 0) {
        *code = -parsed.endCode;
        return false;
    }
    if (cmd->operationType() == CmdOP_Write) {
        *code = 0;
        return true;
    }
    // Exactly the words asked for.
    const int asked = ascii() ? (cmd->ackLen() - 22) / 2 : cmd->ackLen() - 11;
    if (parsed.dataSize != asked) {
        *code = ParseFailed;
        return false;
    }
    *code = parsed.dataSize;
    return true;
}
