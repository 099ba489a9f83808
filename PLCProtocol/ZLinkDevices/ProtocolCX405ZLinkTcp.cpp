/*
 * Packs and checks requests for areas 32 to 36, with the controller's own function codes in areas
 * 35 and 36. packCmd turns a planned block into a PDU: the CX row tells byte areas from word
 * areas, kCxCodes supplies code and kind, and frameOwnPdu takes the result. checkOrdinaryAnswer
 * later rebuilds the PDU from the bytes that were sent, mapping the code back through
 * standardFunction to learn how to decode the answer. linkAddressInfo offers only areas 32 and 33
 * to the link lists.
 */
#include "ProtocolCX405ZLinkTcp.h"

#include "AbstractCmd.h"
#include "CMDContainer.h"
#include "ModbusPdu.h"
#include "TagNode.h"
#include "ZLinkAreas.h"

#include <cstring>

namespace {

struct CxCode
{
    quint8 function;
    int kind;
};

// Per area 32..36: read, write one, write several.
const CxCode kCxCodes[5][3] = {
    { { 1, ModbusPdu::KindReadBits }, { 5, ModbusPdu::KindWriteSingleCoil }, { 15, ModbusPdu::KindWriteMultipleCoils } },
    { { 3, ModbusPdu::KindReadRegisters }, { 6, ModbusPdu::KindWriteSingleRegister },
      { 16, ModbusPdu::KindWriteMultipleRegisters } },
    { { 2, ModbusPdu::KindReadBits }, { 0, ModbusPdu::KindNone }, { 0, ModbusPdu::KindNone } },
    { { 0x53, ModbusPdu::KindReadRegisters }, { 0x56, ModbusPdu::KindWriteSingleRegister },
      { 0x50, ModbusPdu::KindWriteMultipleRegisters } },
    { { 0x51, ModbusPdu::KindReadBits }, { 0x55, ModbusPdu::KindWriteSingleCoil },
      { 0x5F, ModbusPdu::KindWriteMultipleCoils } },
};

// A bit write to a word area, 33 or 35, counts as a read here: the codes of those areas move whole
// words and cannot address a single bit.
bool cxReadOp(CmdOPType op, int area)
{
    if (op == CmdOP_Read || op == CmdOP_OnceRead || op == CmdOP_OnceUpdateRead)
        return true;
    return op == CmdOP_WriteBit && (area == 33 || area == 35);
}

} // namespace

ProtocolCX405ZLinkTcp::ProtocolCX405ZLinkTcp(int id) : ProtocolZLinkTcpBasic(id)
{
}

bool ProtocolCX405ZLinkTcp::tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType, AddrTypeInfo &info) const
{
    return ZLinkAreas::tagRow(ZLinkAreas::CX, tag, info);
}

int ProtocolCX405ZLinkTcp::protocolId() const
{
    return 24;
}

bool ProtocolCX405ZLinkTcp::linkAddressInfo(const UDRuntime::TagNode *tag, LinkAddressInfo *info) const
{
    // Without info this is a plain yes or no: only a tag in area 34 is refused, and no tag at all
    // passes.
    if (!info)
        return !tag || tag->area != 34;
    AddrTypeInfo row;
    if (!tag || tag->area < 32 || tag->area > 33 || !tagPhysicalInfo(tag, CmdOP_Read, row))
        return false;
    const int address = tag->effectiveAddress();
    const int size = tag->byteSize();
    // Byte areas are listed by bit: address 10 with bit 3 becomes 10 * 8 + 3 = 83, and a tag
    // without a bit starts at 80.
    if (row.unitSize == 1) {
        info->address = address * 8 + (tag->bitOffset >= 0 ? tag->bitOffset : 0);
        info->count = size;
        info->unitSize = 0;
    } else {
        info->address = address;
        // A bit inside a word still takes the whole word; a 4-byte tag takes 4 / 2 = 2 words.
        info->count = tag->bitOffset != -1 ? 1 : size / 2;
        info->unitSize = 2;
    }
    return true;
}

quint8 ProtocolCX405ZLinkTcp::standardFunction(quint8 code)
{
    // Tested before the nibble rule, which would turn 0x50 into 0. That rule suits the others:
    // 0x5F gives 15 and 0x21 gives 1.
    if (code == 0x50)
        return 16;
    if ((code & 0xF0) == 0x20 || (code & 0xF0) == 0x50)
        return quint8(code & 0x0F);
    if ((code & 0xF0) == 0x60)
        return 16;
    return code;
}

