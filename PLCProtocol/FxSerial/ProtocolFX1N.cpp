/*
 * Builds FX1N programming-port requests from planned commands and passes the replies to the shared
 * MonitorFrames helpers. packCmd has three outcomes: a train of force frames for bit writes, one
 * hex frame for word writes and one short frame for reads. It also stores the expected answer
 * length, which recvAnswer uses to know when to stop.
 */
#include "ProtocolFX1N.h"

#include "AbstractCmd.h"
#include "CMDContainer.h"
#include "FxAreas.h"
#include "TagNode.h"

#include <algorithm>
#include <cstring>

using namespace MonitorFrames;
using UDRuntime::AbstractCmd;
using UDRuntime::CMDContainer;

// The base is given the length of one force frame, 9 bytes: STX, command, four address digits, ETX
// and two sum digits.
ProtocolFX1N::ProtocolFX1N(int id)
    : PieceWriteDevice(id, ForceFrameSize, MaxFrameBytes / 2)
{
    std::memset(m_frame, 0, sizeof m_frame);
    std::memset(m_data, 0, sizeof m_data);
}

ProtocolFX1N::~ProtocolFX1N() = default;

bool ProtocolFX1N::tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType op, AddrTypeInfo &info) const
{
    int count = 0;
    const AreaRow *rows = FxAreas::fx1n(&count);
    return areaInfo(rows, count, tag, op, info);
}

int ProtocolFX1N::deviceType() const
{
    return 1;
}

int ProtocolFX1N::protocolId() const
{
    return 40;
}

bool ProtocolFX1N::packCmd(AbstractCmd *cmd, const void *writeData, int writeLen, bool)
{
    CMDContainer *c = cmd ? cmd->cmdContainer() : nullptr;
    if (!c || c->tagsCount() == 0 || !c->tagAt(0))
        return false;
    const CmdOPType op = cmd->operationType();
    AddrTypeInfo info;
    // The operation matters here: a bit area starts at a byte address for reads and at a bit
    // number for writes.
    if (!tagPhysicalInfo(c->tagAt(0), op, info))
        return false;
    // A start below hmiStart wraps to a large value and fails the next test: 7999 - 8000 becomes
    // 65535.
    const int offset = int(quint16(cmd->start - quint32(info.hmiStart)));
    if (offset >= info.elementCount)
        return false;
    const int n = std::min<int>(cmd->count, info.elementCount - offset);
    if (n <= 0)
        return false;
    const bool bits = info.unitSize == 0;
    const bool write = op == CmdOP_Write;
    // Bits travel in whole 16-bit words, so 20 bits take (20 + 15) / 16 * 2 = 4 bytes.
    const int bytes = bits ? (n % 16 == 0 ? n / 8 : (n + 15) / 16 * 2) : info.unitSize * n;
    // The count field has two hex digits, so 255 is its limit. Bit writes are exempt because force
    // frames carry no count.
    if ((!write || !bits) && bytes > 255)
        return false;
    // The tag's byte order, on a copy of the data.
    const unsigned char *data = static_cast<const unsigned char *>(writeData);
    int len = std::max(writeLen, 0);
    if (write && data && len > 0) {
        len = std::min<int>(len, sizeof m_data);
        std::memcpy(m_data, data, size_t(len));
        swapHLData(c->tagAt(0), m_data, len);
        data = m_data;
    }
    if (write && bits)
        return packBitRequests(cmd, m_bitFrames, info.protocolStart + offset, n, data, len, "7", "8");
    // Bit offset 32 lies 4 bytes into the image. In area 40 offset 10 gives 4096 + 2 * 10 = 4116,
    // sent as 1014.
    const int address = bits ? info.protocolStart + offset / 16 * 2 : info.protocolStart + info.unitSize * offset;
    unsigned char *p = m_frame;
    *p++ = STX;
    if (write) {
        if (!data && writeLen > 0)
            return false;
        *p++ = '1';
        p = putHex(p, unsigned(address) & 0xFFFF, 4);
        p = putHex(p, unsigned(bytes), 2);
        // Short data is filled up with zeros to the announced byte count.
        const int given = data ? std::min(bytes, len) : 0;
        for (int i = 0; i < bytes; ++i)
            p = putHex(p, i < given ? data[i] : 0, 2);
        *p++ = ETX;
        // The sum leaves out STX but takes in ETX; its two digits land behind the text, hence the
        // step of 2.
        putSum(m_frame, 1, int(p - m_frame) - 1);
        p += 2;
        cmd->setSendData(m_frame, int(p - m_frame));
        cmd->setAckLen(1);
        return true;
    }
    p = putText(p, cmd->area == 32 ? "E06" : "0");
    p = putHex(p, unsigned(address) & 0xFFFF, 4);
    p = putHex(p, unsigned(bytes), 2);
    *p++ = ETX;
    putSum(m_frame, 1, int(p - m_frame) - 1);
    p += 2;
    cmd->setSendData(m_frame, int(p - m_frame));
    // Two characters per byte plus STX, ETX and two sum digits: 20 bytes make a 44-character
    // answer.
    cmd->setAckLen(2 * (bytes + 2));
    return true;
}

int ProtocolFX1N::recvAnswer(AbstractCmd *cmd, unsigned char *buffer, int bufferSize)
{
    return receive(physicalDevice(), buffer, bufferSize, cmd ? cmd->ackLen() : bufferSize);
}

bool ProtocolFX1N::checkAnswer(AbstractCmd *cmd, unsigned char *answer, int len, int *code)
{
    // The qualifier is needed, as the bare name would find this member function first.
    return MonitorFrames::checkAnswer(cmd, answer, len, code);
}
