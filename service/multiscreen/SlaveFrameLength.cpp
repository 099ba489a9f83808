#include "SlaveFrameLength.h"

#include <algorithm>

namespace {

enum class Layout { None, Mbap, Tpkt, FinsTcp, FinsUdp, Ppi, Rtu, Ascii, StxEtx, HostLink, McBinary, McAscii, Ntlink,
                    Fx5uSerial, Bx300Rtu, RtuLink, RtuLinkLong, MonitorTcp, BriskSerial, KoyoK, YaskawaMp23,
                    YaskawaMp3, AiBus, KeyenceText, Mewtocol, Fatek, MasterK, Fam3Serial, Fam3Tcp };

constexpr int AnswerLengthByte = 1;
constexpr int LongestFrame = 2048;

Layout layoutOf(int protocolId)
{
    switch (protocolId) {
    case 4: case 71: case 81:          // Modbus TCP and the controllers speaking it
    case 10: case 11:                  // the maker's Bx300 and G3M over Modbus TCP
    case 21: case 22: case 23: case 24: case 82: // their link lists, in MBAP frames too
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
    case 12: case 13:                  // the maker's VD drives and SV250 servos
        return Layout::Rtu;
    case 6:                            // Bx300: Modbus RTU under its own function codes
        return Layout::Bx300Rtu;
    case 7: case 8: case 9:            // link lists on Modbus RTU, one-byte counts
        return Layout::RtuLink;
    case 30:                           // the same with the long header (G5M)
        return Layout::RtuLinkLong;
    case 31: case 72:                  // G5M and Brisk monitor over TCP: a total length first
        return Layout::MonitorTcp;
    case 73:
        return Layout::BriskSerial;
    case 38:
        return Layout::KoyoK;
    case 55:
        return Layout::YaskawaMp23;
    case 84:
        return Layout::YaskawaMp3;
    case 56:
        return Layout::AiBus;
    case 47: case 48:                  // KV text commands, serial and TCP
        return Layout::KeyenceText;
    case 15:                           // Mewtocol, serial and Ethernet
        return Layout::Mewtocol;
    case 44:
        return Layout::Fatek;
    case 57:
        return Layout::MasterK;
    case 58:
        return Layout::Fam3Serial;
    case 59:
        return Layout::Fam3Tcp;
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

// `function`: the request's code, or the standard one it stands for.
int rtuOf(const unsigned char *d, int n, int function)
{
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

int rtu(const unsigned char *d, int n)
{
    return n < 2 ? SlaveFrameLength::NeedMore : rtuOf(d, n, d[1]);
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

// The frame up to and including the first `mark` (of `markLength` bytes)
// from `from` on: NeedMore while it has not come, OutOfStep past the
// longest frame. `extra` is what follows the frame (the answer-length byte of
// a request, none for an answer).
int untilMark(const unsigned char *d, int n, const char *mark, int markLength, int from, int extra)
{
    const auto *m = reinterpret_cast<const unsigned char *>(mark);
    for (int i = from; i + markLength <= n; ++i) {
        if (std::equal(m, m + markLength, d + i))
            return withAnswerByte(i + markLength, n + AnswerLengthByte - extra);
    }
    return n >= LongestFrame ? SlaveFrameLength::OutOfStep : SlaveFrameLength::NeedMore;
}

// A Bx300 function code as the standard one it stands for.
int bx300Standard(int function)
{
    if ((function & 0xF0) == 0x20 || (function & 0xF0) == 0x30)
        return function & 0x0F;
    return function == 0x40 ? 16 : function;
}

constexpr int DefineList = 0x60;
constexpr int ReadList = 0x61;

// A link list on Modbus RTU: station, 0x60 (define) or 0x61 (read), the
// sequence number and the bit and word counts (one byte each, or two with
// the long header), for a define its entries (two bytes each), the CRC.
int rtuLink(const unsigned char *d, int n, bool longHeader)
{
    const int header = longHeader ? 7 : 5;
    if (n < 1 + header)
        return SlaveFrameLength::NeedMore;
    if (d[1] == ReadList)
        return withAnswerByte(1 + header + 2, n);
    const int bits = longHeader ? bigEndian16(d + 4) : d[4];
    const int words = longHeader ? bigEndian16(d + 6) : d[5];
    return withAnswerByte(1 + header + 2 * (bits + words) + 2, n);
}

// The answer to either list request: the header as sent, the bits packed a
// byte for eight, the words, the CRC.
int rtuLinkAnswer(const unsigned char *d, int n, bool longHeader)
{
    const int header = longHeader ? 7 : 5;
    if (n < 1 + header)
        return SlaveFrameLength::NeedMore;
    const int bits = longHeader ? bigEndian16(d + 4) : d[4];
    const int words = longHeader ? bigEndian16(d + 6) : d[5];
    const long long whole = 1 + header + (bits + 7) / 8 + 2 * words + 2;
    return whole > LongestFrame ? SlaveFrameLength::OutOfStep : n >= whole ? int(whole) : SlaveFrameLength::NeedMore;
}

// The G5M and Brisk monitor over TCP: the frame's whole length, little
// endian, in its first two bytes (answers alike).
int le16Total(const unsigned char *d, int n, int extra)
{
    if (n < 2)
        return SlaveFrameLength::NeedMore;
    const int total = int(d[0]) | (int(d[1]) << 8);
    return total < 2 ? SlaveFrameLength::OutOfStep : withAnswerByte(total, n + AnswerLengthByte - extra);
}

long long le32(const unsigned char *p)
{
    return static_cast<long long>(p[0]) | static_cast<long long>(p[1]) << 8 | static_cast<long long>(p[2]) << 16
        | static_cast<long long>(p[3]) << 24;
}

// Brisk on a serial line: station, 0x41 read (a count of 8-byte items, the
// CRC: eight bytes an item and eight more) or 0x42 write, whose data tells no
// length of its own (the receive is the request).
int briskSerial(const unsigned char *d, int n)
{
    constexpr int Read = 0x41;
    constexpr int Write = 0x42;
    if (n < 2)
        return SlaveFrameLength::NeedMore;
    if (d[1] == Write)
        return n;
    if (d[1] != Read)
        return SlaveFrameLength::OutOfStep;
    if (n < 6)
        return SlaveFrameLength::NeedMore;
    return withAnswerByte(8 * (le32(d + 2) + 1), n);
}

// Its answers: a write's four bytes; a read's count, each item's address,
// bit count and data (one byte for one bit, else a byte for eight), the CRC.
int briskSerialAnswer(const unsigned char *d, int n)
{
    if (n < 2)
        return SlaveFrameLength::NeedMore;
    if (d[1] == 0x42)
        return n >= 4 ? 4 : SlaveFrameLength::NeedMore;
    if (d[1] != 0x41)
        return SlaveFrameLength::OutOfStep;
    if (n < 6)
        return SlaveFrameLength::NeedMore;
    const long long items = le32(d + 2);
    long long at = 6;
    for (long long i = 0; i < items; ++i) {
        if (at > LongestFrame)
            return SlaveFrameLength::OutOfStep;
        if (n < at + 8)
            return SlaveFrameLength::NeedMore;
        const long long bits = le32(d + at + 4);
        at += 8 + (bits == 1 ? 1 : bits / 8);
    }
    at += 2;
    return at > LongestFrame ? SlaveFrameLength::OutOfStep : n >= at ? int(at) : SlaveFrameLength::NeedMore;
}

// K-sequence: the enquiry (EOT "K" station ENQ), or a block: SOH, the
// command, 0x01, the address, a read's count or a word write's count and
// words, ETB and the check byte.
int koyo(const unsigned char *d, int n)
{
    constexpr int Soh = 0x01;
    constexpr int Eot = 0x04;
    if (d[0] == Eot)
        return withAnswerByte(4, n);
    if (d[0] != Soh)
        return SlaveFrameLength::OutOfStep;
    if (n < 2)
        return SlaveFrameLength::NeedMore;
    switch (d[1]) {
    case 0x40:                         // read
        return withAnswerByte(8, n);
    case 0x44: case 0x45:              // a bit set or reset
        return withAnswerByte(7, n);
    case 0x46:                         // words written
        return n < 6 ? SlaveFrameLength::NeedMore : withAnswerByte(8 + 2 * d[5], n);
    default:
        return SlaveFrameLength::OutOfStep;
    }
}

// Its answers: the enquiry's reply ("K" station ACK), a lone NAK or EOT, or
// SOH, a byte and the length L (low byte first) of the L + 2 bytes after it.
int koyoAnswer(const unsigned char *d, int n)
{
    if (d[0] == 0x4B)
        return n >= 3 ? 3 : SlaveFrameLength::NeedMore;
    if (d[0] == 0x15 || d[0] == 0x04)
        return 1;
    if (d[0] != 0x01)
        return SlaveFrameLength::OutOfStep;
    if (n < 4)
        return SlaveFrameLength::NeedMore;
    const int whole = (int(d[2]) | int(d[3]) << 8) + 6;
    return whole > LongestFrame ? SlaveFrameLength::OutOfStep : n >= whole ? whole : SlaveFrameLength::NeedMore;
}

// MP23xx: 0x00 0x7F, the length after the first four bytes (high byte first
// in a read, low byte first in a write: the command byte after it tells).
int yaskawaMp23(const unsigned char *d, int n)
{
    if (d[0] != 0x00 || (n > 1 && d[1] != 0x7F))
        return SlaveFrameLength::OutOfStep;
    if (n < 5)
        return SlaveFrameLength::NeedMore;
    if (d[4] != 0x14 && d[4] != 0x15)
        return SlaveFrameLength::OutOfStep;
    const int length = d[4] == 0x14 ? bigEndian16(d + 2) : int(d[2]) | int(d[3]) << 8;
    return withAnswerByte(4 + length, n);
}

// MP3000: the 218 head, 0x11 first and the total length (low byte first) at 6.
int yaskawaMp3(const unsigned char *d, int n)
{
    if (d[0] != 0x11)
        return SlaveFrameLength::OutOfStep;
    if (n < 8)
        return SlaveFrameLength::NeedMore;
    return withAnswerByte(int(d[6]) | int(d[7]) << 8, n);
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
int rtuAnswerOf(const unsigned char *d, int n, int function)
{
    constexpr int Crc = 2;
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

int rtuAnswer(const unsigned char *d, int n)
{
    return n < 2 ? SlaveFrameLength::NeedMore : rtuAnswerOf(d, n, d[1]);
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
    case Layout::Bx300Rtu:             // as the standard code it stands for
        return length < 2 ? NeedMore : rtuOf(data, length, bx300Standard(data[1]));
    case Layout::RtuLink:
    case Layout::RtuLinkLong:
        if (length < 2)
            return NeedMore;
        if (data[1] == DefineList || data[1] == ReadList)
            return rtuLink(data, length, layoutOf(protocolId) == Layout::RtuLinkLong);
        return rtu(data, length);
    case Layout::MonitorTcp: return le16Total(data, length, AnswerLengthByte);
    case Layout::BriskSerial: return briskSerial(data, length);
    case Layout::KoyoK: return koyo(data, length);
    case Layout::YaskawaMp23: return yaskawaMp23(data, length);
    case Layout::YaskawaMp3: return yaskawaMp3(data, length);
    case Layout::AiBus: return withAnswerByte(8, length);
    case Layout::KeyenceText: return untilMark(data, length, "\r", 1, 0, AnswerLengthByte);
    case Layout::Mewtocol:
        return data[0] != '%' && data[0] != '<' ? OutOfStep : untilMark(data, length, "\r", 1, 1, AnswerLengthByte);
    case Layout::Fatek:
    case Layout::MasterK:
    case Layout::Fam3Serial:
        return data[0] != Stx ? OutOfStep : untilMark(data, length, "\x03", 1, 1, AnswerLengthByte);
    case Layout::Fam3Tcp: return untilMark(data, length, "\r\n", 2, 0, AnswerLengthByte);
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
    case Layout::Bx300Rtu:
        return length < 2 ? NeedMore : rtuAnswerOf(data, length, (data[1] & 0x80) | bx300Standard(data[1] & 0x7F));
    case Layout::RtuLink:
    case Layout::RtuLinkLong:
        if (length < 2)
            return NeedMore;
        if (data[1] == DefineList || data[1] == ReadList)
            return rtuLinkAnswer(data, length, layoutOf(protocolId) == Layout::RtuLinkLong);
        return rtuAnswer(data, length);
    case Layout::MonitorTcp: return answerLength(le16Total(data, length, 0));
    case Layout::BriskSerial: return briskSerialAnswer(data, length);
    case Layout::KoyoK: return koyoAnswer(data, length);
    // One read of a datagram link is one datagram, the whole answer.
    case Layout::YaskawaMp23:
    case Layout::YaskawaMp3: return length;
    case Layout::AiBus: return length >= 10 ? 10 : NeedMore;
    case Layout::KeyenceText: return answerLength(untilMark(data, length, "\r\n", 2, 0, 0));
    case Layout::Mewtocol:
        return data[0] != '%' ? OutOfStep : answerLength(untilMark(data, length, "\r", 1, 1, 0));
    case Layout::Fatek:
    case Layout::Fam3Serial:
        return data[0] != Stx ? OutOfStep : answerLength(untilMark(data, length, "\x03", 1, 1, 0));
    case Layout::MasterK:
        return data[0] != Ack && data[0] != Nak ? OutOfStep : answerLength(untilMark(data, length, "\x04", 1, 1, 0));
    case Layout::Fam3Tcp: return answerLength(untilMark(data, length, "\r\n", 2, 0, 0));
    default:
        return Unknown;
    }
}
