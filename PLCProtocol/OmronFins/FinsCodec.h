#ifndef FINSCODEC_H
#define FINSCODEC_H

#include <QtGlobal>

namespace UDRuntime {
class AbstractCmd;
}

// What the three FINS devices share: the area table, the end codes and the
// command bytes of one block (binary; the serial device writes them as text).
namespace FinsCodec {

enum : int {
    HeaderSize = 10,
    MaxBody = 1024,          // command and parameters of one frame
    MaxWords = 496,          // words of one frame: its answer fits the receive buffer as text
    MaxItems = 30,           // items of one multiple-item read
    ModeArea = 48,
    NoArea = -1,
};

struct Area
{
    int code;                // memory-area code of reads and word writes, NoArea for none
    int bitCode;             // code of a one-bit write, NoArea for none
    quint32 protocolStart;   // word x 256 + bit
    int elements;
    int unit;                // bytes per element, 0 for the timer and counter flags
};

// The row of a panel area (32..75), or null.
const Area *area(int panelArea);

// True for the timer and counter flag areas (read as bits, written as forces).
bool flagArea(int panelArea);

// Checks a FINS end code with its relay and CPU flag bits masked: true with
// *result 0 when good, true with -code for an error the controller lists
// (retried), false with -code for any other code.
bool checkEndCode(quint16 endCode, int *result);

struct Block
{
    int length = 0;          // bytes of command and parameters
    int answerData = 0;      // binary data bytes of the answer
    bool write = false;
};

// Command and parameters of the block of `cmd` into `out` (MaxBody bytes).
// `data` are the write data in the controller's order; `oneBit` asks for a
// one-bit write at the command's bit. Length 0 when no frame can be built.
Block buildBlock(const UDRuntime::AbstractCmd &cmd, const unsigned char *data, int len, bool oneBit,
                 unsigned char *out);

// The 10-byte header.
void putHeader(unsigned char *out, quint8 da1, quint8 sa1, quint8 sa2, quint8 sid);

// Converts answer data in place to the panel's layout at the start of the
// buffer: words low byte first, or one bit per data unit packed (flag areas;
// `unitBytes` 1 binary, 2 text). Returns the bytes written.
int storeWords(const unsigned char *words, int count, unsigned char *out);
int storeBits(const unsigned char *items, int count, int unitBytes, unsigned char *out);

// Text helpers of the serial frames.
unsigned char *putHex(unsigned char *p, unsigned value, int digits);
bool hexValue(const unsigned char *p, int digits, unsigned *value);
// `words` words of four hex digits each into `out`, low byte first; false at
// the first character that is no upper-case hex digit. `out` may be `text`
// or lie before it: each word is read before its bytes are written.
bool hexWords(const unsigned char *text, int words, unsigned char *out);
quint8 fcs(const unsigned char *p, int len);

} // namespace FinsCodec

#endif
