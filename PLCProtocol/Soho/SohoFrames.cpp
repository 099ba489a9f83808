/*
 * Builds request frames and checks answers without any state of its own: everything works on
 * buffers of the caller. build() lays out the plain bytes, takes their CRC and only then doubles
 * each DLE on the way out; check() goes the other way and undoubles the body before it compares
 * the CRC. check() also needs the request as it was sent, because the expected command, word count
 * and addresses are read back from it.
 */
#include "SohoFrames.h"

namespace SohoFrames {

namespace {

// Undoubles data[from, to) into out; the bytes written, -1 for a lone DLE.
int undouble(const unsigned char *data, int from, int to, unsigned char *out)
{
    // 10 10 05 becomes 10 05, while 10 05 gives -1.
    int n = 0;
    for (int i = from; i < to; ++i) {
        if (data[i] == DLE) {
            if (i + 1 >= to || data[i + 1] != DLE)
                return -1;
            ++i;
        }
        out[n++] = data[i];
    }
    return n;
}

unsigned char *put(unsigned char *p, unsigned char byte)
{
    *p++ = byte;
    if (byte == DLE)
        *p++ = DLE;
    return p;
}

quint16 word(const unsigned char *p)
{
    return quint16(p[0] << 8 | p[1]);
}

} // namespace

quint16 crc(const unsigned char *data, int len)
{
    quint16 value = 0;
    for (int i = 0; i < len; ++i) {
        // Each byte enters at the high end: a lone 0x01 reaches 0x8000 after seven shifts, and the
        // eighth gives 0x8821.
        value ^= quint16(data[i] << 8);
        for (int b = 0; b < 8; ++b)
            value = (value & 0x8000) ? quint16((value << 1) ^ 0x8821) : quint16(value << 1);
    }
    return value;
}

int findFrameStart(const unsigned char *data, int len)
{
    for (int i = 0; i + 1 < len; ++i) {
        if (data[i] == DLE && data[i + 1] == STX)
            return i;
    }
    return len;
}

int doubledPairs(const unsigned char *data, int from, int to)
{
    int pairs = 0;
    for (int i = from; i + 1 < to; ++i) {
        if (data[i] == DLE && data[i + 1] == DLE) {
            ++pairs;
            // The second DLE must not open another pair: four in a row count as two pairs, three
            // as one.
            ++i;
        }
    }
    return pairs;
}

int build(unsigned char *out, quint8 area, int first, int words, const quint16 *values)
{
    // Address 0xFFFF is still allowed: one word from there passes, two give 0.
    if (words <= 0 || words > MaxWords || first < 0 || first + words > 0x10000)
        return 0;
    unsigned char plain[4 + 4 * MaxWords];
    int n = 0;
    plain[n++] = values ? WriteCommand : ReadCommand;
    plain[n++] = 0x24;
    plain[n++] = quint8(words);
    plain[n++] = area;
    for (int i = 0; i < words; ++i) {
        const int address = first + i;
        plain[n++] = quint8(address >> 8);
        plain[n++] = quint8(address);
        if (values) {
            plain[n++] = quint8(values[i] >> 8);
            plain[n++] = quint8(values[i]);
        }
    }
    // Taken before doubling; the two CRC bytes themselves go out undoubled, even when one equals
    // DLE.
    const quint16 sum = crc(plain, n);
    unsigned char *p = out;
    *p++ = DLE;
    *p++ = STX;
    // A count of 16 is the byte 0x10 and so leaves as 10 10.
    for (int i = 0; i < n; ++i)
        p = put(p, plain[i]);
    *p++ = DLE;
    *p++ = ETX;
    *p++ = quint8(sum >> 8);
    *p++ = quint8(sum);
    return int(p - out);
}

int check(const unsigned char *request, int requestLen, unsigned char *answer, int len)
{
    if (!request || !answer || requestLen < HeadSize + TrailerSize || requestLen > MaxFrame || len < 10
        || len > MaxFrame + 4)
        return Malformed;
    unsigned char asked[MaxFrame];
    const int askedLen = undouble(request, 2, requestLen - TrailerSize, asked);
    if (askedLen < 4)
        return Malformed;
    const bool write = asked[0] == WriteCommand;
    const int words = asked[2];
    if (answer[0] != DLE || answer[1] != STX || answer[len - 4] != DLE || answer[len - 3] != ETX
        || answer[2] != asked[0])
        return Malformed;
    // Head and undoubled body, as the CRC covers them.
    unsigned char plain[MaxFrame + 4];
    for (int i = 0; i < 4; ++i)
        plain[i] = answer[2 + i];
    const int body = undouble(answer, HeadSize, len - TrailerSize, plain + 4);
    if (body < 0 || crc(plain, 4 + body) != word(answer + len - 2))
        return CrcWrong;
    // A good write answer carries exactly one body byte, 11 - 10.
    if (write)
        return answer[4] != GoodStatus ? StatusWrong : (body == WriteAnswerSize - 10 ? 0 : Malformed);
    if (body != 4 * words)
        return Malformed;
    // Each word after its echoed address.
    for (int i = 0; i < words; ++i) {
        // Read from the copy in plain, since the values overwrite the start of answer.
        const unsigned char *item = plain + 4 + 4 * i;
        if (item[0] != asked[4 + 2 * i] || item[1] != asked[5 + 2 * i])
            return Malformed;
        answer[2 * i] = item[3];
        answer[2 * i + 1] = item[2];
    }
    return 2 * words;
}

} // namespace SohoFrames
