/*
 * Writes FA-M3 read and write commands as text and turns the text answers back into 16-bit values.
 * A Frame describes one request; frameUnits clips it to its area, and buildRead or buildWrite puts
 * head, address, count and data together, with finish adding the line ending. The builders also
 * report the answer length, which the caller keeps and passes to checkAnswer as expected.
 * checkAnswer needs the same Frame values as the build, because the transport decides every
 * offset.
 */
#include "Fam3Text.h"

#include "TextFrame.h"

#include <algorithm>

namespace Fam3Text {

namespace {

enum : unsigned char { STX = 0x02, ETX = 0x03 };

// areaOf indexes this by code less 32, so the rows must stay in code order without gaps. The
// columns are code, letter, first address, number of elements and unit size, where 0 means bits.
const Area kAreas[] = {
    { 32, 'Y', 0, 65536, 0 }, { 33, 'X', 0, 65536, 0 }, { 34, 'I', 1, 16385, 0 }, { 35, 'M', 1, 9985, 0 },
    { 36, 'L', 0, 65536, 0 }, { 37, 'D', 1, 16385, 2 }, { 38, 'B', 1, 32769, 2 }, { 39, 'V', 1, 257, 2 },
    { 40, 'W', 1, 65536, 2 }, { 41, 'Z', 1, 1025, 2 },
};

// The header up to the command: serial "SSCC1", TCP "0C".
unsigned char *putHead(unsigned char *out, const Frame &f, const char *command)
{
    unsigned char *p = out;
    if (f.tcp) {
        *p++ = '0';
        p = TextFrame::putDecimal(p, quint32(f.cpu) % 10, 1);
    } else {
        *p++ = STX;
        p = TextFrame::putDecimal(p, quint32(f.station) % 100, 2);
        p = TextFrame::putDecimal(p, quint32(f.cpu) % 100, 2);
        *p++ = '1';
    }
    return TextFrame::putText(p, command);
}

unsigned char *putAddress(unsigned char *p, const Frame &f, quint32 address)
{
    *p++ = quint8(f.area->letter);
    return TextFrame::putDecimal(p, address % 100000, 5);
}

int finish(const Frame &f, unsigned char *out, unsigned char *p)
{
    if (f.tcp) {
        *p++ = '\r';
        *p++ = '\n';
    } else {
        *p++ = ETX;
    }
    return int(p - out);
}

bool isOk(const unsigned char *p)
{
    return (p[0] == 'O' || p[0] == 'o') && (p[1] == 'K' || p[1] == 'k');
}

} // namespace

const Area *areaOf(int code)
{
    return code >= 32 && code <= 41 ? &kAreas[code - 32] : nullptr;
}

int frameUnits(const Frame &f)
{
    const Area *a = f.area;
    if (!a || f.count <= 0)
        return 0;
    // Widened to 64 bits so that a start past the end gives a negative remainder and not a wrapped
    // one. For 'D', start 16380 leaves 16385 + 1 - 16380 = 6 of a count of 10.
    const qint64 left = qint64(a->elements) + a->hmiStart - qint64(f.start);
    return left <= 0 ? 0 : int(std::min<qint64>(f.count, left));
}

int buildRead(const Frame &f, unsigned char *out, int *answer)
{
    const int n = frameUnits(f);
    const Area *a = f.area;
    if (n <= 0)
        return 0;
    const bool bits = a->unitSize == 0;
    // Bits are read as whole words: 20 points take 2.
    const int count = bits ? (n + 15) / 16 : n;
    if (count > MaxWords)
        return 0;
    quint32 address = f.start;
    // Serial bit reads start on a 16-point boundary. For X and Y only the terminal part is rounded
    // down, so 220 becomes 200 + 16 = 216; the mask 0x70 loses no higher bit because a terminal
    // stays below 100.
    if (bits && !f.tcp) {
        // Y and X are numbered slot x 100 + terminal.
        address = a->code == 32 || a->code == 33 ? address / 100 * 100 + ((address % 100) & 0x70) : address & ~15u;
    }
    unsigned char *p = putHead(out, f, "WRD");
    p = putAddress(p, f, address);
    *p++ = ',';
    p = TextFrame::putDecimal(p, quint32(count), 2);
    if (bits && !f.tcp)
        *p++ = 0;   // the controller takes the text's terminating zero before ETX
    *answer = f.tcp ? 6 + 4 * count : 8 + 4 * count;
    return finish(f, out, p);
}

int buildWrite(const Frame &f, const unsigned char *data, int dataLen, unsigned char *out, int *answer)
{
    const int n = frameUnits(f);
    const Area *a = f.area;
    if (n <= 0 || !data || dataLen <= 0)
        return 0;
    *answer = f.tcp ? SerialWriteAnswer - 2 : SerialWriteAnswer;
    unsigned char *p = nullptr;
    // Points go out as one character each with a three-digit count, words as four hex digits each
    // with a two-digit count.
    if (a->unitSize == 0) {
        if (n > MaxPoints || dataLen < (n + 7) / 8)
            return 0;
        p = putHead(out, f, "BWR");
        p = putAddress(p, f, f.start);
        *p++ = ',';
        p = TextFrame::putDecimal(p, quint32(n), 3);
        *p++ = ',';
        for (int k = 0; k < n; ++k) {
            // Point 19 is bit 3 of byte 2, the low byte of the second word.
            const int byte = 2 * (k / 16) + (k % 16) / 8;
            *p++ = byte < dataLen && (data[byte] >> (k % 8) & 1) ? '1' : '0';
        }
        return finish(f, out, p);
    }
    if (n > MaxWords || dataLen < 2 * n)
        return 0;
    p = putHead(out, f, "WWR");
    p = putAddress(p, f, f.start);
    *p++ = ',';
    p = TextFrame::putDecimal(p, quint32(n), 2);
    *p++ = ',';
    // Data bytes are taken low byte first, so 34 12 is sent as the value 1234.
    for (int i = 0; i < n; ++i)
        p = TextFrame::putHex(p, quint32(data[2 * i]) | quint32(data[2 * i + 1]) << 8, 4, true);
    return finish(f, out, p);
}

int checkAnswer(const Frame &f, bool write, unsigned char *answer, int len, int expected)
{
    // "OK" follows two characters over TCP and five on the serial line (STX, station, CPU).
    const int ok = f.tcp ? 2 : 5;
    const int head = ok + 2;
    const int tail = f.tcp ? 2 : 1;
    // The length is tested first, so isOk never reads past a short answer.
    if (len < head + tail || !isOk(answer + ok))
        return -Malformed;
    if (f.tcp ? answer[len - 2] != '\r' || answer[len - 1] != '\n' : answer[0] != STX || answer[len - 1] != ETX)
        return -Malformed;
    if (!f.tcp) {
        quint32 station = 0;
        // The station was sent modulo 100, so it is compared the same way: station 130 is expected
        // back as 30.
        if (!TextFrame::decimalValue(answer + 1, 2, 99, &station) || int(station) != f.station % 100)
            return -Malformed;
    }
    if (write)
        return len == head + tail ? 0 : -Malformed;
    // The length must be the one buildRead announced: 3 words on the serial line make 8 + 4 * 3 =
    // 20 bytes.
    if (len != expected || (len - head - tail) % 4 != 0)
        return -Malformed;
    const int words = (len - head - tail) / 4;
    for (int i = 0; i < words; ++i) {
        quint32 v = 0;
        if (!TextFrame::hexValue(answer + head + 4 * i, 4, &v))
            return -Malformed;
        // Decoding in place works because word i is written at byte 2 * i, behind the digits still
        // to be read from head + 4 * i onwards.
        const quint16 w = quint16(v);
        std::copy_n(reinterpret_cast<const unsigned char *>(&w), 2, answer + 2 * i);
    }
    return 2 * words;
}

} // namespace Fam3Text
