#ifndef SOHOFRAMES_H
#define SOHOFRAMES_H

#include <QtGlobal>

// The SOHO frames: DLE STX, a 4-byte head (command, 0x24, count, area), one
// address (and, in a write, one value) per word, most significant byte
// first, DLE ETX and the CRC of head and body, high byte first. Every DLE
// between DLE STX and DLE ETX goes out twice. Answers: DLE STX, 4 bytes of
// head (byte 4 the status, 0x20 good), the body with its DLE doubled, DLE
// ETX, CRC. Plain functions over caller buffers, so that the fuzz target
// links them alone.
namespace SohoFrames {

enum : unsigned char { DLE = 0x10, STX = 0x02, ETX = 0x03, ReadCommand = 0x80, WriteCommand = 0x40, GoodStatus = 0x20 };
enum : int {
    // The CRC's length counter holds 8 bits: 4 + 4 x 62 bytes at most.
    MaxWords = 62,
    HeadSize = 6,
    TrailerSize = 4,
    WriteAnswerSize = 11,
    // A frame at most, every byte of it doubled.
    MaxFrame = 2 * (HeadSize + 4 * MaxWords + TrailerSize)
};

// CRC-16, polynomial 0x8821, initial 0, most significant bit first.
quint16 crc(const unsigned char *data, int len);
// Position of the first DLE STX pair in `data`, else len.
int findFrameStart(const unsigned char *data, int len);

// A read (values null) or a write of `words` words from word address
// `first` of area byte `area`; the frame's length on the wire, 0 if none.
int build(unsigned char *out, quint8 area, int first, int words, const quint16 *values);
// Expected read answer before doubling: 4 x words + 10.
constexpr int readAnswerSize(int words) { return 4 * words + 10; }
// Doubled DLE pairs in data[from, to).
int doubledPairs(const unsigned char *data, int from, int to);

// Checks an answer to `request` (len bytes as received): the head, the
// undoubled body and its CRC. A read's values (little-endian, one per word
// asked) replace the start of the buffer. The result: the data bytes of a
// read, 0 for a write, or CrcWrong / StatusWrong / Malformed.
enum : int { CrcWrong = -0x10003, StatusWrong = -0x10002, Malformed = CrcWrong };
int check(const unsigned char *request, int requestLen, unsigned char *answer, int len);

} // namespace SohoFrames

#endif
