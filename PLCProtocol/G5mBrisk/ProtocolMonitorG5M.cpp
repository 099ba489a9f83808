/*
 * Exchanges block frames with the controller over TCP. packCmd turns a block into a header with
 * bit address and bit count, and stores the request and its expected answer length in the command.
 * recvAnswer reads up to that length, and checkAnswer holds the answer against the stored request
 * before it moves the data to the front of the buffer.
 */
#include "ProtocolMonitorG5M.h"

#include "AbstractCmd.h"
#include "BriskAreas.h"
#include "CMDContainer.h"
#include "PhysicalDevice.h"
#include "TagNode.h"

#include <cstring>

bool ProtocolMonitorG5M::tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType, AddrTypeInfo &info) const
{
    return tag && BriskAreas::row(tag->area, info);
}

int ProtocolMonitorG5M::protocolId() const
{
    return 31;
}

bool ProtocolMonitorG5M::packCmd(UDRuntime::AbstractCmd *cmd, const void *writeData, int writeLen, bool)
{
    UDRuntime::CMDContainer *c = cmd ? cmd->cmdContainer() : nullptr;
    AddrTypeInfo first;
    if (!c || c->tagsCount() == 0 || !tagPhysicalInfo(c->tagAt(0), cmd->operationType(), first))
        return false;
    const bool write = cmd->operationType() == CmdOP_Write;
    // Area 33 can be read here but not written.
    if (write && cmd->area == 33)
        return false;
    quint32 address = 0;
    quint32 bits = 0;
    bool wordArea = false;
    if (!BriskAreas::block(*cmd, address, bits, wordArea))
        return false;
    const int dataLen = write ? (wordArea ? 2 * int(cmd->count) : int(cmd->count)) : 0;
    if (HeaderLength + dataLen > AnswerBufferSize || (!write && HeaderLength + int((bits + 7) / 8) > AnswerBufferSize))
        return false;
    unsigned char frame[AnswerBufferSize];
    // Header bytes not set below go out as zero, and so do data bytes the caller did not supply.
    std::memset(frame, 0, HeaderLength + size_t(dataLen));
    const int total = HeaderLength + dataLen;
    frame[0] = quint8(total);
    frame[1] = quint8(total >> 8);
    frame[2] = 1;
    frame[3] = 3;
    frame[4] = 1;
    frame[8] = write ? 2 : 1;
    BriskAreas::putLe32(frame + 9, 0x00000100);
    BriskAreas::putLe32(frame + 14, address);
    BriskAreas::putLe32(frame + 18, bits);
    if (write) {
        if (writeData && writeLen > 0)
            std::memcpy(frame + HeaderLength, writeData, size_t(qMin(writeLen, dataLen)));
        swapHLData(c->tagAt(0), frame + HeaderLength, dataLen);
    }
    cmd->setSendData(frame, total);
    // Bits round up to whole bytes: a read of 10 bits expects 22 + 2 = 24 bytes.
    cmd->setAckLen(write ? WriteAnswerLength : HeaderLength + int((bits + 7) / 8));
    return true;
}

int ProtocolMonitorG5M::recvAnswer(UDRuntime::AbstractCmd *cmd, unsigned char *buffer, int bufferSize)
{
    UDRuntime::PhysicalDevice *link = physicalDevice();
    if (!cmd || !link || !buffer || bufferSize <= 0)
        return -1;
    // TCP may hand the answer over in pieces: read on to its length, each
    // read bounded by the time-out.
    const int want = qMin(cmd->ackLen() > 0 ? cmd->ackLen() : bufferSize, bufferSize);
    int got = 0;
    while (got < want) {
        const int n = link->read(buffer + got, want - got);
        if (n <= 0) {
            // The link is closed only when nothing at all arrived. A partial answer is returned
            // short, and the length test in checkAnswer then rejects it.
            if (got == 0)
                link->close();
            return got > 0 ? got : n;
        }
        got += n;
    }
    return got;
}

bool ProtocolMonitorG5M::checkAnswer(UDRuntime::AbstractCmd *cmd, unsigned char *answer, int len, int *code)
{
    if (!cmd || !answer || !code)
        return false;
    *code = 0;
    if (len != cmd->ackLen() || len <= 8 || cmd->sendDataSize() < HeaderLength)
        return false;
    const unsigned char *request = cmd->sendData();
    // A write answer ends with its code in byte 8, so it is settled before the checks that need a
    // full header.
    if (request[8] == 2)
        return answer[8] == 6;
    // The answer's own counts are not trusted: it must echo the request's.
    if (answer[8] != 2 || len < HeaderLength || std::memcmp(answer + 14, request + 14, 8) != 0)
        return false;
    const int data = int((BriskAreas::le32(request + 18) + 7) / 8);
    if (HeaderLength + data > len)
        return false;
    // memmove is needed because more than 22 bytes of data overlap their new place.
    std::memmove(answer, answer + HeaderLength, size_t(data));
    *code = data;
    return true;
}
