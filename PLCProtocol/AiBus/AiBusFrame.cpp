/*
 * Builds the requests of the AI bus and verifies its answers, keeping no state between calls.
 * buildRequest turns area, station and value into eight bytes; checkAnswer tests the sum over the
 * answer's words and then moves the word the area asks for to the front of the same buffer.
 */
#include "AiBusFrame.h"

namespace AiBusFrame {

namespace {

quint16 word(const unsigned char *p)
{
    return quint16(p[0] | p[1] << 8);
}

} // namespace

void buildRequest(int area, int station, quint32 start, bool write, quint16 value, unsigned char *out)
{
    const quint8 address = quint8(0x80 + (station & 0xFF));
    const quint8 parameter = quint8(area == 32 ? start : 0);
    out[0] = out[1] = address;
    out[2] = write ? 'C' : 'R';
    out[3] = parameter;
    out[4] = write ? quint8(value) : 0;
    out[5] = write ? quint8(value >> 8) : 0;
    // The instrument adds the command letter, the station and the parameter (and the value).
    const quint16 check = quint16(out[2] + (station & 0xFF) + 256 * parameter + (write ? value : 0));
    // Reading parameter 5 at station 1 gives 82 + 1 + 1280 = 1363 (0x0553), sent as 53 05.
    out[6] = quint8(check);
    out[7] = quint8(check >> 8);
}

int checkAnswer(int area, int station, bool write, unsigned char *answer, int len)
{
    if (len != Answer || !isArea(area))
        return -Malformed;
    // The station is added although the answer does not carry it, so an answer from another
    // station fails.
    const quint16 sum = quint16(word(answer) + word(answer + 2) + word(answer + 4) + word(answer + 6) + (station & 0xFF));
    if (sum != word(answer + 8))
        return -Malformed;
    if (write) {
        answer[0] = answer[6];
        answer[1] = answer[7];
        return 0;
    }
    switch (area) {
    case 32:
        answer[0] = answer[6];
        answer[1] = answer[7];
        break;
    case 34:
        answer[0] = answer[2];
        answer[1] = answer[3];
        break;
    case 35:
        // MV is a single byte; the cleared high byte keeps the result a 16-bit value.
        answer[0] = answer[4];
        answer[1] = 0;
        break;
    case 36:
        answer[0] = answer[5];
        answer[1] = 0;
        break;
    default:
        break;   // PV stays where it came
    }
    return 2;
}

} // namespace AiBusFrame
