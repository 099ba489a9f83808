#include "SlaveFrameLength.h"

#include <algorithm>

namespace {

enum class Layout { None, Mbap, Tpkt, FinsTcp, FinsUdp, Ppi, Rtu, Ascii, StxEtx, HostLink, McBinary, McAscii, Ntlink,
                    Fx5uSerial };

constexpr int AnswerLengthByte = 1;
constexpr int LongestFrame = 2048;

Layout layoutOf(int protocolId)
{
    switch (protocolId) {
    case 4: case 71: case 81:          // Modbus TCP and the controllers speaking it
        return Layout::Mbap;
    case 26: case 27: case 28: case 29: // S7 over ISO on TCP
        return Layout::Tpkt;
    case 18:
        return Layout::FinsTcp;
    case 61:                           // FINS as one UDP datagram a request
        return Layout::FinsUdp;
    case 20: case 49:                  // S7-200 point to point
        return Layout::Ppi;
    case 1: case 70: case 45: case 46: case 14: case 54:
        return Layout::Rtu;
    case 52: case 53:
        return Layout::Ascii;
    case 2: case 3: case 5:            // the G-series monitor protocol
    case 40: case 41: case 42:         // FX programming port
        return Layout::StxEtx;
    case 17: case 19:                  // Host Link, also carrying FINS
        return Layout::HostLink;
    case 36: case 51:                  // MC protocol, 3E or 4E frames, binary
        return Layout::McBinary;
    case 37: case 50:                  // the same in ASCII
        return Layout::McAscii;
    case 80:                           // NT Link: code, 16-bit length, body
        return Layout::Ntlink;
    case 43:                           // FX5U serial: MC 4C frames in ASCII
        return Layout::Fx5uSerial;
    default:
        return Layout::None;
    }
}

int bigEndian16(const unsigned char *p)
{
    return (int(p[0]) << 8) | int(p[1]);
}

long long bigEndian32(const unsigned char *p)
{
    return (static_cast<long long>(bigEndian16(p)) << 16) | bigEndian16(p + 2);
}

int withAnswerByte(long long frame, int have)
{
    if (frame <= 0 || frame + AnswerLengthByte > LongestFrame)
        return SlaveFrameLength::OutOfStep;
    const int whole = int(frame) + AnswerLengthByte;
    return have >= whole ? whole : SlaveFrameLength::NeedMore;
}

int mbap(const unsigned char *d, int n)
{
    constexpr int Header = 6;
    return n < Header ? SlaveFrameLength::NeedMore : withAnswerByte(Header + bigEndian16(d + 4), n);
}

int tpkt(const unsigned char *d, int n)
{
    constexpr int Header = 4;
    if (d[0] != 3)
        return SlaveFrameLength::OutOfStep;
    if (n < Header)
        return SlaveFrameLength::NeedMore;
    const int total = bigEndian16(d + 2);
    return total < Header ? SlaveFrameLength::OutOfStep : withAnswerByte(total, n);
}

int finsTcp(const unsigned char *d, int n)
{
    constexpr int Header = 8;
    static const unsigned char magic[] = { 'F', 'I', 'N', 'S' };
    if (!std::equal(d, d + std::min(n, 4), magic))
        return SlaveFrameLength::OutOfStep;
    return n < Header ? SlaveFrameLength::NeedMore : withAnswerByte(Header + bigEndian32(d + 4), n);
}

int ppi(const unsigned char *d, int n)
{
    switch (d[0]) {
    case 0xE5:                         // short acknowledge
        return withAnswerByte(1, n);
    case 0x10:                         // fixed-length frame
        return withAnswerByte(6, n);
    case 0x68:                         // variable length: 68 LE LEr 68 ... FCS 16
        if (n < 4)
            return SlaveFrameLength::NeedMore;
        if (d[2] != d[1] || d[3] != 0x68)
            return SlaveFrameLength::OutOfStep;
        return withAnswerByte(int(d[1]) + 6, n);
    default:
        return SlaveFrameLength::OutOfStep;
    }
}

// A Modbus RTU request's length by its function: fixed, or a fixed part
// plus the byte count found at `countAt`. Lengths include station and CRC.
struct RtuRule
{
    int function;
    int fixed;
    int countAt;
};

constexpr RtuRule RtuRules[] = {
    { 1, 8, -1 },  { 2, 8, -1 },  { 3, 8, -1 },  { 4, 8, -1 },  { 5, 8, -1 },  { 6, 8, -1 },
    { 7, 4, -1 },  { 11, 4, -1 }, { 12, 4, -1 }, { 17, 4, -1 }, // no data at all
    { 15, 9, 6 },  { 16, 9, 6 },                                 // start, quantity, count, values
    { 20, 5, 2 },  { 21, 5, 2 },                                 // count, then the sub-requests
    { 22, 10, -1 },                                              // address, AND mask, OR mask
    { 23, 13, 10 },                                              // read and write ranges, count, values
    { 24, 6, -1 },                                               // FIFO pointer address
};

int rtu(const unsigned char *d, int n)
{
    if (n < 2)
        return SlaveFrameLength::NeedMore;
    const int function = d[1];
    if (function == 8) {
        // Diagnostics: sub-function 0 echoes data of any length, which no
        // header tells; every other sub-function carries one word.
        if (n < 4)
            return SlaveFrameLength::NeedMore;
        return bigEndian16(d + 2) == 0 ? n : withAnswerByte(8, n);
    }
    if (function == 43) {
        // Only the device identification read (MEI type 14) has a fixed form.
        if (n < 3)
            return SlaveFrameLength::NeedMore;
        return d[2] == 0x0E ? withAnswerByte(7, n) : n;
    }
    for (const RtuRule &rule : RtuRules) {
        if (rule.function != function)
            continue;
        if (rule.countAt < 0)
            return withAnswerByte(rule.fixed, n);
        if (n <= rule.countAt)
            return SlaveFrameLength::NeedMore;
        return withAnswerByte(rule.fixed + int(d[rule.countAt]), n);
    }
    return n;                          // a function of its own: the receive is the request
}

int ascii(const unsigned char *d, int n)
{
    if (d[0] != ':')
        return SlaveFrameLength::OutOfStep;
    const unsigned char *end = d + n;
    const unsigned char *lf = std::find(d, end, '\n');
    if (lf == end)
        return n >= LongestFrame ? SlaveFrameLength::OutOfStep : SlaveFrameLength::NeedMore;
    return withAnswerByte(lf - d + 1, n);
}

constexpr unsigned char Stx = 0x02;
constexpr unsigned char Etx = 0x03;
constexpr unsigned char Enq = 0x05;
constexpr unsigned char Ack = 0x06;
constexpr unsigned char Nak = 0x15;
constexpr int SumChars = 2;

// STX, text, ETX, a two-character sum; a bare ENQ (requests) or ACK / NAK
// (answers) is a frame of its own. `extra` is what follows the frame.
int stxEtx(const unsigned char *d, int n, bool answer, int extra)
{
    if (d[0] == (answer ? Ack : Enq) || (answer && d[0] == Nak))
        return withAnswerByte(1, n + AnswerLengthByte - extra);
    if (d[0] != Stx)
        return SlaveFrameLength::OutOfStep;
    const unsigned char *end = d + n;
    const unsigned char *etx = std::find(d + 1, end, Etx);
    if (etx == end)
        return n >= LongestFrame ? SlaveFrameLength::OutOfStep : SlaveFrameLength::NeedMore;
    return withAnswerByte(etx - d + 1 + SumChars, n + AnswerLengthByte - extra);
}

// "@" ... FCS "*" CR.
int hostLink(const unsigned char *d, int n, int extra)
{
    if (d[0] != '@')
        return SlaveFrameLength::OutOfStep;
    for (int i = 1; i + 1 < n; ++i) {
        if (d[i] == '*' && d[i + 1] == '\r')
            return withAnswerByte(i + 2, n + AnswerLengthByte - extra);
    }
    return n >= LongestFrame ? SlaveFrameLength::OutOfStep : SlaveFrameLength::NeedMore;
}

int hexDigits(const unsigned char *p, int count)
{
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const int c = p[i];
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0)
            return -1;
        value = value * 16 + digit;
    }
    return value;
}

