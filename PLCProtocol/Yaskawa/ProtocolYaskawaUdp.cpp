/*
 * Packs register commands into MP23xx frames and checks what comes back. packCmd clips the count
 * to the area, puts write data into the tag's byte order and stores the finished frame on the
 * command. matches and checkAnswer read that stored frame again to learn what was asked, so
 * packing comes first.
 */
#include "ProtocolYaskawaUdp.h"

#include "AbstractCmd.h"
#include "CMDContainer.h"
#include "TagNode.h"
#include "YaskawaFrames.h"

#include <algorithm>

ProtocolYaskawaUdp::ProtocolYaskawaUdp(int id)
    : ProtocolYaskawaBase(id)
{
    setReadsInTagOrder(true);   // packCmd writes in the tag's byte order
}

int ProtocolYaskawaUdp::protocolId() const
{
    return 55;
}

const ProtocolYaskawaBase::Area *ProtocolYaskawaUdp::areaOf(int area) const
{
    // Rows follow area codes 32 to 36, and the second value is the area byte of the frame: 34
    // gives 16383 registers and 0x07.
    static const Area areas[] = { { 8191, 0x00 }, { 32767, 0x02 }, { 16383, 0x07 }, { 65534, 0x03 }, { 32767, 0x01 } };
    return area >= 32 && area <= 36 ? &areas[area - 32] : nullptr;
}

bool ProtocolYaskawaUdp::matches(const UDRuntime::AbstractCmd *cmd, const unsigned char *answer, int len) const
{
    return YaskawaFrames::mp23Matches(cmd->sendData(), cmd->sendDataSize(), answer, len);
}

bool ProtocolYaskawaUdp::packCmd(UDRuntime::AbstractCmd *cmd, const void *writeData, int writeLen, bool)
{
    UDRuntime::CMDContainer *c = cmd ? cmd->cmdContainer() : nullptr;
    const Area *a = cmd ? areaOf(int(cmd->area)) : nullptr;
    if (!c || !a || c->tagsCount() == 0 || !c->tagAt(0) || int(cmd->start) >= a->elements)
        return false;
    const int words = std::min<int>(cmd->count, a->elements - int(cmd->start));
    int n = 0;
    if (isReadOperation(cmd->operationType()) || cmd->operationType() == CmdOP_WriteBit) {
        n = YaskawaFrames::buildMp23(m_frame, quint8(a->code), int(cmd->start), words, nullptr);
        // A read answer repeats the 30-byte head before its registers, so 10 registers make 50
        // bytes; a write answer has a fixed 20 bytes.
        cmd->setAckLen(YaskawaFrames::Mp23HeadSize + 2 * words);
    } else {
        if (!copyData(writeData, writeLen, words))
            return false;
        // Swaps m_data in place, so it has to run before buildMp23 copies the registers into the
        // frame. The one call with the first tag covers the whole block.
        swapHLData(c->tagAt(0), m_data, 2 * words);
        n = YaskawaFrames::buildMp23(m_frame, quint8(a->code), int(cmd->start), words, m_data);
        cmd->setAckLen(YaskawaFrames::Mp23WriteAnswer);
    }
    if (n <= 0)
        return false;
    cmd->setSendData(m_frame, n);
    return true;
}

bool ProtocolYaskawaUdp::checkAnswer(UDRuntime::AbstractCmd *cmd, unsigned char *answer, int len, int *code)
{
    if (!cmd || !answer || !code)
        return false;
    const int result = YaskawaFrames::mp23Check(cmd->sendData(), cmd->sendDataSize(), answer, len);
    *code = result;
    // Any negative code fails the command; 0 is a good write and a positive value is the byte
    // count of a read.
    return result >= 0;
}
