#ifndef MONITORFRAMES_H
#define MONITORFRAMES_H

#include "AddrTypeInfo.h"
#include "CmdOPType.h"

#include <vector>

namespace UDRuntime {
class AbstractCmd;
class BlockFrameDevice;
class CMDContainer;
class PhysicalDevice;
class TagNode;
}

// What the ASCII serial protocols of the small PLCs share (the maker's
// monitor protocol and the Mitsubishi FX ports): the area rows, hex text
// with its byte sum, the reception of an STX answer or a single ACK/NAK byte,
// the answer check and the way a multi-bit write goes out one bit at a time.
namespace MonitorFrames {

enum : unsigned char { STX = 0x02, ETX = 0x03, ENQ = 0x05, ACK = 0x06, NAK = 0x15 };

// Answer codes: negative codes of a refused answer.
enum : int { BadSum = -16, Malformed = -17, Refused = -21, NotSupported = -22 };

// Largest byte count of one request (its field is two hex digits, 255 is
// kept free so that word and bit frames stay even).
enum : int { MaxFrameBytes = 254, MaxRequest = 1024 };

struct AreaRow
{
    int hmiStart;
    int readStart;
    int writeStart;
    int elementCount;
    int unitSize;
};

// The row of the tag's area (from 32) in `rows`, for reads or writes.
bool areaInfo(const AreaRow *rows, int count, const UDRuntime::TagNode *tag, CmdOPType op, AddrTypeInfo &info);

// Writes v as `digits` upper-case hex digits at p; returns p + digits.
unsigned char *putHex(unsigned char *p, unsigned v, int digits);
unsigned char *putText(unsigned char *p, const char *text);
// Low 8 bits of the byte sum of data[from..to].
unsigned char sum(const unsigned char *data, int from, int to);
// Two upper-case hex digits of the sum of data[from..to] written at data[to + 1].
void putSum(unsigned char *data, int from, int to);
// Value of `digits` upper-case hex digits at p; -1 when one is not.
int hexValue(const unsigned char *p, int digits);
// Whether the byte at the end of a frame (two hex digits) is the sum of data[from..to].
bool sumMatches(const unsigned char *data, int from, int to);

// Reads an answer of up to `expected` bytes: an STX frame is read on until
// it is complete or the line falls silent; a single byte (ACK, NAK) comes back
// as it is. The number of bytes, 0 for nothing, below 0 for a link failure.
int receive(UDRuntime::PhysicalDevice *line, unsigned char *buffer, int size, int expected);
// The rest of an answer whose first n bytes are in the buffer: a lone byte
// that is no STX is the whole answer; an STX frame is read on up to `want`
// bytes or until the line falls silent. The number of bytes held.
int readOn(UDRuntime::PhysicalDevice *line, unsigned char *buffer, int n, int want);

// The check of an STX ... ETX sum read answer or a one-byte write answer:
// data decoded to the start of the buffer. Line damage (a bad sum -16, a
// malformed answer -17) is retried; a NAK (-21) is the controller's refusal.
bool checkAnswer(const UDRuntime::AbstractCmd *cmd, unsigned char *answer, int len, int *code);

// The value of point i of packed bit data (least significant bit first).
inline bool pointValue(const unsigned char *data, int len, int i)
{
    return i / 8 < len && ((data[i / 8] >> (i % 8)) & 1) != 0;
}

// A write of `points` bits from `firstBit` as one request per bit, STX, `set`
// or `reset`, the bit number low byte first, ETX and the sum, built in
// `frames` (grown once to the largest bit write) and handed to cmd with a
// one-byte answer. False without data.
bool packBitRequests(UDRuntime::AbstractCmd *cmd, std::vector<unsigned char> &frames, int firstBit, int points,
                     const unsigned char *data, int len, const char *set, const char *reset);

// A frame whose send data holds one request of `pieceSize` bytes per point
// goes out as those requests, one after the other; `quiet` is set while a
// request is not the frame's last, so that the device holds back the good
// result of a piece. False at the first piece that fails.
bool runPieces(UDRuntime::BlockFrameDevice &device, UDRuntime::AbstractCmd *cmd, int pieceSize, bool &quiet);

} // namespace MonitorFrames

#endif
