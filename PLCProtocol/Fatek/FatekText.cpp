/*
 * Builds and checks the text frames of the FATEK protocol: STX, station, command, body, a
 * two-digit sum and ETX. The builders resolve a Frame through span, open it with putHead, close it
 * with finish and report the answer length to expect; they return 0 when they refuse. The checks
 * compare an answer with the request it belongs to, so the request bytes must be kept until then.
 * checkRead decodes the values over the answer text in the same buffer.
 */
#include "FatekText.h"

#include "TextFrame.h"

#include <algorithm>
#include <cstring>

namespace FatekText {

namespace {

enum : unsigned char { STX = 0x02, ETX = 0x03 };

// Rows stand in code order without gaps, because areaOf indexes them by code - 20. A row with a
// second name is written point by point under that name.
const Area kAreas[] = {
    { 20, "WX", "X", 0, 10000, 0 },  { 21, "WY", "Y", 0, 10000, 0 },  { 22, "WS", "S", 0, 10000, 0 },
    { 23, "WM", "M", 0, 10000, 0 },  { 24, "WT", "T", 0, 10000, 0 },  { 25, "WC", "C", 0, 10000, 0 },
    { 26, "RT", nullptr, 0, 10000, 2 }, { 27, "RC", nullptr, 0, 10000, 2 }, { 28, "R0", nullptr, 0, 10000, 2 },
    { 29, "D0", nullptr, 0, 10000, 2 }, { 30, "DRT", nullptr, 0, 10000, 4 }, { 31, "DRC", nullptr, 200, 56, 4 },
    { 32, "WX", nullptr, 0, 9985, 2 }, { 33, "WY", nullptr, 0, 9985, 2 }, { 34, "WM", nullptr, 0, 9985, 2 },
};

// Element index, address and count of a frame; false outside the area.
bool span(const Frame &f, quint32 *address, int *units)
{
    const Area *a = f.area;
    if (!a || f.count <= 0)
        return false;
    // A word view counts its start in bits but its elements in words: start 35 is element 2, and
    // its address is rounded down to 32. A count running past the area is cut: start 9990 with
    // count 20 in a 10000-element area leaves 10.
    const qint64 b = isWordView(a->code) ? qint64(f.start / 16) - a->hmiStart : qint64(f.start) - a->hmiStart;
    if (b < 0 || b >= a->elements)
        return false;
    quint32 at = f.start - quint32(a->hmiStart);
    if (isWordView(a->code))
        at &= ~quint32(15);
    *address = at;
    *units = int(std::min<qint64>(f.count, a->elements - b));
    return true;
}

unsigned char *putHead(unsigned char *p, int station, const char *command)
{
    *p++ = STX;
    p = TextFrame::putHex(p, quint32(station) & 0xFF, 2);
    return TextFrame::putText(p, command);
}

// The sum covers everything from STX to the last body character, so the body must be complete
// before this call.
int finish(unsigned char *out, unsigned char *p)
{
    p = TextFrame::putHex(p, TextFrame::byteSum(out, int(p - out)), 2);
    *p++ = ETX;
    return int(p - out);
}

bool sumHolds(const unsigned char *answer, int len)
{
    // The two sum digits sit just before ETX: in a nine-byte answer they are bytes 6 and 7, and
    // bytes 0 to 5 are summed.
    quint32 sum = 0;
    return TextFrame::hexValue(answer + len - 3, 2, &sum) && sum == TextFrame::byteSum(answer, len - 3);
}

// The answer of this station to this command, without the error flag.
bool shapeHolds(const unsigned char *request, const unsigned char *answer, int len)
{
    // Bytes 1 to 4 are the station and command digits, echoed from the request; byte 5 is the
    // error digit.
    return answer[0] == STX && answer[len - 1] == ETX && answer[5] == '0'
        && std::memcmp(answer + 1, request + 1, 4) == 0;
}

} // namespace

const Area *areaOf(int code)
{
    return code >= 20 && code <= 34 ? &kAreas[code - 20] : nullptr;
}

int buildRead(const Frame &f, unsigned char *out, int *answer)
{
    quint32 at = 0;
    int h = 0;
    if (!span(f, &at, &h))
        return 0;
    const Area *a = f.area;
    // Bits travel in 16-bit words: the engine hands them over aligned.
    const int count = a->unitSize == 0 ? (h + 15) / 16 : h;
    // Twenty bits become 2 words, 4 bytes and an answer of 9 + 8 = 17 characters.
    const int bytes = a->unitSize == 0 ? 2 * count : a->unitSize * h;
    // The count is sent as two hex digits, so 255 is the most it can express.
    if (count > 255 || 9 + 2 * bytes > 2048)
        return 0;
    unsigned char *p = putHead(out, f.station, "46");
    p = TextFrame::putHex(p, quint32(count), 2);
    p = TextFrame::putText(p, a->name);
    p = TextFrame::putDecimal(p, at, 4);
    *answer = 9 + 2 * bytes;
    return finish(out, p);
}

int buildWrite(const Frame &f, const unsigned char *data, int dataLen, unsigned char *out, int *answer)
{
    quint32 at = 0;
    int h = 0;
    if (!data || dataLen <= 0 || !span(f, &at, &h))
        return 0;
    const Area *a = f.area;
    *answer = WriteAnswer;
    if (a->point) {
        unsigned char *p = putHead(out, f.station, "42");
        // The command carries one point, whose state is bit 0 of the first data byte: 3 for set, 4
        // for clear.
        p = TextFrame::putHex(p, (data[0] & 1) ? 3 : 4, 1);
        p = TextFrame::putText(p, a->point);
        p = TextFrame::putDecimal(p, at, 4);
        return finish(out, p);
    }
    // A 32-bit value takes the room of two words, so half as many fit.
    if (h > (a->unitSize == 4 ? MaxWords / 2 : MaxWords))
        return 0;
    unsigned char *p = putHead(out, f.station, "47");
    p = TextFrame::putHex(p, quint32(h), 2);
    p = TextFrame::putText(p, a->name);
    p = TextFrame::putDecimal(p, at, 4);
    for (int i = 0; i < h; ++i) {
        if (a->unitSize == 2) {
            const int k = 2 * i;
            // Data come low byte first and go out as a number: 34 12 becomes "1234". Bytes beyond
            // dataLen count as zero.
            const quint32 v = (k < dataLen ? data[k] : 0) | (k + 1 < dataLen ? quint32(data[k + 1]) << 8 : 0);
            p = TextFrame::putHex(p, v, 4);
            continue;
        }
        // A 32-bit value given in fewer than 4 bytes is its low half, padded.
        const int k = 4 * i;
        if (k + 4 <= dataLen) {
            p = TextFrame::putHex(p, quint32(data[k]) | quint32(data[k + 1]) << 8 | quint32(data[k + 2]) << 16
                              | quint32(data[k + 3]) << 24, 8);
        } else {
            // Two bytes 34 12 left for a 32-bit value go out as "00001234".
            const quint32 low = (k < dataLen ? data[k] : 0) | (k + 1 < dataLen ? quint32(data[k + 1]) << 8 : 0);
            p = TextFrame::putText(p, "0000");
            p = TextFrame::putHex(p, low, 4);
        }
    }
    return finish(out, p);
}

int checkWrite(const unsigned char *request, const unsigned char *answer, int len)
{
    // The length is tested first, because the shape and sum tests index back from the end of the
    // answer.
    if (len != WriteAnswer || !shapeHolds(request, answer, len))
        return Malformed;
    return sumHolds(answer, len) ? 0 : BadSum;
}

int checkRead(int area, const unsigned char *request, unsigned char *answer, int len, int expected)
{
    // The shortest read answer is 13 characters: nine of framing and one four-digit value.
    if (len <= 12 || len != expected || !shapeHolds(request, answer, len))
        return -Malformed;
    if (!sumHolds(answer, len))
        return -BadSum;
    // Areas 30 and 31 are the rows with 4-byte units, hence eight digits a value.
    const int digits = area == 30 || area == 31 ? 8 : 4;
    const int values = (len - 9) / digits;
    if (values * digits != len - 9)
        return -Malformed;
    const int size = digits / 2;
    for (int i = 0; i < values; ++i) {
        quint32 v = 0;
        // Decoding in place works because writing stays behind reading: with four digits, value 1
        // is read from bytes 10 to 13 and stored in bytes 2 and 3. A bad digit further on leaves
        // the earlier values already written over the text.
        if (!TextFrame::hexValue(answer + 6 + digits * i, digits, &v))
            return -Malformed;
        for (int b = 0; b < size; ++b)
            answer[size * i + b] = quint8(v >> (8 * b));
    }
    // The data length in bytes, low byte first in each value: 17 characters give two words, so 4.
    return size * values;
}

} // namespace FatekText
