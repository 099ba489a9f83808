/*
 * Runs commands as K-sequence exchanges on a line. handleCmd opens each container with an enquiry
 * to the station and then leaves the work to BlockFrameDevice; packCmd builds the block for a
 * command, recvAnswer collects the answer by its announced length, and checkAnswer compares it
 * with the bytes that were sent. Area layouts come from tagPhysicalInfo, and bit writes also need
 * bitWriteInfo. Enquiry, reply and request live in member buffers, so exchanges on one object must
 * not overlap.
 */
#include "ProtocolKoyoKBase.h"

#include "AbstractCmd.h"
#include "CMDContainer.h"
#include "KoyoFrames.h"
#include "PhysicalDevice.h"
#include "RuntimeUnifiedDevices.h"
#include "TagNode.h"

#include <QThread>

#include <algorithm>
#include <cstring>

using UDRuntime::AbstractCmd;

ProtocolKoyoKBase::ProtocolKoyoKBase(int id)
    : UDRuntime::BlockFrameDevice(id)
{
    std::memset(m_enquiry, 0, sizeof m_enquiry);
    std::memset(m_reply, 0, sizeof m_reply);
    std::memset(m_frame, 0, sizeof m_frame);
    std::memset(m_data, 0, sizeof m_data);
    setReadsInTagOrder(true);   // packCmd writes in the tag's byte order
}

// Waits through the device manager when there is one and otherwise blocks the calling thread; zero
// or less returns at once.
void ProtocolKoyoKBase::pause(int ms)
{
    if (ms <= 0)
        return;
    if (UDRuntime::UnifiedDevices *manager = UDRuntime::UnifiedDevices::current())
        manager->sleep(ms);
    else
        QThread::msleep(ulong(ms));
}

// Refuses by default, so packCmd builds no write for a bit area unless a derived class supplies
// the bit addresses.
bool ProtocolKoyoKBase::bitWriteInfo(const UDRuntime::TagNode *, AddrTypeInfo &) const
{
    return false;
}

bool ProtocolKoyoKBase::makeCmd(const UDRuntime::CmdMakeInfo &info, QVector<UDRuntime::CMDContainer *> &out,
                                bool flag)
{
    // The count field of a block is one byte, so longer requests must be split at planning.
    return makeCmdCapped(info, out, flag, KoyoFrames::MaxWords);
}

bool ProtocolKoyoKBase::handleCmd(UDRuntime::CMDContainer &container)
{
    UDRuntime::PhysicalDevice *line = physicalDevice();
    if (!line)
        return false;
    KoyoFrames::enquiry(m_enquiry, stationNum());
    if (line->write(m_enquiry, KoyoFrames::EnquirySize) != KoyoFrames::EnquirySize)
        return false;
    // Gives the station its response delay before the reply is fetched. The reply has to be read
    // here, or its bytes would stand in front of the first answer.
    pause(responseDelay());
    // The reply opens the exchange; what it says is not weighed.
    line->read(m_reply, KoyoFrames::ReplySize);
    return BlockFrameDevice::handleCmd(container);
}

