/*
 * Turns planned commands into monitor protocol frames and takes in their answers. packCmd finds
 * the area's row through tagPhysicalInfo, converts the panel address to a protocol address and
 * stores the request with the answer length that recvAnswer and checkAnswer later rely on. Reads
 * and word writes share m_frame, so each new frame overwrites the last; bit writes use
 * m_bitFrames.
 */
#include "ProtocolMonitorBase.h"

#include "AbstractCmd.h"
#include "CMDContainer.h"
#include "PhysicalDevice.h"
#include "RuntimeUnifiedDevices.h"
#include "TagNode.h"

#include <QThread>

#include <algorithm>
#include <cstring>

using namespace MonitorFrames;
using UDRuntime::AbstractCmd;
using UDRuntime::CMDContainer;

// Half of 254 is 127, the number of two-byte words that still fit the count field.
ProtocolMonitorBase::ProtocolMonitorBase(int id)
    : PieceWriteDevice(id, BitFrameSize, MaxFrameBytes / 2)
{
    std::memset(m_frame, 0, sizeof m_frame);
}

ProtocolMonitorBase::~ProtocolMonitorBase() = default;

int ProtocolMonitorBase::deviceType() const
{
    return 1;
}

bool ProtocolMonitorBase::packCmd(AbstractCmd *cmd, const void *writeData, int writeLen, bool)
{
    CMDContainer *c = cmd ? cmd->cmdContainer() : nullptr;
    if (!c || c->tagsCount() == 0 || !c->tagAt(0))
        return false;
    const CmdOPType op = cmd->operationType();
    AddrTypeInfo info;
    if (!tagPhysicalInfo(c->tagAt(0), op, info))
        return false;
    const int area = int(cmd->area);
    // A start below hmiStart wraps round: 0 with a first address of 1 becomes 65535, which the
    // range test for reads and word writes turns down in any smaller area.
    const int offset = singleRegister(area) ? 0 : int(quint16(cmd->start - quint32(info.hmiStart)));
    const auto *data = static_cast<const unsigned char *>(writeData);
    const bool bits = info.unitSize == 0;
    if (op == CmdOP_Write && bits) {
        // Forces address any bit number the PLC has, whatever the area's size in the table.
        if (area == 33 && !inputsWritable())
            return false;
        return packBitRequests(cmd, m_bitFrames, info.protocolStart + offset, std::max<int>(cmd->count, 1), data,
                               writeLen, "E7", "E8");
    }
    if (offset >= info.elementCount)
        return false;
    const int n = std::min<int>(cmd->count, info.elementCount - offset);
    if (n <= 0)
        return false;
    // Bits travel as whole 16-bit words: 20 points need 4 bytes, 16 need 2.
    const int bytes = bits ? (n % 16 == 0 ? n / 8 : (n + 15) / 16 * 2) : info.unitSize * n;
    // Planning keeps frames within the count field; a larger one is never cut short.
    if (bytes > 255)
        return false;
    // For bits this is the word holding the first one: offset 35 gives protocolStart + 4.
    const int address = bits ? info.protocolStart + offset / 16 * 2 : info.protocolStart + info.unitSize * offset;
    const bool variant = area == variantArea();
    unsigned char *p = m_frame;
    *p++ = STX;
    if (op == CmdOP_Write) {
        if (!data && writeLen > 0)
            return false;
        p = putText(p, variant ? "E16" : "E10");
        p = putHex(p, unsigned(address) & 0xFFFF, 4);
        p = putHex(p, unsigned(bytes), 2);
        // Bytes the caller did not supply are sent as zero: with 6 needed and 4 given, the last
        // two are each "00".
        const int given = data ? std::min(bytes, writeLen) : 0;
        for (int i = 0; i < bytes; ++i)
            p = putHex(p, i < given ? data[i] : 0, 2);
        *p++ = ETX;
        putSum(m_frame, 1, int(p - m_frame) - 1);
        p += 2;
        cmd->setSendData(m_frame, int(p - m_frame));
        cmd->setAckLen(1);
        return true;
    }
    p = putText(p, variant ? "E06" : "E00");
    p = putHex(p, unsigned(address) & 0xFFFF, 4);
    p = putHex(p, unsigned(bytes), 2);
    *p++ = ETX;
    putSum(m_frame, 1, 10);
    cmd->setSendData(m_frame, ReadFrameSize);
    // Each byte comes back as two digits, plus STX, ETX and two sum digits: 4 bytes make 12.
    cmd->setAckLen((bytes + 2) * 2);
    return true;
}

int ProtocolMonitorBase::recvAnswer(AbstractCmd *cmd, unsigned char *buffer, int bufferSize)
{
    UDRuntime::PhysicalDevice *line = physicalDevice();
    if (!line || !buffer || bufferSize <= 0)
        return -1;
    if (!enquireOnSilence())
        return receive(line, buffer, bufferSize, cmd ? cmd->ackLen() : bufferSize);
    const int want = std::min(std::max(cmd ? cmd->ackLen() : bufferSize, 1), bufferSize);
    int n = line->read(buffer, want);
    if (n < 0)
        return n;
    if (n == 0) {
        // Silence: an ENQ brings the port back in step before the next attempt.
        const unsigned char enq = ENQ;
        line->write(&enq, 1);
        if (UDRuntime::UnifiedDevices *manager = UDRuntime::UnifiedDevices::current())
            manager->sleep(10);
        else
            QThread::msleep(10);
        // One byte of any reply to the ENQ is dropped, so that it is not taken for the start of
        // the next answer.
        unsigned char drop = 0;
        line->read(&drop, 1);
        return 0;
    }
    // A leading zero is neither STX, ACK nor NAK, so such a short read is given up as a link
    // failure.
    if (n <= 3 && buffer[0] == 0)
        return -1;
    return readOn(line, buffer, n, want);
}

bool ProtocolMonitorBase::checkAnswer(AbstractCmd *cmd, unsigned char *answer, int len, int *code)
{
    return MonitorFrames::checkAnswer(cmd, answer, len, code);
}
