#ifndef LGXBCFRAMES_H
#define LGXBCFRAMES_H

// The text frames of the LG XBM/XBC/XGK loader port: STX, a command letter,
// the device letter, a byte address (four hex digits, low byte first), the
// rest, the byte sum of everything after STX as two hex digits, ETX. Plain
// functions over caller buffers, so that the fuzz target links them alone.
namespace LgXbcFrames {

enum : unsigned char { STX = 0x02, ETX = 0x03, ACK = 0x06, NAK = 0x15 };
enum : int {
    FirstArea = 32,
    LastArea = 51,
    ReadFrameSize = 14,
    BitFrameSize = 16,
    WriteAnswerSize = 5,
    // Bytes a frame may carry: its answer (2n + 4) fits the 2048-byte buffer.
    MaxBytes = 1020
};

struct Area
{
    const char *name;
    int elements;
    int unitSize;   // 0 for a bit area
    char letter;    // 0: the device has no letter
};

// The area row of a tag's area, or null outside 32-51.
const Area *area(int code);

// A read of `bytes` bytes at element `address`; the frame's length (14).
int buildRead(unsigned char *out, const Area &a, int address, int bytes);
// A word write of `bytes` data bytes at element `address`; 2 x bytes + 14.
int buildWordWrite(unsigned char *out, const Area &a, int address, const unsigned char *data, int bytes);
// Sets ("o") or resets ("n") bit `bit` (0-15) of the word at word address
// `word`; 16 bytes, or 0 when the device has no letter.
int buildBitWrite(unsigned char *out, const Area &a, int word, int bit, bool on);

// What an answer holds once checked against the request it answers.
struct Answer
{
    bool good = false;
    int dataBytes = 0;   // of a read: bytes decoded to the start of the buffer
};
// Checks `answer` (len bytes) against `request`: ACK first, the request's own
// command letter second, the length the request asks (a read: 2n + 4 with n
// the request's byte count; a write: 5), ETX last, hex digits only in the
// data. A read's data bytes replace the start of the buffer.
Answer check(const unsigned char *request, int requestLen, unsigned char *answer, int len);

} // namespace LgXbcFrames

#endif
