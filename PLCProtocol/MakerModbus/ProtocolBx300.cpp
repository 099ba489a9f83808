/*
 * Sends Bx300Rule requests as Modbus RTU frames. makeCmd caps the plan, handleCmd holds back
 * containers whose index leaves the area, and packCmd wraps the PDU in station number and CRC.
 * checkAnswer reads the function back from the sent frame, so the command must still hold it when
 * the answer arrives.
 */
#include "ProtocolBx300.h"

#include "AbstractCmd.h"
#include "Bx300Rule.h"
#include "CMDContainer.h"
#include "CmdMakeInfo.h"
#include "TagNode.h"

#include <cstring>

bool ProtocolBx300::tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType, AddrTypeInfo &info) const
{
    return tag && Bx300Rule::areaRow(tag->area, info);
}

int ProtocolBx300::protocolId() const
{
    return 6;
}

bool ProtocolBx300::makeCmd(const UDRuntime::CmdMakeInfo &info, QVector<UDRuntime::CMDContainer *> &out, bool flag)
{
    return makeCmdCapped(info, out, flag, Bx300Rule::planCap(info.operationType));
}

bool ProtocolBx300::handleCmd(UDRuntime::CMDContainer &c)
{
    // The order matters: a container refused by the index check never reaches the RTU handler.
    return Bx300Rule::indexInRange(*this, c) && ProtocolModbusRtu::handleCmd(c);
}

bool ProtocolBx300::packCmd(UDRuntime::AbstractCmd *cmd, const void *writeData, int writeLen, bool)
{
    UDRuntime::CMDContainer *c = cmd ? cmd->cmdContainer() : nullptr;
    ModbusPdu pdu;
    if (!c || !Bx300Rule::request(*cmd, Bx300Rule::newRule(), pdu))
        return false;
    unsigned char data[ModbusPdu::MaxPduLength];
    int dataLen = 0;
    if (writeData && writeLen > 0) {
        // The swap works in place, so it is done on a copy, cut to the size of the local buffer.
        dataLen = qMin(writeLen, int(sizeof data));
        std::memcpy(data, writeData, size_t(dataLen));
        if (c->tagsCount() > 0)
            swapHLData(c->tagAt(0), data, dataLen);
    }
    unsigned char frame[ModbusPdu::MaxPduLength + 3];
    frame[0] = quint8(stationNum() & 0xFF);
    const int pduLength = pdu.encode(frame + 1, dataLen > 0 ? data : nullptr, dataLen);
    if (pduLength <= 0)
        return false;
    appendCrc(frame, pduLength + 1);
    // The three extra bytes are the station in front and the two CRC bytes behind; the answer has
    // the same three.
    cmd->setSendData(frame, pduLength + 3);
    cmd->setAckLen(pdu.answerLength + 3);
    return pdu.answerLength > 0;
}

bool ProtocolBx300::checkAnswer(UDRuntime::AbstractCmd *cmd, unsigned char *answer, int len, int *code)
{
    // Five bytes make an RTU exception answer: station, function, exception code and CRC.
    const int frameLength = answerFrameLength(cmd, answer, len, 5);
    if (frameLength < 0) {
        *code = -22;
        return false;
    }
    const unsigned char *request = cmd->sendData();
    ModbusPdu pdu;
    pdu.function = request[1];
    pdu.kind = Bx300Rule::kindOfRequest(request[1]);
    // A single bit is handed over at bit 0.
    pdu.start = 0;
    return pdu.decodeAnswer(request + 1, answer + 1, frameLength - 3, answer, code);
}
