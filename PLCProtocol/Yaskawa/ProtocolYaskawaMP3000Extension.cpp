/*
 * Turns register commands into extended MEMOBUS frames and judges the answers, leaving the byte
 * layout to YaskawaFrames. packCmd looks up the area, cuts the count at its end, builds the frame
 * in m_frame and stores it on the command with the expected answer length. matches and checkAnswer
 * compare a datagram with that stored request, so a command has to be packed before its answer can
 * be judged.
 */
#include "ProtocolYaskawaMP3000Extension.h"

#include "AbstractCmd.h"
#include "CMDContainer.h"
#include "YaskawaFrames.h"

#include <algorithm>

ProtocolYaskawaMP3000Extension::ProtocolYaskawaMP3000Extension(int id)
    : ProtocolYaskawaBase(id)
{
}

int ProtocolYaskawaMP3000Extension::protocolId() const
{
    return 84;
}

const ProtocolYaskawaBase::Area *ProtocolYaskawaMP3000Extension::areaOf(int area) const
{
    // Indexed by area code less 32, so the rows must stay in code order: 35 picks row 3, 'M'.
    static const Area areas[] = { { 65534, 'S' }, { 163839, 'I' }, { 163839, 'O' }, { 1048575, 'M' }, { 2097151, 'G' } };
    return area >= 32 && area <= 36 ? &areas[area - 32] : nullptr;
}

bool ProtocolYaskawaMP3000Extension::matches(const UDRuntime::AbstractCmd *cmd, const unsigned char *answer,
                                             int len) const
{
    return YaskawaFrames::mp3Matches(cmd->sendData(), cmd->sendDataSize(), answer, len);
}

bool ProtocolYaskawaMP3000Extension::packCmd(UDRuntime::AbstractCmd *cmd, const void *writeData, int writeLen, bool)
{
    UDRuntime::CMDContainer *c = cmd ? cmd->cmdContainer() : nullptr;
    const Area *a = cmd ? areaOf(int(cmd->area)) : nullptr;
    // A start at or past the area's end stops here, which keeps the remainder below positive:
    // start 65530 in area 32 leaves 4 registers of a count of 10.
    if (!c || !a || c->tagsCount() == 0 || int(cmd->start) >= a->elements)
        return false;
    // The registers left in the area, none past it.
    const int words = std::min<int>(cmd->count, a->elements - int(cmd->start));
    int n = 0;
    // A bit write takes the read path: its frame carries no data and its answer is sized for
    // registers, 22 + 2 * 4 = 30 bytes for 4 of them.
    if (isReadOperation(cmd->operationType()) || cmd->operationType() == CmdOP_WriteBit) {
        n = YaskawaFrames::buildMp3(m_frame, m_serial, char(a->code), cmd->start, words, nullptr);
        cmd->setAckLen(YaskawaFrames::Mp3ReadDataAt + 2 * words);
    } else {
        // The registers go out as the tags hold them.
        const unsigned char *data = copyData(writeData, writeLen, words);
        if (!data)
            return false;
        n = YaskawaFrames::buildMp3(m_frame, m_serial, char(a->code), cmd->start, words, data);
        cmd->setAckLen(YaskawaFrames::Mp3HeadSize);
    }
    // buildMp3 gives 0 for a count outside 1 to 255, and the command then gets no send data.
    if (n <= 0)
        return false;
    cmd->setSendData(m_frame, n);
    return true;
}

bool ProtocolYaskawaMP3000Extension::checkAnswer(UDRuntime::AbstractCmd *cmd, unsigned char *answer, int len,
                                                 int *code)
{
    if (!cmd || !answer || !code)
        return false;
    // Wrong, Foreign and CountWrong reach the caller through code together with a true return, so
    // the return value alone does not mean good data.
    const int result = YaskawaFrames::mp3Check(cmd->sendData(), cmd->sendDataSize(), answer, len);
    *code = result;
    // The controller's refusal stands; a damaged answer is asked again.
    return result != YaskawaFrames::Refused;
}