// MC protocol frames: the subheader tells 3E (50 00 / D0 00) or 4E (54 00 /
// D4 00, with a serial number), the data length follows the routing fields.
int mcBinary(const unsigned char *d, int n, bool answer, int extra)
{
    const unsigned char three = answer ? 0xD0 : 0x50;
    const unsigned char four = answer ? 0xD4 : 0x54;
    if (d[0] != three && d[0] != four)
        return SlaveFrameLength::OutOfStep;
    const int lengthAt = d[0] == three ? 7 : 11;
    if (n < lengthAt + 2)
        return SlaveFrameLength::NeedMore;
    const int data = int(d[lengthAt]) | (int(d[lengthAt + 1]) << 8);
    return withAnswerByte(lengthAt + 2 + data, n + AnswerLengthByte - extra);
}

int mcAscii(const unsigned char *d, int n, bool answer, int extra)
{
    static const char *const subheaders[2][2] = { { "5000", "5400" }, { "D000", "D400" } };
    const char *three = subheaders[answer][0];
    const char *four = subheaders[answer][1];
    const int have = std::min(n, 4);
    const bool isThree = std::equal(d, d + have, three);
    const bool isFour = std::equal(d, d + have, four);
    if (!isThree && !isFour)
        return SlaveFrameLength::OutOfStep;
    if (n < 4)
        return SlaveFrameLength::NeedMore;
    const int lengthAt = isThree ? 14 : 22;
    if (n < lengthAt + 4)
        return SlaveFrameLength::NeedMore;
    const int data = hexDigits(d + lengthAt, 4);
    return data < 0 ? SlaveFrameLength::OutOfStep : withAnswerByte(lengthAt + 4 + data, n + AnswerLengthByte - extra);
}

