#ifndef FAM3TEXT_H
#define FAM3TEXT_H

#include <QtGlobal>

// Personal-computer link commands of the FA-M3 (WRD, WWR, BWR) over a
// serial line (STX ... ETX) or TCP (... CR LF), as plain functions.
namespace Fam3Text {

enum : int {
    Malformed = 4,          // no "OK", another station, a short or damaged answer
    MaxWords = 99,          // the count field has two digits
    MaxPoints = 255,        // a bit write's count is held in 8 bits
    FrameSize = 32 + 4 * MaxWords + MaxPoints,
    SerialWriteAnswer = 8,
};

struct Area
{
    int code;
    char letter;
    int hmiStart;
    int elements;
    int unitSize;
};

const Area *areaOf(int code);

struct Frame
{
    const Area *area = nullptr;
    bool tcp = false;
    int station = 1;
    int cpu = 1;
    quint32 start = 0;
    int count = 0;
};

// Elements of the frame (bits or words), 0 outside the area.
int frameUnits(const Frame &f);
int buildRead(const Frame &f, unsigned char *out, int *answer);
// Words ("%04x" each) or points ("1"/"0", point k = bit k % 16 of word k / 16).
int buildWrite(const Frame &f, const unsigned char *data, int dataLen, unsigned char *out, int *answer);
// The answer checked ("OK", station on the serial line); read data moved to
// answer[0] as 16-bit values, host order. The byte count, or -Malformed.
int checkAnswer(const Frame &f, bool write, unsigned char *answer, int len, int expected);

} // namespace Fam3Text

#endif
