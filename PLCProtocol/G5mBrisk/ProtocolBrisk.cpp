/*
 * Plans a cycle's tags into list reads or block frames, builds the block requests, checks the
 * answers and hands list data to the tags. makeCmd lets planLinks work with a ProtocolBriskPDU and
 * sends what it passes back to the base class. recvAnswer reads up to the command's ack length,
 * checkAnswer compares the answer with the stored request, and cmdResult then scatters a list
 * answer through parseListAnswer. recvAnswer and checkAnswer share the buffer and length of the
 * last answer whose CRC held.
 */
#include "ProtocolBrisk.h"

#include "AbstractCmd.h"
#include "BriskAreas.h"
#include "CMDContainer.h"
#include "CmdMakeInfo.h"
#include "DataChecker.h"
#include "Error.h"
#include "PhysicalDevice.h"
#include "ProtocolBriskPDU.h"
#include "RuntimeUnifiedDevices.h"
#include "TagNode.h"
#include "ZLinkCmd.h"

#include <cstring>

namespace {

// The CRC covers all but the last two bytes, which hold it low byte first. Fewer than three bytes
// leave nothing for it to cover.
bool briskCrcMatches(const unsigned char *frame, int len)
{
    if (len < 3)
        return false;
    const int crc = DataChecker::crc16(frame, unsigned(len - 2)) & 0xFFFF;
    return crc == (frame[len - 2] | (frame[len - 1] << 8));
}

bool isBriskList(const UDRuntime::AbstractCmd *cmd)
{
    const auto *link = dynamic_cast<const ZLinkCmd *>(cmd);
    return link && (link->flags & ProtocolBriskPDU::ListMark) != 0;
}

// Each tag is updated with its own copy of the error and no data, so nothing done to one copy
// reaches the next tag.
void stampBrisk(UDRuntime::CMDContainer &c, CmdOPType op, const UDRuntime::Error &error)
{
    for (int t = 0; t < c.tagsCount(); ++t) {
        if (UDRuntime::TagNode *tag = c.tagAt(t)) {
            UDRuntime::Error e = error;
            tag->update(op, &e, true, nullptr, 0);
        }
    }
}

} // namespace

bool ProtocolBrisk::tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType, AddrTypeInfo &info) const
{
    return tag && BriskAreas::row(tag->area, info);
}

int ProtocolBrisk::protocolId() const
{
    return 73;
}

bool ProtocolBrisk::linkAddressInfo(const UDRuntime::TagNode *tag, LinkAddressInfo *info) const
{
    // Without a place for the result the call returns true before it looks at the tag.
    if (!info)
        return true;
    AddrTypeInfo row;
    if (!tag || !tagPhysicalInfo(tag, CmdOP_Read, row))
        return false;
    const int size = tag->byteSize();
    quint16 offset = quint16(tag->effectiveAddress() - row.hmiStart);
    if (row.unitSize > 0) {
        if (row.unitSize == 4)
            offset = quint16(offset * 2);
        // Areas 39 and 40 run far past what the 16-bit offset can hold, so both use the full
        // effective address. Elsewhere the offset is added to the area's start: word 5 of area 37
        // gives 4194304 + 5 * 16 = 4194384.
        info->address = tag->area == 40 ? tag->effectiveAddress() * 16 : row.protocolStart + int(offset) * 16;
        // A bit inside a word is fetched with its whole word and picked out in parseListAnswer. A
        // 4-byte tag takes 4 / 2 = 2 words.
        info->count = tag->bitOffset != -1 ? 1 : size / row.unitSize;
    } else {
        // A bit item of more than one bit carries its bits in whole bytes,
        // which the list's answer does not lay out alike: such tags are
        // read in frames of their own.
        if (size != 1)
            return false;
        info->address = tag->area == 39 ? tag->effectiveAddress() : int(offset) + row.protocolStart;
        info->count = size;
    }
    info->unitSize = row.unitSize;
    // A tag smaller than its area's unit divides to a count of 0 and is turned down here.
    return info->count > 0;
}

bool ProtocolBrisk::makeCmd(const UDRuntime::CmdMakeInfo &info, QVector<UDRuntime::CMDContainer *> &out, bool flag)
{
    ProtocolBriskPDU pdu(this);
    return planLinks(*this, pdu, info, out, false, [&](const UDRuntime::CmdMakeInfo &rest) {
        return BlockFrameDevice::makeCmd(rest, out, flag);
    });
}

