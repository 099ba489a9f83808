#include "ProtocolJW984.h"

#include "AbstractCmd.h"
#include "PhysicalDevice.h"
#include "TagNode.h"

namespace {

constexpr int kFirstArea = 32;
constexpr int kAreaCount = 4;
constexpr int kElements = 10000;
// A silent read is tolerated this many times; the next one ends the answer.
constexpr int kSilentReads = 2;
constexpr int kExceptionLength = 5;

bool isException(const unsigned char *request, const unsigned char *answer, int len)
{
    return len >= kExceptionLength && answer[0] == request[0] && answer[1] == (request[1] | 0x80)
        && ProtocolModbusRtu::crcMatches(answer, kExceptionLength);
}

} // namespace

ProtocolJW984::ProtocolJW984(int id)
    : ProtocolModbusRtu(id)
{
}

ProtocolJW984::~ProtocolJW984() = default;

bool ProtocolJW984::tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType, AddrTypeInfo &info) const
{
    if (tag == nullptr || tag->area < kFirstArea || tag->area >= kFirstArea + kAreaCount)
        return false;
    info.hmiStart = 0;
    info.protocolStart = 0;
    info.elementCount = kElements;
    info.unitSize = tag->area < 34 ? 0 : 2;
    return true;
}

int ProtocolJW984::protocolId() const
{
    return 54;
}

bool ProtocolJW984::modbusAddress(const UDRuntime::AbstractCmd *cmd, quint8 &area, quint16 &start,
                                  int &limit) const
{
    if (!ModbusPdu::standardModbusAddress(*this, cmd, area, start, limit))
        return false;
    switch (cmd->area) {
    case 32:
        area = ModbusPdu::AreaSingleCoil;
        break;
    case 33:
        area = ModbusPdu::AreaSingleInput;
        break;
    case 34:
        area = ModbusPdu::AreaSingleWriteRegisters;
        break;
    default:
        area = ModbusPdu::AreaInputRegisters;
        break;
    }
    return true;
}

bool ProtocolJW984::packCmd(UDRuntime::AbstractCmd *cmd, const void *writeData, int writeLen, bool)
{
    // A block beyond the area's end is cut to it whatever the caller allows.
    return ProtocolModbusRtu::packCmd(cmd, writeData, writeLen, true);
}

int ProtocolJW984::recvAnswer(UDRuntime::AbstractCmd *cmd, unsigned char *buffer, int bufferSize)
{
    UDRuntime::PhysicalDevice *line = physicalDevice();
    if (cmd == nullptr || line == nullptr || buffer == nullptr || bufferSize <= 0 || cmd->sendDataSize() < 2)
        return 0;
    const int expected = qMin(cmd->ackLen(), bufferSize);
    int received = 0;
    int silent = 0;
    while (received < expected) {
        const int n = line->read(buffer + received, bufferSize - received);
        if (n < 0)
            return n;
        if (n == 0) {
            if (++silent > kSilentReads)
                return 0;
            continue;
        }
        received += n;
        // An exception answer is shorter than the one expected: waiting for
        // the rest would only turn it into silence.
        if (isException(cmd->sendData(), buffer, received))
            return kExceptionLength;
    }
    return received;
}

bool ProtocolJW984::checkAnswer(UDRuntime::AbstractCmd *cmd, unsigned char *answer, int len, int *code)
{
    // Without a frame search the bytes received may run past the answer:
    // its own length is checked (station, CRC, byte count), not what trails it.
    if (cmd != nullptr && answer != nullptr && len > cmd->ackLen() && cmd->ackLen() >= kExceptionLength
        && !isException(cmd->sendData(), answer, len))
        len = cmd->ackLen();
    return ProtocolModbusRtu::checkAnswer(cmd, answer, len, code);
}
