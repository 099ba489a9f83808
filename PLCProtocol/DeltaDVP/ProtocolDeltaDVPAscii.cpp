/*
 * Extends the Modbus ASCII device with the DVP areas and with counter frames. packCmd builds a
 * counter request in binary and has setTextFrame turn it into text; other commands go to the base
 * class. Answers have no check of their own here, and only the placing of reversed data is
 * overridden, to treat four bytes as one counter.
 */
#include "ProtocolDeltaDVPAscii.h"

#include "AbstractCmd.h"
#include "DeltaDvpAreas.h"

ProtocolDeltaDVPAscii::ProtocolDeltaDVPAscii(int id)
    : ProtocolModbusAscii(id)
{
}

ProtocolDeltaDVPAscii::~ProtocolDeltaDVPAscii() = default;

bool ProtocolDeltaDVPAscii::tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType, AddrTypeInfo &info) const
{
    return DeltaDvpAreas::areaInfo(tag, info);
}

int ProtocolDeltaDVPAscii::protocolId() const
{
    return 53;
}

bool ProtocolDeltaDVPAscii::addTag2Container(const UDRuntime::TagNode *tag, const UDRuntime::CmdMakeInfo &info,
                                             UDRuntime::CMDContainer *container)
{
    // The tag's area is settled before the engine compares it with the block's.
    AddrTypeInfo row;
    // Only the change to the tag's area matters here; the row and the result are dropped.
    DeltaDvpAreas::areaInfo(tag, row);
    return ProtocolModbusAscii::addTag2Container(tag, info, container);
}

bool ProtocolDeltaDVPAscii::modbusAddress(const UDRuntime::AbstractCmd *cmd, quint8 &area, quint16 &start,
                                          int &limit) const
{
    return DeltaDvpAreas::modbusAddress(*this, cmd, area, start, limit);
}

bool ProtocolDeltaDVPAscii::packCmd(UDRuntime::AbstractCmd *cmd, const void *writeData, int writeLen, bool flag)
{
    if (!DeltaDvpAreas::isCounterFrame(cmd))
        return ProtocolModbusAscii::packCmd(cmd, writeData, writeLen, flag);
    unsigned char binary[7 + DeltaDvpAreas::CounterBytes * DeltaDvpAreas::MaxCounters];
    int answerPduLength = 0;
    // Passing true asks for two registers per counter, so the quantity matches the answer at two
    // bytes a register: two counters ask for 4 and receive 8 bytes.
    const int len = DeltaDvpAreas::counterRequest(cmd, writeData, writeLen, static_cast<quint8>(stationNum() & 0xFF),
                                                  true, binary, &answerPduLength);
    if (len < 0)
        return false;
    setTextFrame(cmd, binary, len);
    // Each PDU byte travels as two hex characters: two counters expect 20 characters plus
    // TextOverhead.
    cmd->setAckLen(2 * answerPduLength + TextOverhead);
    return true;
}

void ProtocolDeltaDVPAscii::placeReversedData(const UDRuntime::AbstractCmd &cmd, const unsigned char *wire, int len,
                                              unsigned char *dest) const
{
    // Every element of a counter frame is a whole counter of four bytes.
    if (DeltaDvpAreas::isCounterFrame(&cmd))
        DeltaDvpAreas::placeCounters(wire, len, dest);
    else
        ProtocolModbusAscii::placeReversedData(cmd, wire, len, dest);
}
