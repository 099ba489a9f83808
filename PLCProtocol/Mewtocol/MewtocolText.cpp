#include "MewtocolText.h"

#include "TextFrame.h"

#include <algorithm>

namespace MewtocolText {

namespace {

const Area kAreas[] = {
    { 20, 10000, 2, "RCCX", nullptr, 'X', 4 }, { 21, 10000, 2, "RCCY", nullptr, 'Y', 4 },
    { 22, 10000, 2, "RCCR", nullptr, 'R', 4 }, { 23, 10000, 0, "RCCL", nullptr, 'L', 4 },
    { 24, 10000, 2, "RCCL", nullptr, 'L', 4 }, { 25, 10000, 0, "RCCT", nullptr, 'T', 4 },
    { 26, 10000, 0, "RCCC", nullptr, 'C', 4 }, { 27, 10000, 2, "RS", "WS", 0, 4 },
    { 28, 65536, 2, "RK", "WK", 0, 5 },        { 29, 100000, 2, "RDD", "WDD", 0, 5 },
    { 30, 8448, 2, "RDL", "WDL", 0, 5 },       { 31, 10000, 2, "RCCX", "WCCX", 0, 4 },
    { 32, 10000, 2, "RCCY", "WCCY", 0, 4 },    { 33, 10000, 2, "RCCR", "WCCR", 0, 4 },
    { 34, 10000, 2, "RCCL", "WCCL", 0, 4 },    { 35, 100000, 2, "RDF", "WDF", 0, 5 },
};

unsigned char *putHeader(unsigned char *p, int station)
{
    *p++ = '%';
    p = TextFrame::putHex(p, quint32(station) & 0xFF, 2);
    *p++ = '#';
    return p;
}

int finish(unsigned char *out, unsigned char *p)
{
    p = TextFrame::putHex(p, TextFrame::xorSum(out, int(p - out)), 2);
    *p++ = '\r';
    return int(p - out);
}

// First word and words of a frame; false when the start lies outside the area.
bool span(const Frame &f, quint32 *first, int *words, int *units)
{
    const Area *a = f.area;
    if (!a || f.count <= 0 || f.start >= quint32(a->elements))
        return false;
    const int n = int(std::min<qint64>(f.count, qint64(a->elements) - f.start));
    *units = n;
    *first = a->unitSize == 0 ? f.start / 16 : f.start;
    *words = a->unitSize == 0 ? (n + 15) / 16 : n;
    return *words > 0 && *words <= MaxWords;
}

int checkSum(const unsigned char *answer, int len)
{
    quint32 bcc = 0;
    if (len < WriteAnswer || answer[len - 1] != '\r' || !TextFrame::hexValue(answer + len - 3, 2, &bcc)
        || bcc != TextFrame::xorSum(answer, len - 3))
        return Damaged;
    return 0;
}

// The error number of a "!" answer (hex pairs before the BCC, little-endian).
int errorOf(const unsigned char *answer, int len)
{
    quint32 number = 0;
    const int pairs = (len - 3 - 4) / 2;
    if (pairs <= 0 || pairs > 3)
        return Damaged;
    for (int i = pairs - 1; i >= 0; --i) {
        quint32 v = 0;
        if (!TextFrame::hexValue(answer + 4 + 2 * i, 2, &v))
            return Damaged;
        number = number << 8 | v;
    }
    return number == 0 ? Damaged : -int(number);
}

bool sameStation(const unsigned char *request, const unsigned char *answer)
{
    return answer[0] == '%' && answer[1] == request[1] && answer[2] == request[2];
}

} // namespace

const Area *areaOf(int code)
{
    return code >= 20 && code <= 35 ? &kAreas[code - 20] : nullptr;
}

int buildRead(const Frame &f, unsigned char *out, int *answer)
{
    quint32 first = 0;
    int words = 0;
    int units = 0;
    if (!span(f, &first, &words, &units))
        return 0;
    unsigned char *p = TextFrame::putText(putHeader(out, f.station), f.area->read);
    p = TextFrame::putDecimal(p, first, f.area->digits);
    p = TextFrame::putDecimal(p, first + quint32(words) - 1, f.area->digits);
    *answer = 4 * words + 9;
    return finish(out, p);
}

int buildWrite(const Frame &f, const unsigned char *data, int dataLen, unsigned char *out, int *answer)
{
    quint32 first = 0;
    int words = 0;
    int units = 0;
    if (!data || dataLen <= 0 || !span(f, &first, &words, &units))
        return 0;
    *answer = WriteAnswer;
    const Area *a = f.area;
    unsigned char *p = putHeader(out, f.station);
    if (!a->write) {
        p = TextFrame::putText(p, "WCS");
        *p++ = quint8(a->letter);
        // The word holding the contact, and the contact's place in it.
        const quint32 word = a->unitSize == 0 ? f.start / 16 : f.start;
        const int bit = a->unitSize == 0 ? int(f.start % 16) : std::max(f.bit, 0);
        p = TextFrame::putDecimal(p, word, 3);
        p = TextFrame::putHex(p, quint32(bit) & 0xF, 1);
        *p++ = data[0] ? '1' : '0';
        return finish(out, p);
    }
    if (dataLen < 2 * words)
        return 0;
    p = TextFrame::putText(p, a->write);
    p = TextFrame::putDecimal(p, first, a->digits);
    p = TextFrame::putDecimal(p, first + quint32(words) - 1, a->digits);
    for (int i = 0; i < 2 * words; ++i)
        p = TextFrame::putHex(p, data[i], 2);
    return finish(out, p);
}

int checkRead(const unsigned char *request, unsigned char *answer, int len, int expected)
{
    if (len <= 8 || checkSum(answer, len) != 0 || !sameStation(request, answer))
        return Damaged;
    if (answer[3] == '!')
        return errorOf(answer, len);
    // "$" and the request's command letters ("RD", "RC", "RS", "RK").
    if (answer[3] != '$' || answer[4] != request[4] || answer[5] != request[5] || len != expected)
        return Damaged;
    const int bytes = (len - 9) / 2;
    for (int i = 0; i < bytes; ++i) {
        quint32 v = 0;
        if (!TextFrame::hexValue(answer + 6 + 2 * i, 2, &v))
            return Damaged;
        answer[i] = quint8(v);
    }
    return bytes;
}

int checkWrite(const unsigned char *request, const unsigned char *answer, int len)
{
    if (len <= 8 || checkSum(answer, len) != 0 || !sameStation(request, answer))
        return Damaged;
    if (answer[3] == '!')
        return errorOf(answer, len);
    return answer[3] == '$' && answer[4] == request[4] && answer[5] == request[5] && len == WriteAnswer ? 0
                                                                                                      : Damaged;
}

} // namespace MewtocolText
