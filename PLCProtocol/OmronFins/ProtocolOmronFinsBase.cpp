/*
 * Turns a command and its write data into FINS body bytes, and a checked answer's data into plain
 * bytes at the start of the receive buffer. Write data is swapped in a work copy, so the caller's
 * buffer stays as it was. The body and the work copy are members, so a second build overwrites the
 * first and a frame must be copied out before the next one.
 */
#include "ProtocolOmronFinsBase.h"

#include "AbstractCmd.h"
#include "CMDContainer.h"
#include "TagNode.h"

#include <algorithm>
#include <cstring>

ProtocolOmronFinsBase::ProtocolOmronFinsBase(int id)
    : UDRuntime::BlockFrameDevice(id)
{
    std::memset(m_body, 0, sizeof m_body);
    std::memset(m_work, 0, sizeof m_work);
}

bool ProtocolOmronFinsBase::setProperty(const char *name, const QVariant &value)
{
    const bool set = BlockFrameDevice::setProperty(name, value);
    // A last part of 12 gives node 12. Text without exactly three dots, or a last part that is no
    // number up to 255, gives node 0 and not the default 1.
    if (set && qstrcmp(name, "IP_Address") == 0) {
        // The last part of the dotted IPv4 address.
        const QString text = value.toString().trimmed();
        bool ok = false;
        const uint last = text.count(QLatin1Char('.')) == 3 ? text.section(QLatin1Char('.'), 3, 3).toUInt(&ok) : 0;
        m_node = ok && last <= 255 ? quint8(last) : 0;
    }
    return set;
}

bool ProtocolOmronFinsBase::tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType op, AddrTypeInfo &info) const
{
    const FinsCodec::Area *a = tag ? FinsCodec::area(tag->area) : nullptr;
    if (!a)
        return false;
    // The mode area can be written but not read, so a read of it is refused here.
    if (tag->area == FinsCodec::ModeArea && isReadOperation(op))
        return false;
    info.hmiStart = 0;
    info.protocolStart = 0;
    info.elementCount = a->elements;
    info.unitSize = a->unit;
    return true;
}

bool ProtocolOmronFinsBase::makeCmd(const UDRuntime::CmdMakeInfo &info, QVector<UDRuntime::CMDContainer *> &out,
                                    bool flag)
{
    // A frame is at most what one answer carries in the receive buffer.
    return makeCmdCapped(info, out, flag, FinsCodec::MaxWords);
}

FinsCodec::Block ProtocolOmronFinsBase::buildBody(UDRuntime::AbstractCmd *cmd, const void *writeData, int writeLen)
{
    // A bit write to a bit area goes out as a one-point write of the bit itself.
    const bool oneBit = cmd && cmd->operationType() == CmdOP_WriteBit && cmd->area >= 32 && cmd->area <= 36;
    // The change stays in the command: whoever handles the answer later sees a plain write.
    if (oneBit)
        cmd->setOperationType(CmdOP_Write);
    UDRuntime::CMDContainer *c = cmd ? cmd->cmdContainer() : nullptr;
    if (!c || c->tagsCount() == 0 || !c->tagAt(0))
        return FinsCodec::Block();
    const unsigned char *data = static_cast<const unsigned char *>(writeData);
    int len = data ? std::max(writeLen, 0) : 0;
    if (len > 0) {
        len = std::min<int>(len, sizeof m_work);
        std::memcpy(m_work, data, size_t(len));
        // A single bit has no word order, so its byte goes on unswapped.
        if (!oneBit)
            swapHLData(c->tagAt(0), m_work, len);
        data = m_work;
    }
    return FinsCodec::buildBlock(*cmd, data, len, oneBit, m_body);
}

bool ProtocolOmronFinsBase::handleAddressed(UDRuntime::CMDContainer &c, int da1At)
{
    // The node may have changed with "IP_Address" since the frames were packed.
    for (int i = 0; i < c.cmdCount(); ++i) {
        UDRuntime::AbstractCmd *cmd = c.cmdAt(i);
        if (cmd && cmd->sendDataSize() > da1At)
            cmd->sendData()[da1At] = controllerNode();
    }
    return BlockFrameDevice::handleCmd(c);
}

int ProtocolOmronFinsBase::storeData(const UDRuntime::AbstractCmd *cmd, unsigned char *answer, int at, int len,
                                     int ackData, int unitBytes)
{
    // An answer of 18 bytes whose data begins at 14 holds 4 data bytes, and the request must have
    // asked for just these 4.
    const int data = len - at;
    if (data != ackData || data < 0)
        return -1;
    if (FinsCodec::flagArea(int(cmd->area)))
        return FinsCodec::storeBits(answer + at, data / unitBytes, unitBytes, answer);
    if (unitBytes == 1) {
        if (data % 2 != 0)
            return -1;
        return FinsCodec::storeWords(answer + at, data / 2, answer);
    }
    // Text: four characters a word.
    if (data % 4 != 0)
        return -1;
    // The text is decoded within the same buffer: 8 characters are 2 words and become 4 bytes,
    // hence data / 2.
    return FinsCodec::hexWords(answer + at, data / 4, answer) ? data / 2 : -1;
}
