/*
 * Splits a read plan between a link list and ordinary Bx300 frames. linkAddressInfo decides which
 * tags can be listed and at what address; makeCmd gives planLinks a fallback that plans the rest
 * under the Bx300 caps. Ordinary frames are packed and checked by the static helpers of
 * ProtocolBx300Tcp.
 */
#include "ProtocolBx300ZLinkTcp.h"

#include "Bx300Rule.h"
#include "CMDContainer.h"
#include "CmdMakeInfo.h"
#include "ModbusTcpZLinkPDU.h"
#include "ProtocolBx300Tcp.h"
#include "TagNode.h"

bool ProtocolBx300ZLinkTcp::tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType, AddrTypeInfo &info) const
{
    return tag && Bx300Rule::areaRow(tag->area, info);
}

int ProtocolBx300ZLinkTcp::protocolId() const
{
    return 22;
}

bool ProtocolBx300ZLinkTcp::makeCmd(const UDRuntime::CmdMakeInfo &info, QVector<UDRuntime::CMDContainer *> &out,
                                    bool flag)
{
    ModbusTcpZLinkPDU pdu(this, 0);
    // The callback uses the operation type of the remaining request it is given, so the cap
    // matches what is being planned.
    return planLinks(*this, pdu, info, out, false, [&](const UDRuntime::CmdMakeInfo &rest) {
        return makeCmdCapped(rest, out, flag, Bx300Rule::planCap(rest.operationType));
    });
}

bool ProtocolBx300ZLinkTcp::handleCmd(UDRuntime::CMDContainer &c)
{
    return Bx300Rule::indexInRange(*this, c) && ProtocolZLinkTcpBasic::handleCmd(c);
}

bool ProtocolBx300ZLinkTcp::packCmd(UDRuntime::AbstractCmd *cmd, const void *writeData, int writeLen, bool flag)
{
    return ProtocolBx300Tcp::packBx300(*this, cmd, writeData, writeLen, flag);
}

bool ProtocolBx300ZLinkTcp::checkOrdinaryAnswer(UDRuntime::AbstractCmd *cmd, unsigned char *answer, int len,
                                                int *code)
{
    return ProtocolBx300Tcp::checkBx300(*this, cmd, answer, len, code);
}

bool ProtocolBx300ZLinkTcp::linkAddressInfo(const UDRuntime::TagNode *tag, LinkAddressInfo *info) const
{
    // Without a place for the result the answer is true, before the tag is looked at.
    if (!info)
        return true;
    if (!tag)
        return false;
    const int address = tag->effectiveAddress();
    if (tag->area == 32) {
        // A tag of whole bytes has no bit number and is left to ordinary frames.
        if (tag->bitOffset == -1)
            return false;
        // Area 32 is listed by bit: byte 5, bit 3 becomes 43.
        info->address = tag->bitOffset + 8 * address;
        info->count = tag->byteSize();
        info->unitSize = 0;
        return true;
    }
    if (tag->area == 34) {
        info->address = address;
        // A bit tag takes the one word that holds it and a four-byte tag takes two. A one-byte tag
        // gives 0 and is turned down below.
        info->count = tag->bitOffset >= 0 ? 1 : tag->byteSize() / 2;
        info->unitSize = 2;
        return info->count > 0;
    }
    return false;
}
