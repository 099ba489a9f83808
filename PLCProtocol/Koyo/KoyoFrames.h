#ifndef KOYOFRAMES_H
#define KOYOFRAMES_H

#include <QtGlobal>

// The K-sequence blocks: SOH, the command, 0x01, a 16-bit address (high byte
// first), ..., ETB and the exclusive-or of the bytes between SOH and ETB.
// Answers: SOH, a byte, the length L (low byte first), then L + 2 bytes
// more: L - 3 data bytes from offset 7 of a read, the acknowledge word at
// offset 4 of a write, ETX, the exclusive-or of bytes 2 to the one before
// ETX. Plain functions over caller buffers, so that the fuzz target links
// them alone.
namespace KoyoFrames {

enum : unsigned char { SOH = 0x01, ETX = 0x03, EOT = 0x04, ENQ = 0x05, ACK = 0x06, ETB = 0x17, NAK = 0x15 };
enum : unsigned char { ReadCommand = 0x40, WriteCommand = 0x46, SetBit = 0x44, ResetBit = 0x45 };
enum : int {
    // The count field holds 8 bits; an answer of 2 x 255 + 9 bytes fits the buffer.
    MaxWords = 255,
    MinAnswer = 8,
    EnquirySize = 4,
    ReplySize = 3
};
enum : quint16 { WordsWritten = 0x88C6, BitSet = 0x88C4, BitReset = 0x88C5 };

quint8 xorOf(const unsigned char *data, int len);

// The enquiry that opens a session with `station`.
void enquiry(unsigned char *out, int station);
bool isReply(const unsigned char *reply, int station);

int buildRead(unsigned char *out, int address, int words);
int buildWordWrite(unsigned char *out, int address, const unsigned char *data, int words);
int buildBitWrite(unsigned char *out, int address, bool on);
// Expected answer lengths of the blocks.
constexpr int readAnswerSize(int words) { return 2 * words + 9; }

// The whole length an answer announces (L + 6), or 0 before its length came.
int announcedLength(const unsigned char *answer, int len);
// True once `len` bytes hold a whole answer (L + 6 bytes, ETX second last).
bool isComplete(const unsigned char *answer, int len);

// Result codes of check().
enum : int { Nak = -16, Malformed = -21, CheckWrong = -1000 };
// Checks an answer to `request`: a read's data (exactly 2 x the words
// asked) move to the start of the buffer and their byte count is returned;
// a write gives 0; else a negative code above.
int check(const unsigned char *request, int requestLen, unsigned char *answer, int len);

} // namespace KoyoFrames

#endif
