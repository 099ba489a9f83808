/*
 * Builds the request blocks and checks their answers in buffers the caller owns, keeping no state.
 * An enquiry and its reply open the exchange; a block from one of the build functions follows.
 * While the answer arrives, announcedLength and isComplete tell how much is still to come, and
 * check then compares it with the request that was sent.
 */
#include "KoyoFrames.h"

#include <cstring>

namespace KoyoFrames {

namespace {

unsigned char *putAddress(unsigned char *p, int address)
{
    *p++ = quint8(address >> 8);
    *p++ = quint8(address);
    return p;
}

// The exclusive-or skips SOH and is taken before ETB is added. Reading one word at address 0
// covers 40 01 00 00 01, which gives 40.
int finish(unsigned char *out, unsigned char *p)
{
    const quint8 x = xorOf(out + 1, int(p - out - 1));
    *p++ = ETB;
    *p++ = x;
    return int(p - out);
}

} // namespace

quint8 xorOf(const unsigned char *data, int len)
{
    quint8 x = 0;
    for (int i = 0; i < len; ++i)
        x ^= data[i];
    return x;
}

// Station 1 is sent as 0x21; isReply expects the same shifted number back.
void enquiry(unsigned char *out, int station)
{
    out[0] = EOT;
    out[1] = 0x4B;
    out[2] = quint8(station + 0x20);
    out[3] = ENQ;
}

bool isReply(const unsigned char *reply, int station)
{
    return reply[0] == 0x4B && reply[1] == quint8(station + 0x20) && reply[2] == ACK;
}

// The word count lands at offset 5, where check reads it again to size the answer.
int buildRead(unsigned char *out, int address, int words)
{
    if (address < 0 || address > 0xFFFF || words <= 0 || words > MaxWords)
        return 0;
    unsigned char *p = out;
    *p++ = SOH;
    *p++ = ReadCommand;
    *p++ = 0x01;
    p = putAddress(p, address);
    *p++ = quint8(words);
    return finish(out, p);
}

int buildWordWrite(unsigned char *out, int address, const unsigned char *data, int words)
{
    if (!data || address < 0 || address > 0xFFFF || words <= 0 || words > MaxWords)
        return 0;
    unsigned char *p = out;
    *p++ = SOH;
    *p++ = WriteCommand;
    *p++ = 0x01;
    p = putAddress(p, address);
    *p++ = quint8(words);
    std::memcpy(p, data, size_t(2 * words));
    p += 2 * words;
    return finish(out, p);
}

// A bit block has no count byte, which makes it 7 bytes long, the shortest request check accepts.
int buildBitWrite(unsigned char *out, int address, bool on)
{
    if (address < 0 || address > 0xFFFF)
        return 0;
    unsigned char *p = out;
    *p++ = SOH;
    *p++ = on ? SetBit : ResetBit;
    *p++ = 0x01;
    p = putAddress(p, address);
    return finish(out, p);
}

int announcedLength(const unsigned char *answer, int len)
{
    return len < 4 ? 0 : (answer[2] | answer[3] << 8) + 6;
}

bool isComplete(const unsigned char *answer, int len)
{
    return len >= MinAnswer && len == announcedLength(answer, len) && answer[len - 2] == ETX;
}

// One word read is answered with 11 bytes: L is 5, so L + 6 is the whole length and L - 3 the 2
// data bytes.
int check(const unsigned char *request, int requestLen, unsigned char *answer, int len)
{
    if (!request || requestLen < 7 || !answer || len <= 0)
        return Malformed;
    if (len == 1)
        return answer[0] == NAK ? Nak : Malformed;
    if (len < MinAnswer)
        return Malformed;
    // L below 3 is refused, so the data length L - 3 cannot become negative.
    const int l = answer[2] | answer[3] << 8;
    if (answer[0] != SOH || l < 3 || l + 6 != len || answer[len - 2] != ETX)
        return Malformed;
    // Covers the length field up to the byte before ETX, leaving out SOH and the byte after it.
    if (xorOf(answer + 2, len - 4) != answer[len - 1])
        return CheckWrong;
    const quint16 acknowledged = quint16(answer[4] | answer[5] << 8);
    switch (request[1]) {
    case WriteCommand:
        return acknowledged == WordsWritten ? 0 : CheckWrong;
    // Either bit acknowledgement is accepted for both commands.
    case SetBit:
    case ResetBit:
        return acknowledged == BitSet || acknowledged == BitReset ? 0 : CheckWrong;
    case ReadCommand:
        break;
    default:
        return Malformed;
    }
    // Exactly the words asked for.
    if (l - 3 != 2 * request[5])
        return Malformed;
    // Source and target overlap once there are more than 7 data bytes, so memcpy would not do.
    std::memmove(answer, answer + 7, size_t(l - 3));
    return l - 3;
}

} // namespace KoyoFrames