// A FINS datagram carries no length: its command tells it. A memory read
// is the 10-byte header, the command, area, address and count; a write adds
// its items, a byte each in a bit area (codes below 0x80), a word each in a
// word area. Other commands keep the receive whole, as before.
int finsUdp(const unsigned char *d, int n)
{
    constexpr int Header = 10;
    constexpr int MemoryCommand = Header + 8;
    if ((d[0] & 0xC0) != 0x80)         // a command frame, not an answer
        return SlaveFrameLength::OutOfStep;
    if (n < Header + 2)
        return SlaveFrameLength::NeedMore;
    const int command = bigEndian16(d + Header);
    if (command != 0x0101 && command != 0x0102)
        return n;
    if (n < MemoryCommand)
        return SlaveFrameLength::NeedMore;
    if (command == 0x0101)
        return withAnswerByte(MemoryCommand, n);
    const int unit = (d[Header + 2] & 0x80) ? 2 : 1;
    return withAnswerByte(MemoryCommand + unit * bigEndian16(d + Header + 6), n);
}

// ENQ, "F9", station, "00FF00", command and subcommand, the device and
// count fields, the data, a two-character sum; no end mark. Reads are
// fixed; a batch write carries its count after the device (one character
// a bit, four a word, eight a double word), a random write before it (word
// points, double-word points).
int fx5uSerial(const unsigned char *d, int n)
{
    constexpr int Text = 1;            // after ENQ
    constexpr int CommandAt = Text + 10;
    constexpr int Fields = Text + 30;
    constexpr int Sum = 2;
    if (d[0] != Enq)
        return SlaveFrameLength::OutOfStep;
    static const unsigned char identifier[] = { 'F', '9' };
    if (!std::equal(d + 1, d + std::min(n, 3), identifier))
        return SlaveFrameLength::OutOfStep;
    if (n < CommandAt + 8)
        return SlaveFrameLength::NeedMore;
    const auto command = [d](const char *text) { return std::equal(text, text + 8, d + CommandAt); };
    if (command("04010000") || command("04010001") || command("04030000"))
        return withAnswerByte(Fields + Sum, n);
    const bool batch = command("14010000") || command("14010001");
    if (!batch && !command("14020000"))
        return n;                      // a command of its own: the receive is the request
    if (n < Fields)
        return SlaveFrameLength::NeedMore;
    int data = 0;
    if (batch) {
        const int points = hexDigits(d + Fields - 4, 4);
        const bool bits = d[CommandAt + 7] == '1';
        const bool doubleWords = std::equal(d + Text + 18, d + Text + 20, "LN")
                                 || std::equal(d + Text + 18, d + Text + 20, "LZ");
        data = points < 0 ? -1 : points * (bits ? 1 : doubleWords ? 8 : 4);
    } else {
        const int words = hexDigits(d + Text + 18, 2);
        const int doubleWords = hexDigits(d + Text + 20, 2);
        data = words < 0 || doubleWords < 0 ? -1 : 4 * words + 8 * doubleWords;
    }
    return data < 0 ? SlaveFrameLength::OutOfStep : withAnswerByte(Fields + data + Sum, n);
}

// Answers carry no length byte behind them: their whole length without it.
int answerLength(int whole)
{
    return whole > 0 ? whole - AnswerLengthByte : whole;
}

// FX5U answers: STX, text, ETX and sum for a read; ACK and the ten
// characters of the routing echo for a write; NAK, the echo and a
// four-digit error code for a refusal.
int fx5uSerialAnswer(const unsigned char *d, int n)
{
    constexpr int Echo = 10;
    constexpr int ErrorCode = 4;
    if (d[0] == Stx)
        return answerLength(stxEtx(d, n, true, 0));
    if (d[0] != Ack && d[0] != Nak)
        return SlaveFrameLength::OutOfStep;
    const int whole = 1 + Echo + (d[0] == Nak ? ErrorCode : 0);
    return n >= whole ? whole : SlaveFrameLength::NeedMore;
}

