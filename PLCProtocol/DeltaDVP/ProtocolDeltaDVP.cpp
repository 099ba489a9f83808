/*
 * Extends the Modbus RTU device with the DVP areas and with counter frames. packCmd and
 * checkAnswer test for a counter frame first and hand everything else to the base class. A counter
 * read is checked here against the request kept in the command, because its answer holds four
 * bytes per unit of quantity; the answer to a counter write still goes through the base check.
 */
#include "ProtocolDeltaDVP.h"

#include "AbstractCmd.h"
#include "DeltaDvpAreas.h"

namespace {

constexpr int kDeviceLayerError = -22;

} // namespace

ProtocolDeltaDVP::ProtocolDeltaDVP(int id)
    : ProtocolModbusRtu(id)
{
}

ProtocolDeltaDVP::~ProtocolDeltaDVP() = default;

bool ProtocolDeltaDVP::tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType, AddrTypeInfo &info) const
{
    return DeltaDvpAreas::areaInfo(tag, info);
}

int ProtocolDeltaDVP::protocolId() const
{
    return 14;
}

bool ProtocolDeltaDVP::addTag2Container(const UDRuntime::TagNode *tag, const UDRuntime::CmdMakeInfo &info,
                                        UDRuntime::CMDContainer *container)
{
    // The tag's area is settled before the engine compares it with the block's.
    AddrTypeInfo row;
    // Called for its effect on the tag's area alone; the row and the result are dropped.
    DeltaDvpAreas::areaInfo(tag, row);
    return ProtocolModbusRtu::addTag2Container(tag, info, container);
}

bool ProtocolDeltaDVP::modbusAddress(const UDRuntime::AbstractCmd *cmd, quint8 &area, quint16 &start,
                                     int &limit) const
{
    return DeltaDvpAreas::modbusAddress(*this, cmd, area, start, limit);
}

bool ProtocolDeltaDVP::packCmd(UDRuntime::AbstractCmd *cmd, const void *writeData, int writeLen, bool flag)
{
    if (!DeltaDvpAreas::isCounterFrame(cmd))
        return ProtocolModbusRtu::packCmd(cmd, writeData, writeLen, flag);
    // Room for the seven bytes ahead of the data, 252 data bytes and the two CRC bytes.
    unsigned char frame[7 + DeltaDvpAreas::CounterBytes * DeltaDvpAreas::MaxCounters + 2];
    int answerPduLength = 0;
    const int len = DeltaDvpAreas::counterRequest(cmd, writeData, writeLen, static_cast<quint8>(stationNum() & 0xFF),
                                                  false, frame, &answerPduLength);
    if (len < 0)
        return false;
    appendCrc(frame, len);
    cmd->setSendData(frame, len + 2);
    // Station and CRC add three bytes to the PDU: two counters give 10 + 3 = 13.
    cmd->setAckLen(answerPduLength + 3);
    return true;
}

bool ProtocolDeltaDVP::checkAnswer(UDRuntime::AbstractCmd *cmd, unsigned char *answer, int len, int *code)
{
    if (DeltaDvpAreas::isCounterFrame(cmd) && cmd->isReadCmd())
        return checkCounterAnswer(cmd, answer, len, code);
    return ProtocolModbusRtu::checkAnswer(cmd, answer, len, code);
}

bool ProtocolDeltaDVP::checkCounterAnswer(const UDRuntime::AbstractCmd *cmd, unsigned char *answer, int len,
                                          int *code) const
{
    const unsigned char *request = cmd->sendData();
    // A packed counter read is 8 bytes long with its CRC, so this also makes sure the quantity at
    // request + 4 is there to read.
    if (answer == nullptr || len < 5 || cmd->sendDataSize() < 8 || answer[0] != request[0]) {
        *code = kDeviceLayerError;
        return false;
    }
    // An exception answer is five bytes: station, function with the top bit set, exception code
    // and CRC. Function 3 comes back as 0x83, and exception 2 is reported as -2.
    if (answer[1] == (request[1] | 0x80)) {
        if (!crcMatches(answer, 5)) {
            *code = kDeviceLayerError;
            return false;
        }
        *code = -static_cast<int>(answer[2]);
        return false;
    }
    // The standard check would expect two bytes per unit of quantity; a
    // counter answer carries four, and its frame says how many counters.
    const int bytes = DeltaDvpAreas::CounterBytes * ModbusPdu::readBigEndian16(request + 4);
    if (answer[1] != request[1] || len < bytes + 5 || !crcMatches(answer, bytes + 5)) {
        *code = kDeviceLayerError;
        return false;
    }
    if (answer[2] != bytes)
        return false;
    // From here the frame header is overwritten: the counters start at answer[0], so every header
    // test has to come earlier.
    DeltaDvpAreas::placeCounters(answer + 3, bytes, answer);
    *code = bytes;
    return true;
}