bool ProtocolBrisk::packCmd(UDRuntime::AbstractCmd *cmd, const void *writeData, int writeLen, bool)
{
    UDRuntime::CMDContainer *c = cmd ? cmd->cmdContainer() : nullptr;
    AddrTypeInfo first;
    if (!c || c->tagsCount() == 0 || !tagPhysicalInfo(c->tagAt(0), cmd->operationType(), first))
        return false;
    quint32 address = 0;
    quint32 bits = 0;
    bool wordArea = false;
    if (!BriskAreas::block(*cmd, address, bits, wordArea))
        return false;
    const bool write = cmd->operationType() == CmdOP_Write;
    const int dataLen = write ? (wordArea ? 2 * int(cmd->count) : int(cmd->count)) : 0;
    if (write && (!writeData || writeLen <= 0))
        return false;
    // Neither the request nor the expected answer may outgrow AnswerBufferSize; this must come
    // before the local frame is filled.
    if (SingleOverhead + dataLen > AnswerBufferSize || SingleOverhead + int(bits / 8) > AnswerBufferSize)
        return false;
    unsigned char frame[AnswerBufferSize];
    frame[0] = quint8(stationNum() & 0xFF);
    frame[1] = write ? 0x42 : 0x41;
    BriskAreas::putLe32(frame + 2, 1);
    BriskAreas::putLe32(frame + 6, address);
    BriskAreas::putLe32(frame + 10, bits);
    int n = 14;
    if (write) {
        // Zeroing first means that a caller with too few bytes sends zeros for the rest; surplus
        // bytes are cut off at dataLen.
        std::memset(frame + n, 0, size_t(dataLen));
        std::memcpy(frame + n, writeData, size_t(qMin(writeLen, dataLen)));
        swapHLData(c->tagAt(0), frame + n, dataLen);
        n += dataLen;
    }
    const int crc = DataChecker::crc16(frame, unsigned(n));
    frame[n++] = quint8(crc & 0xFF);
    frame[n++] = quint8((crc >> 8) & 0xFF);
    cmd->setSendData(frame, n);
    // checkAnswer demands exactly this length. A read of 3 words asks for 48 bits, so its answer
    // is 16 + 6 = 22 bytes.
    cmd->setAckLen(write ? WriteAnswerLength : SingleOverhead + int(bits / 8));
    return true;
}

int ProtocolBrisk::recvAnswer(UDRuntime::AbstractCmd *cmd, unsigned char *buffer, int bufferSize)
{
    UDRuntime::PhysicalDevice *line = physicalDevice();
    if (!cmd || !line || !buffer || bufferSize <= 0)
        return -1;
    const int want = qMin(cmd->ackLen() > 0 ? cmd->ackLen() : bufferSize, bufferSize);
    int got = 0;
    // Up to 61 reads, with a sleep between them, gather an answer that arrives in pieces. A read
    // of 0 bytes just uses up a turn, while a negative result ends the loop.
    for (int i = 0; i < 61 && got < want; ++i) {
        const int n = line->read(buffer + got, want - got);
        if (n < 0)
            break;
        got += n;
        if (got < want && i < 60) {
            if (UDRuntime::UnifiedDevices *manager = UDRuntime::UnifiedDevices::current())
                manager->sleep(1);
        }
    }
    // A damaged answer is as good as none: the exchange is tried again.
    if (got != want || !briskCrcMatches(buffer, got))
        return 0;
    m_crcChecked = buffer;
    m_crcCheckedLen = got;
    return got;
}

bool ProtocolBrisk::checkAnswer(UDRuntime::AbstractCmd *cmd, unsigned char *answer, int len, int *code)
{
    // Answers that did not come through recvAnswer (a multi-screen slave's)
    // have their CRC checked here.
    const bool crcKnown = answer && answer == m_crcChecked && len == m_crcCheckedLen;
    // The mark is dropped before any return, because the same buffer may next hold another answer
    // of equal length whose CRC nobody has checked.
    m_crcChecked = nullptr;
    m_crcCheckedLen = 0;
    if (!cmd || !answer || !code)
        return false;
    *code = 0;
    if (len != cmd->ackLen() || (!crcKnown && !briskCrcMatches(answer, len)) || cmd->sendDataSize() < 14)
        return false;
    const unsigned char *request = cmd->sendData();
    // A write is judged by its answer code, and *code stays 0 as there is no data to hand on.
    if (request[1] == 0x42)
        return len > 3 && answer[1] != 0xC1 && answer[1] != 0xC2;
    if (len <= 5 || answer[1] != 0x41 || answer[0] != quint8(stationNum() & 0xFF))
        return false;
    // A list goes on whole, header and CRC included, because parseListAnswer still has to compare
    // the item echoes.
    if (isBriskList(cmd)) {
        *code = len;
        return true;
    }
    // One item: its address and bit count echoed, then the request's data.
    if (len < 14 || std::memcmp(answer + 2, request + 2, 12) != 0)
        return false;
    // The size comes from the request's own bit count: 48 bits give 6 bytes, and 14 + 6 + 2 = 22
    // must fit in len.
    const int data = int(BriskAreas::le32(request + 10) / 8);
    if (14 + data + 2 > len)
        return false;
    // The data moves to the start of the buffer, where *code counts from. Source and target
    // overlap once there are more than 14 bytes, hence memmove.
    std::memmove(answer, answer + 14, size_t(data));
    *code = data;
    return true;
}

