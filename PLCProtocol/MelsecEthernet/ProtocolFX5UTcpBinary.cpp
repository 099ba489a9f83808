#include "ProtocolFX5UTcpBinary.h"

#include "AbstractCmd.h"
#include "CMDContainer.h"
#include "McAreas.h"
#include "MonitorFrames.h"

#include <cstring>

using UDRuntime::AbstractCmd;

namespace {

void put16(unsigned char *p, unsigned v)
{
    p[0] = static_cast<unsigned char>(v & 0xFF);
    p[1] = static_cast<unsigned char>((v >> 8) & 0xFF);
}

const unsigned char kHeader[] = { 0x50, 0x00, 0x00, 0xFF, 0xFF, 0x03, 0x00, 0x00, 0x00, 0x10, 0x00 };

} // namespace

ProtocolFX5UTcpBinary::ProtocolFX5UTcpBinary(int id)
    : ProtocolFX5UTcpASCII(id)
{
}

int ProtocolFX5UTcpBinary::protocolId() const
{
    return 51;
}

bool ProtocolFX5UTcpBinary::packCmd(AbstractCmd *cmd, const void *writeData, int writeLen, bool)
{
    Plan pl;
    if (!plan(cmd, writeData, writeLen, pl))
        return false;
    const McAreas::Fx5uArea *a = McAreas::fx5u(pl.area);
    const bool write = cmd->operationType() == CmdOP_Write;
    const bool bits = pl.unitSize == 0;
    const bool dword = pl.unitSize == 4;
    unsigned char *f = m_frame;
    std::memcpy(f, kHeader, sizeof kHeader);
    put16(f + 11, write ? (dword ? 0x1402 : 0x1401) : (dword ? 0x0403 : 0x0401));
    put16(f + 13, bits ? 0x0001 : 0x0000);
    const unsigned start = unsigned(pl.start);
    if (dword) {
        f[15] = 0;
        f[16] = 1;
        f[17] = static_cast<unsigned char>(start & 0xFF);
        f[18] = static_cast<unsigned char>((start >> 8) & 0xFF);
        f[19] = static_cast<unsigned char>((start >> 16) & 0xFF);
        f[20] = a->binaryCode;
    } else {
        f[15] = static_cast<unsigned char>(start & 0xFF);
        f[16] = static_cast<unsigned char>((start >> 8) & 0xFF);
        f[17] = static_cast<unsigned char>((start >> 16) & 0xFF);
        f[18] = a->binaryCode;
        put16(f + 19, unsigned(pl.points));
    }
    int size = 21;
    int answer = 0;
    if (!write) {
        answer = 11 + (bits ? (pl.points + 1) / 2 : pl.unitSize * pl.points);
    } else if (bits) {
        for (int i = 0; i < pl.points; i += 2) {
            const unsigned high = MonitorFrames::pointValue(pl.data, pl.dataLen, i) ? 1 : 0;
            const unsigned low = i + 1 < pl.points && MonitorFrames::pointValue(pl.data, pl.dataLen, i + 1) ? 1 : 0;
            f[size++] = static_cast<unsigned char>((high << 4) | low);
        }
        answer = BinaryWriteAnswer;
    } else {
        std::memcpy(f + size, pl.data, size_t(pl.dataLen));
        size += pl.dataLen;
        answer = BinaryWriteAnswer;
    }
    put16(f + 7, unsigned(size - 9));
    if (answer > AnswerBufferSize)
        return false;
    cmd->setSendData(f, size);
    cmd->setAckLen(answer);
    return true;
}

bool ProtocolFX5UTcpBinary::checkAnswer(AbstractCmd *cmd, unsigned char *answer, int len, int *code)
{
    if (!cmd || !answer || !code)
        return false;
    if (len <= 8) {
        *code = TooShort;
        return false;
    }
    const int length = answer[7] | (answer[8] << 8);
    if (len < 11 || 9 + length != len) {
        *code = BadLength;
        return false;
    }
    const int end = answer[9] | (answer[10] << 8);
    if (end != 0) {
        *code = end == 0xC05F ? NotSupported : Refused;
        return false;
    }
    if (cmd->operationType() == CmdOP_Write) {
        *code = 0;
        return true;
    }
    if (len != cmd->ackLen()) {
        *code = BadLength;
        return false;
    }
    const int data = length - 2;
    if (cmd->unitSize != 0) {
        std::memmove(answer, answer + 11, size_t(data));
        *code = data;
        return true;
    }
    // Two points a byte, the earlier in the high nibble: point k to bit k.
    const int points = 2 * data;
    const int out = (points + 7) / 8;
    unsigned char bits[AnswerBufferSize / 2];
    std::memset(bits, 0, size_t(out));
    for (int k = 0; k < points; ++k) {
        const unsigned char byte = answer[11 + k / 2];
        const bool on = (k % 2 == 0 ? (byte >> 4) : byte) & 1;
        if (on)
            bits[k / 8] = static_cast<unsigned char>(bits[k / 8] | (1u << (k % 8)));
    }
    std::memcpy(answer, bits, size_t(out));
    *code = out;
    return true;
}
