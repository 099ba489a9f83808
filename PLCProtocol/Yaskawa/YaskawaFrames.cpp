/*
 * Builds the two kinds of register request and tests answers against them. The builders write into
 * a caller's buffer and return the frame length, or 0 when the arguments do not fit. The Matches
 * functions are a quick test of whether a datagram belongs to a request; the Check functions go on
 * to the counts and then move read registers to the front of the buffer. No state is kept, so the
 * request bytes are the only record of what was asked.
 */
#include "YaskawaFrames.h"

#include <cstring>

namespace YaskawaFrames {

namespace {

// Fills bytes 6 to 19, which puts the area code at byte 20, where mp23Matches compares it.
const unsigned char kMp23Fixed[14] = { 0x07, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00 };

unsigned char *put16(unsigned char *p, unsigned v)
{
    *p++ = quint8(v);
    *p++ = quint8(v >> 8);
    return p;
}

unsigned char *put32(unsigned char *p, quint32 v)
{
    // The low half goes first, so 0x00012345 becomes 45 23 01 00.
    p = put16(p, v & 0xFFFF);
    return put16(p, v >> 16);
}

// The function echoed, or an error answer (above 0x80) in its place.
bool answersFunction(unsigned char asked, unsigned char answered)
{
    return answered == asked || answered > 0x80;
}

unsigned get16(const unsigned char *p)
{
    return unsigned(p[0]) | unsigned(p[1]) << 8;
}

} // namespace

// out needs room for 30 + 2 * 255 = 540 bytes in the largest write; null data means a read.
int buildMp23(unsigned char *out, quint8 areaCode, int reg, int words, const unsigned char *data)
{
    if (reg < 0 || reg > 0xFFFF || words <= 0 || words > MaxWords)
        return 0;
    const int total = Mp23HeadSize + (data ? 2 * words : 0);
    unsigned char *p = out;
    *p++ = 0x00;
    *p++ = 0x7F;
    if (data) {
        // The field leaves out the first four bytes: a write of 2 registers has 34 - 4 = 30 and
        // sends 1E 00, while a read has 26 and sends 00 1A.
        p = put16(p, unsigned(total - 4));
    } else {
        *p++ = quint8((total - 4) >> 8);
        *p++ = quint8(total - 4);
    }
    *p++ = data ? Mp23Write : Mp23Read;
    *p++ = 0x00;
    std::memcpy(p, kMp23Fixed, sizeof kMp23Fixed);
    p += sizeof kMp23Fixed;
    *p++ = areaCode;
    *p++ = 0x10;
    p = put16(p, unsigned(reg));
    p = put32(p, 0);
    p = put16(p, unsigned(words));
    if (data) {
        std::memcpy(p, data, size_t(2 * words));
        p += 2 * words;
    }
    return int(p - out);
}

// out needs room for up to 26 + 2 * 255 = 536 bytes; null data selects the read function.
int buildMp3(unsigned char *out, quint8 serial, char letter, quint32 start, int words, const unsigned char *data)
{
    if (words <= 0 || words > MaxWords)
        return 0;
    const int dataLen = data ? 2 * words : 0;
    unsigned char *p = out;
    *p++ = 0x11;
    *p++ = serial;
    p = put32(p, 0);
    p = put16(p, unsigned(Mp3HeadSize + dataLen));
    p = put32(p, 0);
    // Counts from the 0x43 byte on: 12 bytes up to and including the register count, plus the
    // data.
    p = put16(p, unsigned(12 + dataLen));
    *p++ = 0x43;
    *p++ = data ? Mp3Write : Mp3Read;
    *p++ = 0x10;
    *p++ = 0x00;
    *p++ = quint8(letter);
    *p++ = 0x00;
    p = put32(p, start);
    p = put16(p, unsigned(words));
    if (data) {
        std::memcpy(p, data, size_t(dataLen));
        p += dataLen;
    }
    return int(p - out);
}

bool mp23Matches(const unsigned char *request, int requestLen, const unsigned char *answer, int len)
{
    if (!request || requestLen < Mp23HeadSize || !answer || len < Mp23WriteAnswer || answer[4] != request[4])
        return false;
    if (request[4] == Mp23Write)
        return true;
    // Bytes 20 to 23 hold the area code, 0x10 and the register, so an answer to a read of another
    // register is turned away.
    return len >= Mp23HeadSize && std::memcmp(answer + 20, request + 20, 4) == 0;
}

bool mp3Matches(const unsigned char *request, int requestLen, const unsigned char *answer, int len)
{
    // The length field must equal the datagram size, and len > 15 guards the read of the function
    // byte, since Mp3MinAnswer alone is only 13.
    return request && requestLen >= Mp3HeadSize && answer && len >= Mp3MinAnswer && answer[0] == Mp3Answer
        && int(get16(answer + 6)) == len && len > 15 && answersFunction(request[15], answer[15]);
}

int mp23Check(const unsigned char *request, int requestLen, unsigned char *answer, int len)
{
    if (!mp23Matches(request, requestLen, answer, len))
        return Wrong;
    if (request[4] == Mp23Write)
        return len == Mp23WriteAnswer ? 0 : Wrong;
    // The count comes from the request, not the answer: for 2 registers the answer must also say 2
    // and be 34 bytes long.
    const int words = int(get16(request + 28));
    if (int(get16(answer + 28)) != words || len != Mp23HeadSize + 2 * words)
        return Wrong;
    // Source and target overlap once more than 15 registers are moved, hence memmove. The head is
    // overwritten, so the same buffer cannot be checked twice.
    std::memmove(answer, answer + Mp23HeadSize, size_t(2 * words));
    return 2 * words;
}

int mp3Check(const unsigned char *request, int requestLen, unsigned char *answer, int len)
{
    if (!request || requestLen < Mp3HeadSize || !answer)
        return Wrong;
    if (len < Mp3MinAnswer)
        return Wrong;
    if (answer[0] != Mp3Answer || len <= 15 || !answersFunction(request[15], answer[15]))
        return Foreign;
    if (int(get16(answer + 6)) != len)
        return Wrong;
    // Tested before the counts, so that a short error answer is reported as Refused and not as
    // CountWrong.
    if (answer[15] > 0x80)
        return Refused;
    const unsigned words = get16(request + 24);
    // A write answer carries its count at byte 24 like the request, but a read answer has it at
    // byte 20, right before the data.
    if (request[15] == Mp3Write)
        return len >= Mp3HeadSize && get16(answer + 24) == words ? 0 : CountWrong;
    if (len != Mp3ReadDataAt + int(2 * words) || get16(answer + 20) != words)
        return CountWrong;
    std::memmove(answer, answer + Mp3ReadDataAt, size_t(2 * words));
    return int(2 * words);
}

} // namespace YaskawaFrames
