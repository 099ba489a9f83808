#ifndef MASTERKTEXT_H
#define MASTERKTEXT_H

#include <QtGlobal>

// The LG Master-K direct protocol (STX, command letter, "M", hex text, sum,
// ETX; answered ACK ... EOT or NAK ... EOT), as plain functions.
namespace MasterKText {

enum : int {
    Malformed = 1,
    BadSum = 4,
    MaxBytes = 1000,             // 2 x 1000 + 5 characters fit the answer buffer
    FrameSize = 16 + 2 * MaxBytes,
    WriteAnswer = 5,
    BitFrame = 16,
};

struct Area
{
    int code;
    quint32 protocolStart;
    int elements;
    int unitSize;
};

const Area *areaOf(int code);

struct Frame
{
    const Area *area = nullptr;
    quint32 start = 0;
    int count = 0;
};

// Bytes a frame carries (0: none, the area is empty or the start outside).
int frameBytes(const Frame &f);
int buildRead(const Frame &f, unsigned char *out, int *answer);
int buildWrite(const Frame &f, const unsigned char *data, int dataLen, unsigned char *out, int *answer);
// One bit of the frame's word set ("oM", mask 1 << bit) or reset ("nM",
// the inverted mask) in one frame.
int buildBit(const Frame &f, int bit, bool on, unsigned char *out, int *answer);

// Answers: ACK first, the request's letter, EOT last, the sum of bytes
// 0..len-4 in the two digits before EOT. Reads: exactly `expected` bytes,
// the data moved to answer[0]; the byte count, or -Malformed / -BadSum.
int checkRead(const unsigned char *request, unsigned char *answer, int len, int expected);
int checkWrite(const unsigned char *request, const unsigned char *answer, int len);

} // namespace MasterKText

#endif