bool ProtocolKoyoKBase::packCmd(AbstractCmd *cmd, const void *writeData, int writeLen, bool)
{
    UDRuntime::CMDContainer *c = cmd ? cmd->cmdContainer() : nullptr;
    const UDRuntime::TagNode *tag = c && c->tagsCount() > 0 ? c->tagAt(0) : nullptr;
    AddrTypeInfo info;
    if (!tag || cmd->count == 0 || !tagPhysicalInfo(tag, cmd->operationType(), info))
        return false;
    // Counted from the area's first address, so that protocolStart can be added whatever number
    // the tags begin with.
    const int offset = int(cmd->start) - info.hmiStart;
    if (offset < 0 || offset >= info.elementCount)
        return false;
    const CmdOPType op = cmd->operationType();
    const bool bitArea = info.unitSize == 0;
    const auto *data = static_cast<const unsigned char *>(writeData);
    int n = 0;
    // Bit areas are read as whole words: 20 bits from offset 32 become 2 words from word 2 of the
    // area. The count is cut so that it does not pass the area's end.
    if (isReadOperation(op) || (op == CmdOP_WriteBit && !bitArea)) {
        // A bit inside a word is read first; the engine merges and writes it back.
        const int words = bitArea ? std::min((int(cmd->count) + 15) / 16, (info.elementCount - offset + 15) / 16)
                                  : std::min<int>(cmd->count, info.elementCount - offset);
        const int address = info.protocolStart + (bitArea ? offset / 16 : offset);
        n = KoyoFrames::buildRead(m_frame, address, words);
        cmd->setAckLen(KoyoFrames::readAnswerSize(words));
    } else if (bitArea) {
        // A bit area is written one bit at a time.
        AddrTypeInfo bits;
        if (!data || writeLen <= 0 || !bitWriteInfo(tag, bits))
            return false;
        // This block writes the bit directly, so the command becomes a plain write and no longer
        // counts as the kind that reads a word first.
        if (op == CmdOP_WriteBit)
            cmd->setOperationType(CmdOP_Write);
        // Bits are addressed one by one here, so the offset is not divided by 16 as it is for a
        // read.
        n = KoyoFrames::buildBitWrite(m_frame, bits.protocolStart + offset, data[0] != 0);
        cmd->setAckLen(KoyoFrames::MinAnswer);
    } else {
        if (!data || writeLen <= 0)
            return false;
        const int words = std::min<int>({ int(cmd->count), info.elementCount - offset, KoyoFrames::MaxWords });
        // Words the caller gave no bytes for are written as zero: 3 words with 4 bytes of data
        // send 0 as the third.
        std::memset(m_data, 0, size_t(2 * words));
        std::memcpy(m_data, data, size_t(std::min(2 * words, writeLen)));
        // Swapping happens in the copy, after the padding, so the caller's data keeps its order.
        swapHLData(tag, m_data, 2 * words);
        n = KoyoFrames::buildWordWrite(m_frame, info.protocolStart + offset, m_data, words);
        cmd->setAckLen(2 * words + 9);
    }
    if (n <= 0)
        return false;
    cmd->setSendData(m_frame, n);
    return true;
}

// Returns the bytes held when the answer is complete, the line gives nothing more or the buffer is
// full. A partial answer is returned too and left for check to refuse.
int ProtocolKoyoKBase::readAnswer(unsigned char *buffer, int have, int bufferSize)
{
    UDRuntime::PhysicalDevice *line = physicalDevice();
    while (have < bufferSize && !KoyoFrames::isComplete(buffer, have)) {
        // Up to the announced length once it is known, else one byte at a time
        // until a lone NAK or EOT is told from an answer's head.
        const int announced = KoyoFrames::announcedLength(buffer, have);
        // The first four bytes are asked for together, since the length field ends there. For one
        // word they announce 11 bytes, so 7 more are requested. With the announced length reached
        // but no ETX in its place, nothing is left to ask for and the loop ends.
        const int want = announced > have ? std::min(announced, bufferSize) - have : (have < 4 ? 4 - have : 0);
        if (want <= 0)
            break;
        const int got = line->read(buffer + have, want);
        if (got <= 0)
            break;
        have += got;
        // A lone NAK or EOT is the whole answer; reading on would only wait for bytes that do not
        // come.
        if (have == 1 && (buffer[0] == KoyoFrames::NAK || buffer[0] == KoyoFrames::EOT))
            break;
    }
    return have;
}

// The command's expected length is not used; the answer's own length field decides where reading
// stops.
int ProtocolKoyoKBase::recvAnswer(AbstractCmd *, unsigned char *buffer, int bufferSize)
{
    if (!physicalDevice() || !buffer || bufferSize <= 0)
        return -1;
    return readAnswer(buffer, 0, bufferSize);
}

// The request is read back from the command, because the command byte and word count in it decide
// what a valid answer is.
bool ProtocolKoyoKBase::checkAnswer(AbstractCmd *cmd, unsigned char *answer, int len, int *code)
{
    if (!cmd || !answer || !code)
        return false;
    const int result = KoyoFrames::check(cmd->sendData(), cmd->sendDataSize(), answer, len);
    if (result >= 0) {
        *code = result;
        return true;
    }
    *code = result == KoyoFrames::CheckWrong ? 0 : result;
    // A wrong checksum or acknowledgement is reported as code 0, so callers must look at the
    // return value to tell it from a successful write, which also has code 0.
    return false;
}
