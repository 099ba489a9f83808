#include "ProtocolHollsys.h"

#include "AbstractCmd.h"
#include "CMDContainer.h"
#include "TagNode.h"
#include "UnifiedDevices.h"

#include <cstring>

namespace {

constexpr int kFirstArea = 32;
const int kElementCounts[] = { 512, 512, 7816, 512, 512, 7890 };
constexpr int kAreaCount = int(sizeof kElementCounts / sizeof kElementCounts[0]);
// Byte 0 of area 34 is coil 3000; register 0 of area 37 is register 3000.
constexpr int kArea34ByteOffset = 375;
constexpr int kArea37RegisterOffset = 3000;
constexpr int kDeviceLayerError = -22;

const UDRuntime::TagNode *firstTag(const UDRuntime::AbstractCmd *cmd)
{
    const UDRuntime::CMDContainer *c = cmd->cmdContainer();
    return c != nullptr && c->tagsCount() > 0 ? c->tagAt(0) : nullptr;
}

void setRequest(ModbusPdu &pdu, quint8 function, qint64 start, qint64 quantity)
{
    pdu.function = function;
    pdu.kind = ModbusPdu::kindOfFunction(function);
    pdu.start = static_cast<quint16>(start);
    pdu.quantity = static_cast<quint16>(quantity);
}

} // namespace

ProtocolHollsys::ProtocolHollsys(int id)
    : ProtocolModbusRtu(id)
{
}

ProtocolHollsys::~ProtocolHollsys() = default;

bool ProtocolHollsys::tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType, AddrTypeInfo &info) const
{
    if (tag == nullptr || tag->area < kFirstArea || tag->area >= kFirstArea + kAreaCount)
        return false;
    info.hmiStart = 0;
    info.protocolStart = 0;
    info.elementCount = kElementCounts[tag->area - kFirstArea];
    // Byte addresses in every area, reads included: a bit tag is a bit of
    // its byte, the same one a write of that bit reaches.
    info.unitSize = 1;
    return true;
}

bool ProtocolHollsys::requestOf(const UDRuntime::AbstractCmd *cmd, ModbusPdu &pdu) const
{
    const qint64 s = cmd->start;
    const qint64 c = cmd->count;
    const bool write = cmd->operationType() == CmdOP_Write;
    // A bit written inside its byte: the byte is read first, then the bit
    // goes out as one coil. Nothing of that kind can reach a read-only area
    // or a single byte of a register, so it is refused before the read.
    if (cmd->operationType() == CmdOP_WriteBit && cmd->area != 33 && cmd->area != 34)
        return false;
    switch (cmd->area) {
    case 32:
        if (write)
            return false;
        setRequest(pdu, 2, 8 * s, 8 * c);
        break;
    case 33:
    case 34: {
        const qint64 first = 8 * (cmd->area == 34 ? s + kArea34ByteOffset : s);
        if (!write)
            setRequest(pdu, 1, first, 8 * c);
        else if (cmd->bit >= 0)
            setRequest(pdu, 5, first + cmd->bit, 1);
        else
            setRequest(pdu, 15, first, 8 * c);
        break;
    }
    case 35:
    case 36:
    case 37: {
        const qint64 offset = cmd->area == 37 ? kArea37RegisterOffset : 0;
        if (!write) {
            // Whole registers around the bytes; the check takes them at their offset.
            setRequest(pdu, cmd->area == 35 ? 4 : 3, s / 2 + offset, (s + c + 1) / 2 - s / 2);
            break;
        }
        if (cmd->area == 35)
            return false;
        if (s % 2 != 0 || c % 2 != 0) {
            // Half a register cannot be written without the other half.
            UD::UnifiedDevices::ud()->log(UD::LogWarning,
                                          QStringLiteral("LE/LM PLC device %1: write of %2 bytes at %3 in area %4 "
                                                         "does not cover whole registers, not sent")
                                              .arg(deviceId())
                                              .arg(c)
                                              .arg(s)
                                              .arg(cmd->area));
            return false;
        }
        setRequest(pdu, c == 2 ? 6 : 16, s / 2 + offset, c / 2);
        break;
    }
    default:
        return false;
    }
    return pdu.quantity > 0;
}

bool ProtocolHollsys::packCmd(UDRuntime::AbstractCmd *cmd, const void *writeData, int writeLen, bool)
{
    ModbusPdu pdu;
    if (cmd == nullptr || !requestOf(cmd, pdu))
        return false;
    unsigned char data[ModbusPdu::MaxPduLength];
    int dataLen = 0;
    if (writeData != nullptr && writeLen > 0) {
        dataLen = qMin(writeLen, int(sizeof data));
        std::memcpy(data, writeData, static_cast<size_t>(dataLen));
        if (const UDRuntime::TagNode *tag = firstTag(cmd))
            swapHLData(tag, data, dataLen);
    }
    if (pdu.kind == ModbusPdu::KindWriteSingleCoil) {
        // The data hold the whole byte with the bit merged in: the coil
        // takes that bit, not whatever else the byte holds.
        const int bit = cmd->bit;
        data[0] = dataLen > bit / 8 ? (data[bit / 8] >> (bit % 8)) & 1 : 0;
        dataLen = 1;
    }
    unsigned char frame[ModbusPdu::MaxPduLength + 3];
    frame[0] = static_cast<unsigned char>(stationNum() & 0xFF);
    const int pduLength = pdu.encode(frame + 1, dataLen > 0 ? data : nullptr, dataLen);
    if (pduLength < 0)
        return false;
    appendCrc(frame, pduLength + 1);
    cmd->setSendData(frame, pduLength + 3);
    cmd->setAckLen(pdu.answerLength + 3);
    return pdu.answerLength > 0;
}

bool ProtocolHollsys::checkAnswer(UDRuntime::AbstractCmd *cmd, unsigned char *answer, int len, int *code)
{
    const int frameLength = answerFrameLength(cmd, answer, len, 6);
    if (frameLength < 0) {
        *code = kDeviceLayerError;
        return false;
    }
    const unsigned char *request = cmd->sendData();
    ModbusPdu pdu;
    setRequest(pdu, request[1], ModbusPdu::readBigEndian16(request + 2), ModbusPdu::readBigEndian16(request + 4));
    if (!pdu.decodeAnswer(request + 1, answer + 1, frameLength - 3, answer, code))
        return false;
    if (pdu.kind != ModbusPdu::KindReadRegisters)
        return true;
    // The registers cover the frame's bytes: hand on exactly those.
    const int offset = int(cmd->start % 2);
    const int bytes = cmd->count;
    if (*code < offset + bytes) {
        *code = kDeviceLayerError;
        return false;
    }
    if (offset > 0)
        std::memmove(answer, answer + offset, static_cast<size_t>(bytes));
    *code = bytes;
    return true;
}
