#ifndef FATEKTEXT_H
#define FATEKTEXT_H

#include <QtGlobal>

// FATEK FBs ASCII frames (STX, station, command, text, sum, ETX): the area
// table, the requests and the answer checks as plain functions.
namespace FatekText {

enum : int {
    Malformed = 1,     // error flag, wrong shape or foreign answer
    BadSum = 4,
    MaxWords = 64,     // the controller's own limit; the count field holds 255
    FrameSize = 24 + 8 * MaxWords,
    WriteAnswer = 9,
};

struct Area
{
    int code;
    const char *name;     // register name (read and register write)
    const char *point;    // single-point name, nullptr for register areas
    int hmiStart;
    int elements;
    int unitSize;
};

const Area *areaOf(int code);
// Areas whose bit tags address bits of word views (32-34).
inline bool isWordView(int code) { return code >= 32 && code <= 34; }

struct Frame
{
    const Area *area = nullptr;
    int station = 1;
    quint32 start = 0;
    int count = 0;
};

int buildRead(const Frame &f, unsigned char *out, int *answer);
// Register writes from bytes as the tag holds them (little-endian values);
// a point write (set for bit 0 of the first byte) in the discrete areas.
int buildWrite(const Frame &f, const unsigned char *data, int dataLen, unsigned char *out, int *answer);

// 0 for a good write answer to `request`, else Malformed or BadSum.
int checkWrite(const unsigned char *request, const unsigned char *answer, int len);
// A read answer of exactly `expected` bytes: the values moved to answer[0]
// little-endian (4 bytes each in the 32-bit areas); the byte count, or
// -Malformed / -BadSum.
int checkRead(int area, const unsigned char *request, unsigned char *answer, int len, int expected);

} // namespace FatekText

#endif