bool ProtocolCX405ZLinkTcp::packCmd(UDRuntime::AbstractCmd *cmd, const void *writeData, int writeLen, bool)
{
    UDRuntime::CMDContainer *c = cmd ? cmd->cmdContainer() : nullptr;
    const int area = cmd ? int(cmd->area) : 0;
    if (!c || c->tagsCount() == 0 || area < 32 || area > 36)
        return false;
    AddrTypeInfo row;
    if (!ZLinkAreas::row(ZLinkAreas::CX, area, row))
        return false;
    const CmdOPType op = cmd->operationType();
    if (area == 34 && !cxReadOp(op, area))
        return false;
    const bool byteArea = row.unitSize == 1;
    const CxCode *codes = kCxCodes[area - 32];
    ModbusPdu pdu;
    qint64 start = cmd->start;
    qint64 quantity = cmd->count;
    CxCode code = codes[0];
    if (cxReadOp(op, area)) {
        if (byteArea) {
            // Every byte is eight bits, in area 36 as elsewhere.
            start *= 8;
            quantity *= 8;
        }
    } else if (byteArea) {
        // Bit 3 of byte 10 is written as one coil at 83; without a bit, 2 bytes from byte 10
        // become 16 coils from 80.
        const bool oneBit = cmd->bit >= 0;
        code = oneBit ? codes[1] : codes[2];
        start = start * 8 + (oneBit ? cmd->bit : 0);
        quantity = oneBit ? 1 : quantity * 8;
    } else {
        code = quantity == 1 ? codes[1] : codes[2];
    }
    // Area 35 lies above 65536 in the panel's addresses; its own codes
    // carry the 16-bit offset.
    if (!byteArea)
        start &= 0xFFFF;
    // start counts bits by now, so the border is byte 1024: bit 7 of byte 1023 is 8191 and takes
    // 0x21 or 0x25, while 8192 keeps 0x51 or 0x55. The multiple write 0x5F stays the same on both
    // sides.
    if (area == 36 && start < 8192) {
        if (code.function == 0x51)
            code.function = 0x21;
        else if (code.function == 0x55)
            code.function = 0x25;
    }
    // Has to come before the quint16 casts below, where a bit address of 65536 would wrap to 0.
    if (code.kind == ModbusPdu::KindNone || start < 0 || start > 0xFFFF || quantity <= 0 || quantity > 0xFFFF)
        return false;
    pdu.function = code.function;
    pdu.kind = code.kind;
    pdu.start = quint16(start);
    pdu.quantity = quint16(quantity);
    unsigned char data[ModbusPdu::MaxPduLength];
    int dataLen = 0;
    if (writeData && writeLen > 0) {
        // The bytes are swapped in a local copy, so the caller's buffer keeps its order. Data
        // beyond MaxPduLength is cut off.
        dataLen = qMin(writeLen, int(sizeof data));
        std::memcpy(data, writeData, size_t(dataLen));
        swapHLData(c->tagAt(0), data, dataLen);
    }
    return frameOwnPdu(cmd, pdu, dataLen > 0 ? data : nullptr, dataLen);
}

bool ProtocolCX405ZLinkTcp::checkOrdinaryAnswer(UDRuntime::AbstractCmd *cmd, unsigned char *answer, int len,
                                                int *code)
{
    if (!cmd || !answer || !code)
        return false;
    const int frameLength = acceptedLength(cmd, answer, len);
    if (frameLength < 0) {
        *code = -22;
        return false;
    }
    const unsigned char *request = cmd->sendData();
    ModbusPdu pdu;
    pdu.function = request[MbapLength];
    // The kind comes from the standard number while pdu.function keeps the code that was sent: a
    // 0x53 request is decoded as a register read, like function 3.
    pdu.kind = ModbusPdu::kindOfFunction(standardFunction(pdu.function));
    pdu.start = ModbusPdu::readBigEndian16(request + MbapLength + 1);
    if (!pdu.decodeAnswer(request + MbapLength, answer + MbapLength, frameLength - MbapLength, answer, code))
        return false;
    // The stored request is renumbered once its answer is accepted, so its next sending can be
    // told from this one.
    ModbusPdu::writeBigEndian16(cmd->sendData(), takeTransaction());
    return true;
}
