/*
 * Carries Bx300Rule requests behind an MBAP header. The static packBx300 and checkBx300 do the
 * work on a device passed in, so that another TCP driver can use them without deriving from this
 * class. Packing builds the frame in the command; checking reads the function from that same frame
 * and, after a good answer, gives it a new transaction number.
 */
#include "ProtocolBx300Tcp.h"

#include "AbstractCmd.h"
#include "Bx300Rule.h"
#include "CMDContainer.h"
#include "CmdMakeInfo.h"
#include "TagNode.h"

#include <cstring>

bool ProtocolBx300Tcp::tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType, AddrTypeInfo &info) const
{
    return tag && Bx300Rule::areaRow(tag->area, info);
}

int ProtocolBx300Tcp::protocolId() const
{
    return 10;
}

bool ProtocolBx300Tcp::makeCmd(const UDRuntime::CmdMakeInfo &info, QVector<UDRuntime::CMDContainer *> &out,
                               bool flag)
{
    return makeCmdCapped(info, out, flag, Bx300Rule::planCap(info.operationType));
}

bool ProtocolBx300Tcp::handleCmd(UDRuntime::CMDContainer &c)
{
    // A container refused by the index check never reaches the TCP handler.
    return Bx300Rule::indexInRange(*this, c) && ProtocolModbusTcp::handleCmd(c);
}

bool ProtocolBx300Tcp::packCmd(UDRuntime::AbstractCmd *cmd, const void *writeData, int writeLen, bool flag)
{
    return packBx300(*this, cmd, writeData, writeLen, flag);
}

bool ProtocolBx300Tcp::checkAnswer(UDRuntime::AbstractCmd *cmd, unsigned char *answer, int len, int *code)
{
    return checkBx300(*this, cmd, answer, len, code);
}

bool ProtocolBx300Tcp::checkBx300(ProtocolModbusTcp &device, UDRuntime::AbstractCmd *cmd, unsigned char *answer,
                                  int len, int *code)
{
    if (!cmd || !answer || !code)
        return false;
    const int frameLength = device.acceptedLength(cmd, answer, len);
    if (frameLength < 0) {
        *code = -22;
        return false;
    }
    const unsigned char *request = cmd->sendData();
    ModbusPdu pdu;
    // The function code is the first byte after the MBAP header.
    pdu.function = request[MbapLength];
    pdu.kind = Bx300Rule::kindOfRequest(pdu.function);
    pdu.start = 0;
    if (!pdu.decodeAnswer(request + MbapLength, answer + MbapLength, frameLength - MbapLength, answer, code))
        return false;
    // This comes last because the checks above still need the header as it was sent. It overwrites
    // the first two bytes, the transaction number, so the stored frame carries a fresh one if sent
    // again. A failed check leaves the old number in place.
    ModbusPdu::writeBigEndian16(cmd->sendData(), device.takeTransaction());
    return true;
}

bool ProtocolBx300Tcp::packBx300(ProtocolModbusTcp &device, UDRuntime::AbstractCmd *cmd, const void *writeData,
                                 int writeLen, bool flag)
{
    UDRuntime::CMDContainer *c = cmd ? cmd->cmdContainer() : nullptr;
    if (!c)
        return false;
    // The move must come before the request is worked out: byte 8192 of area 37 would start at bit
    // 65536 and be refused, but as word 4096 of area 34 it fits.
    if (flag)
        Bx300Rule::moveHighBytes(*cmd);
    ModbusPdu pdu;
    if (!Bx300Rule::request(*cmd, Bx300Rule::newRule(), pdu))
        return false;
    unsigned char data[ModbusPdu::MaxPduLength];
    int dataLen = 0;
    if (writeData && writeLen > 0) {
        // The swap changes bytes in place, so it gets a bounded copy of the caller's data.
        dataLen = qMin(writeLen, int(sizeof data));
        std::memcpy(data, writeData, size_t(dataLen));
        if (c->tagsCount() > 0)
            swapHLData(c->tagAt(0), data, dataLen);
    }
    return device.frameOwnPdu(cmd, pdu, dataLen > 0 ? data : nullptr, dataLen);
}
