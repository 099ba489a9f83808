#ifndef YASKAWAFRAMES_H
#define YASKAWAFRAMES_H

#include <QtGlobal>

// The register frames of the Yaskawa MP series over UDP. Plain functions
// over caller buffers, so that the fuzz target links them alone.
//
// MP23xx: a 30-byte head (0x00 0x7F, the length after the first four bytes,
// 0x14 read / 0x15 write, fixed bytes, the area code, 0x10, the register,
// the count; values low byte first) and the registers of a write. The
// length field goes out high byte first in reads and low byte first in
// writes, as the controllers' own tools send it.
//
// MP3000: a 12-byte 218 head (0x11, serial number, the total length) and an
// extended MEMOBUS part (its length, 0x43, 0x49 read / 0x4B write, the area
// letter, a 32-bit start register, the count), then a write's registers.
namespace YaskawaFrames {

enum : int {
    // Counts are held to 8 bits.
    MaxWords = 255,
    Mp23HeadSize = 30,
    Mp23WriteAnswer = 20,
    Mp3HeadSize = 26,
    Mp3ReadDataAt = 22,
    Mp3MinAnswer = 13
};
enum : unsigned char { Mp23Read = 0x14, Mp23Write = 0x15, Mp3Read = 0x49, Mp3Write = 0x4B, Mp3Answer = 0x19 };

int buildMp23(unsigned char *out, quint8 areaCode, int reg, int words, const unsigned char *data);
int buildMp3(unsigned char *out, quint8 serial, char letter, quint32 start, int words, const unsigned char *data);

// Whether a datagram can be the answer to `request` at all (the command,
// and for an MP23xx read the area and register it echoes); foreign
// datagrams are dropped before they are checked.
bool mp23Matches(const unsigned char *request, int requestLen, const unsigned char *answer, int len);
bool mp3Matches(const unsigned char *request, int requestLen, const unsigned char *answer, int len);

// Result codes of the checks: damaged or foreign answers, an error answer
// of the controller (MP3000 function code above 0x80), counts not as asked.
enum : int { Wrong = -1, Foreign = -2, Refused = -3, CountWrong = -5 };
// Checks an answer to `request`: a read's registers (exactly the count
// asked) move to the start of the buffer and their byte count is returned;
// a write gives 0; else a code above.
int mp23Check(const unsigned char *request, int requestLen, unsigned char *answer, int len);
int mp3Check(const unsigned char *request, int requestLen, unsigned char *answer, int len);

} // namespace YaskawaFrames

#endif
