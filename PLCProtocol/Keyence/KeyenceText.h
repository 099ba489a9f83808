#ifndef KEYENCETEXT_H
#define KEYENCETEXT_H

#include <QtGlobal>

// The KV text commands: the area table, the request texts and the answer
// checks, as plain functions (the fuzz target links them alone).
namespace KeyenceText {

enum Form : int {
    Relay,      // decimal, address x 100
    Hex4,       // 4 hexadecimal digits
    Decimal,    // decimal
    Contact,    // T, C: 4 decimal digits, contacts through MBS/MBR
    TimerDigit, // TRM: read as AT and one digit
    Index,      // Z: 2 digits
    CounterDigit // CTH, CTZ: 1 digit
};

struct Area
{
    int code;
    const char *device;
    int elements;
    int unitSize;   // 0 bits, 2 words, 4 double words
    Form form;
};

enum : int {
    Refused = -21,   // the controller answered "E..."
    Damaged = -3,    // malformed, short or foreign text
    MaxWords = 300,  // 6 x 300 + 1 characters fit the answer buffer
    MaxContactWords = 32,
    FrameSize = 6 * 16 * MaxContactWords + 16,
    WriteAnswer = 4, // "OK" CR LF
};

const Area *areaOf(int code);

// One frame of an area: start S (the tag's address), count as the engine
// hands it over (bits for T, C and B; elements otherwise).
struct Frame
{
    const Area *area = nullptr;
    quint32 start = 0;
    int count = 0;
};

// Elements a frame carries: the count cut to the area, in 16-bit words for
// the bit areas.
int frameUnits(const Frame &f);

// The read request (RDS, MBS, MWS) into out (FrameSize bytes); its length,
// 0 when none can be built. *answer: the expected answer length.
int buildRead(const Frame &f, unsigned char *out, int *answer);
// The write request from little-endian values (2 bytes a word area unit,
// 4 a double-word one; the first byte for a bit); 0 when none can be built.
int buildWrite(const Frame &f, const unsigned char *data, int dataLen, unsigned char *out, int *answer);

// The answer to a write: 0 for "OK" CR LF, Refused, or Damaged.
int checkWrite(const unsigned char *answer, int len);
// A word or double-word read: exactly `units` values of 5 (10) digits
// separated by spaces, then CR LF; the values stored little-endian from
// answer[0]. The data length, Refused or Damaged.
int checkValues(unsigned char *answer, int len, int units, int digits);
// The MBR reply of `words` x 16 contacts: "0"/"1" separated by spaces, CR LF;
// contact k of word w at character 32w + 2k. The data length or Damaged.
int checkContacts(unsigned char *answer, int len, int words);
// The MBR reply length for `words` words.
inline int contactAnswer(int words) { return 32 * words + 1; }

} // namespace KeyenceText

#endif