void ProtocolBrisk::cmdResult(UDRuntime::AbstractCmd *cmd, UDRuntime::Error *error, unsigned char *answer,
                              int answerLen)
{
    UDRuntime::CMDContainer *c = cmd ? cmd->cmdContainer() : nullptr;
    // Plain block commands belong to the base class. Link commands stay here and are marked as
    // updating even when their answer is unusable or fails to parse.
    if (!c || !dynamic_cast<ZLinkCmd *>(cmd)) {
        BlockFrameDevice::cmdResult(cmd, error, answer, answerLen);
        return;
    }
    const int code = error ? error->code : 0;
    if (linkAnswerUsable(cmd, code) && isBriskList(cmd))
        parseListAnswer(cmd, error, answer, answerLen);
    cmd->setUpdating(true);
}

bool ProtocolBrisk::parseListAnswer(UDRuntime::AbstractCmd *cmd, const UDRuntime::Error *error,
                                    const unsigned char *answer, int len) const
{
    UDRuntime::CMDContainer *c = cmd ? cmd->cmdContainer() : nullptr;
    if (!c)
        return false;
    const CmdOPType op = cmd->operationType();
    if (!answer || len <= 0) {
        stampBrisk(*c, op, UDRuntime::Error(1, UDRuntime::Error::RetriesUsedUp));
        return false;
    }
    if (error && !error->isOk()) {
        stampBrisk(*c, op, *error);
        return false;
    }
    const unsigned char *request = cmd->sendData();
    const int items = c->tagsCount();
    // A list request has 6 header bytes, 8 per item and 2 of CRC, which is 8 * (items + 1). The
    // size test keeps the echo comparison inside the request.
    if (len < 6 || answer[1] != 0x41 || items == 0 || BriskAreas::le32(answer + 2) != quint32(items)
        || cmd->sendDataSize() < 8 * (items + 1))
        return false;
    const int end = len - 2;
    // Every item is checked before any tag takes a byte: a foreign or
    // damaged answer leaves the whole list as it was.
    int pos = 6;
    for (int i = 0; i < items; ++i) {
        if (!c->tagAt(i) || pos + 8 > end || std::memcmp(answer + pos, request + 6 + 8 * i, 8) != 0)
            return false;
        const quint32 bits = BriskAreas::le32(answer + pos + 4);
        // A single bit still fills a whole data byte, so its item spans 9 bytes; an item of 32
        // bits spans 8 + 4 = 12.
        pos += 8 + (bits == 1 ? 1 : int(bits / 8));
        if (bits == 0 || pos > end)
            return false;
    }
    // The second pass walks the same positions without range checks, relying on the first pass
    // having proved them.
    pos = 6;
    UDRuntime::Error ok;
    const bool force = c->isForceCycle();
    unsigned char buffer[256];
    for (int i = 0; i < items; ++i) {
        UDRuntime::TagNode *tag = c->tagAt(i);
        const quint32 bits = BriskAreas::le32(answer + pos + 4);
        pos += 8;
        if (bits == 1) {
            // linkAddressInfo admits bit-area tags of size 1 only, so for these just bit 0 is
            // copied and the other bits of the answer byte are dropped.
            const int size = qMin(tag->byteSize(), int(sizeof buffer) * 8);
            std::memset(buffer, 0, size_t((size + 7) / 8));
            for (int j = 0; j < size; ++j) {
                if (answer[pos] & (1u << (j % 8)))
                    buffer[j / 8] = quint8(buffer[j / 8] | (1u << (j % 8)));
            }
            tag->update(op, &ok, force, buffer, (size + 7) / 8);
            pos += 1;
            continue;
        }
        const int data = int(bits / 8);
        if (tag->bitOffset != -1 && tag->dataType == TagType_Bit) {
            // The word arrives low byte first: bytes 0x08 0x01 make 0x0108, and bit offset 8
            // yields 1. Offsets from 16 up yield 0.
            const quint16 word = quint16(answer[pos] | (data > 1 ? answer[pos + 1] << 8 : 0));
            buffer[0] = tag->bitOffset < 16 ? quint8((word >> tag->bitOffset) & 1u) : 0;
            tag->update(op, &ok, force, buffer, 1);
        } else {
            tag->update(op, &ok, force, answer + pos, qMin(data, tag->byteSize()));
        }
        pos += data;
    }
    return true;
}
