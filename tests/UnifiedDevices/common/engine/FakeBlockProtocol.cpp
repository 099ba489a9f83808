/*
 * Packs block commands into small binary frames and turns scripted answers into data lengths or
 * error codes for the engine under test. packCmd builds what is sent, recvAnswer pulls the reply
 * from the attached physical device, and checkAnswer strips the reply's prefix in place so that
 * the data starts at offset 0.
 */
#include "FakeBlockProtocol.h"

#include "AbstractCmd.h"
#include "PhysicalDevice.h"
#include "TagNode.h"

#include <QtEndian>

#include <cstring>

using namespace UDRuntime;

bool FakeBlockProtocol::tagPhysicalInfo(const TagNode *tag, CmdOPType, AddrTypeInfo &info) const
{
    switch (tag->area) {
    case 1: info.unitSize = 2; break;
    case 2: info.unitSize = 0; break;
    case 3: info.unitSize = 1; break;
    default: return false;
    }
    info.elementCount = 65536;
    return true;
}

bool FakeBlockProtocol::packCmd(AbstractCmd *cmd, const void *writeData, int writeLen, bool)
{
    ++packs;
    // Zero is never decremented, so once the countdown is used up each later pack fails too; the
    // refused call still counts in packs.
    if (packsBeforeFailure == 0)
        return false;
    if (packsBeforeFailure > 0)
        --packsBeforeFailure;
    const CmdOPType op = cmd->operationType();
    const int dataLen = writeData ? writeLen : 0;
    QByteArray frame(FrameHeader + dataLen, '\0');
    frame[0] = op == CmdOP_WriteBit ? 'B' : (isReadOperation(op) ? 'R' : 'W');
    frame[1] = char(cmd->area);
    qToLittleEndian<quint32>(cmd->start, frame.data() + 2);
    qToLittleEndian<quint16>(cmd->count, frame.data() + 6);
    frame[8] = char(cmd->bit);
    if (dataLen > 0)
        std::memcpy(frame.data() + FrameHeader, writeData, size_t(dataLen));
    cmd->setSendData(frame.constData(), frame.size());
    return true;
}

int FakeBlockProtocol::recvAnswer(AbstractCmd *, unsigned char *buffer, int bufferSize)
{
    return physicalDevice()->read(buffer, bufferSize);
}

bool FakeBlockProtocol::checkAnswer(AbstractCmd *, unsigned char *answer, int len, int *code)
{
    switch (answer[0]) {
    case 0x00:
        std::memmove(answer, answer + 1, size_t(len - 1));
        *code = len - 1;
        return true;
    // True with a negative code asks for a retry, while 0xBB returns false and ends the exchange.
    case 0xEE:
        *code = -int(answer[1]);
        return true;
    case 0xBB:
        *code = -int(answer[1]);
        return false;
    // The claimed length is passed on unchecked: CC 60 EA yields 60000 however few bytes follow.
    case 0xCC:
        *code = answer[1] | (answer[2] << 8);
        std::memmove(answer, answer + 3, size_t(qMax(len - 3, 0)));
        return true;
    default:
        *code = 0;
        return false;
    }
}