int answerOfLength(long long frame, int have)
{
    if (frame <= 0 || frame > LongestFrame)
        return SlaveFrameLength::OutOfStep;
    return have >= frame ? int(frame) : SlaveFrameLength::NeedMore;
}

// Code byte, then the count of the bytes after the count (sum included).
int ntlink(const unsigned char *d, int n, int extra)
{
    constexpr int Header = 3;
    if (n < Header)
        return SlaveFrameLength::NeedMore;
    return withAnswerByte(Header + bigEndian16(d + 1), n + AnswerLengthByte - extra);
}

// A Modbus RTU answer by its function: an exception, a byte count after
// the function, or a fixed echo; station and CRC included.
int rtuAnswer(const unsigned char *d, int n)
{
    constexpr int Crc = 2;
    if (n < 2)
        return SlaveFrameLength::NeedMore;
    const int function = d[1];
    int whole = 0;
    if (function & 0x80) {
        whole = 3 + Crc;
    } else if ((function >= 1 && function <= 4) || function == 12 || function == 17 || function == 20
               || function == 21 || function == 23) {
        if (n < 3)
            return SlaveFrameLength::NeedMore;
        whole = 3 + int(d[2]) + Crc;
    } else if (function == 5 || function == 6 || function == 8 || function == 11 || function == 15
               || function == 16) {
        whole = 6 + Crc;
    } else if (function == 7) {
        whole = 3 + Crc;
    } else if (function == 22) {
        whole = 8 + Crc;
    } else {
        return SlaveFrameLength::Unknown;
    }
    return n >= whole ? whole : SlaveFrameLength::NeedMore;
}

// A FINS answer datagram tells no length, and needs none: one read of the
// link is one datagram, so what it brought is the whole answer, even one
// the slave's length byte does not give (a refusal carries its end code
// only). Reading on would wait out the link's time-out and glue a later
// datagram to it.
int finsUdpAnswer(const unsigned char *d, int n)
{
    constexpr int ResponseBit = 0x40;
    return (d[0] & ResponseBit) ? n : SlaveFrameLength::OutOfStep;
}

} // namespace

bool SlaveFrameLength::isFramed(int protocolId)
{
    return layoutOf(protocolId) != Layout::None;
}

int SlaveFrameLength::of(int protocolId, const unsigned char *data, int length)
{
    if (!data || length <= 0)
        return NeedMore;
    switch (layoutOf(protocolId)) {
    case Layout::Mbap: return mbap(data, length);
    case Layout::Tpkt: return tpkt(data, length);
    case Layout::FinsTcp: return finsTcp(data, length);
    case Layout::Ppi: return ppi(data, length);
    case Layout::Rtu: return rtu(data, length);
    case Layout::Ascii: return ascii(data, length);
    case Layout::StxEtx: return stxEtx(data, length, false, AnswerLengthByte);
    case Layout::HostLink: return hostLink(data, length, AnswerLengthByte);
    case Layout::McBinary: return mcBinary(data, length, false, AnswerLengthByte);
    case Layout::McAscii: return mcAscii(data, length, false, AnswerLengthByte);
    case Layout::Ntlink: return ntlink(data, length, AnswerLengthByte);
    case Layout::FinsUdp: return finsUdp(data, length);
    case Layout::Fx5uSerial: return fx5uSerial(data, length);
    case Layout::None: break;
    }
    return length;
}

int SlaveFrameLength::answerOf(int protocolId, const unsigned char *data, int length)
{
    if (!data || length <= 0)
        return NeedMore;
    // The answer's own length: as a request's with no length byte to wait for.
    switch (layoutOf(protocolId)) {
    case Layout::Mbap:
        return length < 6 ? NeedMore : answerOfLength(6 + bigEndian16(data + 4), length);
    case Layout::Tpkt:
        if (data[0] != 3)
            return OutOfStep;
        return length < 4 ? NeedMore : answerOfLength(bigEndian16(data + 2), length);
    case Layout::FinsTcp:
        if (!std::equal(data, data + std::min(length, 4), "FINS"))
            return OutOfStep;
        return length < 8 ? NeedMore : answerOfLength(8 + bigEndian32(data + 4), length);
    case Layout::StxEtx: return answerLength(stxEtx(data, length, true, 0));
    case Layout::HostLink: return answerLength(hostLink(data, length, 0));
    case Layout::McBinary: return answerLength(mcBinary(data, length, true, 0));
    case Layout::McAscii: return answerLength(mcAscii(data, length, true, 0));
    case Layout::Ntlink: return answerLength(ntlink(data, length, 0));
    case Layout::Rtu: return rtuAnswer(data, length);
    case Layout::FinsUdp: return finsUdpAnswer(data, length);
    case Layout::Fx5uSerial: return fx5uSerialAnswer(data, length);
    default:
        return Unknown;
    }
}
