/*
 * Builds the request texts and checks and decodes their answers, without touching a line or
 * keeping state. A caller puts the area found by areaOf into a Frame with a start and a count;
 * buildRead and buildWrite turn that into a text and give the answer length to expect. Reading T
 * or C contacts takes two exchanges: the MBS text is answered by an OK for checkWrite, then the
 * MBR reply goes to checkContacts. Other reads go to checkValues. Both value checks decode in
 * place, overwriting the text with little-endian bytes.
 */
#include "KeyenceText.h"

#include "TextFrame.h"

#include <algorithm>
#include <cstring>

namespace KeyenceText {

namespace {

// Row i must hold area code 32 + i: areaOf finds a row by subtraction and does not compare the
// code field, so a row inserted or moved would shift the areas after it.
const Area kAreas[] = {
    { 32, "MR", 4000, 2, Relay },     { 33, "LR", 1000, 2, Relay },    { 34, "CR", 1000, 2, Relay },
    { 35, "", 2000, 2, Relay },       { 36, "B", 32768, 0, Hex4 },     { 37, "DM", 65535, 2, Decimal },
    { 38, "TM", 10000, 2, Decimal },  { 39, "W", 32768, 2, Hex4 },     { 40, "VM", 65536, 2, Decimal },
    { 41, "CM", 65536, 2, Decimal },  { 42, "EM", 65536, 2, Decimal }, { 43, "FM", 524288, 2, Decimal },
    { 44, "ZF", 524288, 2, Decimal }, { 45, "VB", 4000, 2, Hex4 },     { 46, "T", 10000, 0, Contact },
    { 47, "TS", 10000, 4, Decimal },  { 48, "TC", 10000, 4, Decimal }, { 49, "C", 10000, 0, Contact },
    { 50, "CS", 10000, 4, Decimal },  { 51, "CC", 10000, 4, Decimal }, { 52, "TRM", 8, 4, TimerDigit },
    { 53, "Z", 12, 4, Index },        { 54, "CTH", 4, 4, CounterDigit }, { 55, "CTZ", 8, 4, CounterDigit },
};

bool is(const Area *a, const char *device)
{
    return std::strcmp(a->device, device) == 0;
}

// Relay areas are counted in words, and consecutive words lie 100 apart in the text: start 12 is
// sent as 1200.
quint32 addressOf(const Frame &f)
{
    return f.area->form == Relay ? f.start * 100 : f.start;
}

// The device code and address as a read or write text names them.
unsigned char *putAddress(unsigned char *p, const Frame &f, bool read)
{
    const Area *a = f.area;
    const quint32 A = addressOf(f);
    p = TextFrame::putText(p, a->device);
    if (a->form == Hex4)
        return TextFrame::putHex(p, A, 4);
    // MR and ZF, and every relay read (MR, LR, CR, R), take at least 5 digits.
    const int least = is(a, "MR") || is(a, "ZF") || (read && a->form == Relay) ? 5 : 4;
    // With start 5, an LR read names LR00500 and an LR write LR0500.
    return TextFrame::putDecimal(p, A, TextFrame::decimalDigits(A, least));
}

} // namespace

// Null for a code outside 32 to 55; callers must test it before using the row.
const Area *areaOf(int code)
{
    return code >= 32 && code <= 55 ? &kAreas[code - 32] : nullptr;
}

// Returns 0 when the start lies past the area or the count is not positive, which the builders
// take as a refusal. Bit counts are cut to the area first and then rounded up to words: T from
// 9990 with a count of 32 leaves 10 contacts, hence 1 word.
int frameUnits(const Frame &f)
{
    const Area *a = f.area;
    const int hmiStart = a->form == Index ? 1 : 0;
    // Z addresses begin at 1, so start 12 still leaves one of its 12 elements. The sum is done in
    // 64 bits because start is unsigned and may exceed the area.
    const qint64 left = qint64(a->elements) - (qint64(f.start) - hmiStart);
    if (left <= 0 || f.count <= 0)
        return 0;
    const int n = int(std::min<qint64>(f.count, left));
    return a->unitSize == 0 ? (n + 15) / 16 : n;
}

// The longest text is a contact read of 32 words: "MBS", 512 contacts of 6 characters each and a
// CR make 3076 characters, within FrameSize.
int buildRead(const Frame &f, unsigned char *out, int *answer)
{
    const Area *a = f.area;
    const int n = a ? frameUnits(f) : 0;
    if (n <= 0 || n > (a->form == Contact ? MaxContactWords : MaxWords))
        return 0;
    unsigned char *p = out;
    const quint32 A = addressOf(f);
    switch (a->form) {
    case Contact:
        // MBS only registers the contacts, so the answer expected here is the OK line and not the
        // values.
        p = TextFrame::putText(p, "MBS");
        for (int i = 0; i < 16 * n; ++i) {
            *p++ = ' ';
            p = TextFrame::putText(p, a->device);
            // Whole words are registered even where the area ends inside one: from T9990 the last
            // six of the 16 contacts wrap round to T0000 to T0005. The reply then keeps its full
            // length.
            p = TextFrame::putDecimal(p, (A + quint32(i)) % 10000, 4);
        }
        *p++ = '\r';
        *answer = WriteAnswer;
        return int(p - out);
    case CounterDigit:
        // Each counter is named on its own, and its value comes back as ten digits like a double
        // word.
        p = TextFrame::putText(p, "MWS");
        for (int i = 0; i < n; ++i) {
            *p++ = ' ';
            p = TextFrame::putText(p, a->device);
            p = TextFrame::putDecimal(p, (A + quint32(i)) % 10, 1);
        }
        *p++ = '\r';
        *answer = 11 * n + 1;
        return int(p - out);
    case TimerDigit:
        p = TextFrame::putText(p, "RDS AT");
        p = TextFrame::putDecimal(p, A % 10, 1);
        break;
    case Index:
        p = TextFrame::putText(p, "RDS Z");
        p = TextFrame::putDecimal(p, A % 100, 2);
        break;
    default:
        p = TextFrame::putText(p, "RDS ");
        p = putAddress(p, f, true);
        break;
    }
    // A value takes its digits and one separator, and CR LF stands in place of the last separator,
    // hence the + 1: two words answer with 2 x 6 + 1 = 13 characters.
    const bool doubleWords = a->unitSize == 4;
    p = TextFrame::putText(p, doubleWords ? ".D " : ".U ");
    p = TextFrame::putDecimal(p, quint32(n), 4);
    *p++ = '\r';
    *answer = doubleWords ? 11 * n + 1 : 6 * n + 1;
    return int(p - out);
}

// Data shorter than the units to be written is refused, not padded. The expected answer length may
// already be set when 0 is returned, so only the return value tells whether a request exists.
int buildWrite(const Frame &f, const unsigned char *data, int dataLen, unsigned char *out, int *answer)
{
    const Area *a = f.area;
    const int n = a ? frameUnits(f) : 0;
    if (n <= 0 || !data || dataLen <= 0)
        return 0;
    *answer = WriteAnswer;
    unsigned char *p = out;
    const quint32 A = addressOf(f);
    if (a->form == TimerDigit)
        return 0;   // the timer read-out values take no writes
    // This branch must come before the size checks below: a bit area has unit size 0, which would
    // be a division by zero there.
    if (a->form == Contact || a->unitSize == 0) {
        // One point: set for a non-zero first byte, reset for zero.
        p = TextFrame::putText(p, data[0] ? "ST " : "RS ");
        if (a->form == Contact) {
            p = TextFrame::putText(p, a->device);
            p = TextFrame::putDecimal(p, std::min<quint32>(A, 9999), 4);
        } else {
            p = putAddress(p, f, false);
        }
        *p++ = '\r';
        return int(p - out);
    }
    const int unit = a->unitSize;
    // The limit is 600 bytes of values either way: 300 words or 150 double words.
    if (n > MaxWords * 2 / unit || dataLen < unit * n)
        return 0;
    p = TextFrame::putText(p, "WRS ");
    if (unit == 2) {
        p = putAddress(p, f, false);
        p = TextFrame::putText(p, ".U ");
        p = TextFrame::putDecimal(p, quint32(n), 4);
    } else if (a->form == Index) {
        p = TextFrame::putText(p, "Z");
        p = TextFrame::putDecimal(p, std::min<quint32>(A, 12), 2);
        p = TextFrame::putText(p, ".D ");
        p = TextFrame::putDecimal(p, quint32(n), 2);
    } else if (a->form == CounterDigit) {
        p = TextFrame::putText(p, a->device);
        p = TextFrame::putDecimal(p, std::min<quint32>(A, 9), 1);
        *p++ = ' ';
        p = TextFrame::putDecimal(p, quint32(n), 3);
    } else {
        p = TextFrame::putText(p, a->device);
        p = TextFrame::putDecimal(p, A, 4);
        p = TextFrame::putText(p, ".D ");
        p = TextFrame::putDecimal(p, quint32(n), 3);
    }
    // Values go out as zero-padded decimals of fixed width: the word bytes 02 01 are 258 and
    // become " 00258".
    for (int i = 0; i < n; ++i) {
        const unsigned char *v = data + unit * i;
        *p++ = ' ';
        if (unit == 2)
            p = TextFrame::putDecimal(p, quint32(v[0]) | quint32(v[1]) << 8, 5);
        else
            p = TextFrame::putDecimal(p, quint32(v[0]) | quint32(v[1]) << 8 | quint32(v[2]) << 16 | quint32(v[3]) << 24, 10);
    }
    *p++ = '\r';
    return int(p - out);
}

int checkWrite(const unsigned char *answer, int len)
{
    if (len >= 1 && answer[0] == 'E')
        return Refused;
    // The length must match exactly, so an OK followed by further characters counts as damaged.
    if (len == WriteAnswer && answer[0] == 'O' && answer[1] == 'K' && answer[2] == '\r' && answer[3] == '\n')
        return 0;
    return Damaged;
}

namespace {

// A word's five decimal digits at p, as decimalValue takes them, in one
// step: a 100-word answer holds 500 of them.
bool kvWordValue(const unsigned char *p, quint32 *value)
{
    const quint32 d0 = quint32(p[0]) - '0';
    const quint32 d1 = quint32(p[1]) - '0';
    const quint32 d2 = quint32(p[2]) - '0';
    const quint32 d3 = quint32(p[3]) - '0';
    const quint32 d4 = quint32(p[4]) - '0';
    // A character below '0' wraps round to a large number.
    if (d0 > 9 || d1 > 9 || d2 > 9 || d3 > 9 || d4 > 9)
        return false;
    // Five digits reach 99999, which fits 32 bits, so 65536 and above are recognised and refused
    // instead of being cut to 16 bits.
    const quint32 v = d0 * 10000 + d1 * 1000 + d2 * 100 + d3 * 10 + d4;
    if (v > 0xFFFF)
        return false;
    *value = v;
    return true;
}

} // namespace

// Decoding in place works because a value is shorter than its text: group i is read from 6i or 11i
// and stored at 2i or 4i, so no group still to be read is overwritten. "00001 00258" with CR LF
// gives 01 00 02 01 and returns 4. After a Damaged result the first groups may already be
// overwritten.
int checkValues(unsigned char *answer, int len, int units, int digits)
{
    if (len >= 1 && answer[0] == 'E')
        return Refused;
    const int group = digits + 1;
    // The length test comes first, so that the two line-end characters are read only from an
    // answer long enough to have them.
    if (units <= 0 || len != group * units + 1 || answer[len - 2] != '\r' || answer[len - 1] != '\n')
        return Damaged;
    const quint64 limit = digits == 5 ? 0xFFFFu : 0xFFFFFFFFu;
    for (int i = 0; i < units; ++i) {
        const unsigned char *g = answer + group * i;
        // The last group has no space after it; its CR was checked above.
        if (i + 1 < units && g[digits] != ' ')
            return Damaged;
        quint32 v = 0;
        if (digits == 5 ? !kvWordValue(g, &v) : !TextFrame::decimalValue(g, digits, limit, &v))
            return Damaged;
        // The value is stored behind its own text (2 or 4 bytes per group).
        unsigned char *d = answer + (digits == 5 ? 2 : 4) * i;
        d[0] = quint8(v);
        d[1] = quint8(v >> 8);
        if (digits == 10) {
            d[2] = quint8(v >> 16);
            d[3] = quint8(v >> 24);
        }
    }
    return (digits == 5 ? 2 : 4) * units;
}

// The text is checked in full before the first byte is stored, so a damaged reply stays unchanged.
int checkContacts(unsigned char *answer, int len, int words)
{
    if (len >= 1 && answer[0] == 'E')
        return Refused;
    if (words <= 0 || len != contactAnswer(words) || answer[len - 2] != '\r' || answer[len - 1] != '\n')
        return Damaged;
    // Digits stand at even positions and spaces at odd ones; the loop stops before CR LF.
    for (int i = 0; i + 2 < len; ++i) {
        const unsigned char c = answer[i];
        if (i % 2 ? c != ' ' : c != '0' && c != '1')
            return Damaged;
    }
    // The first contact becomes the lowest bit: contacts 0 and 9 set give 0x0201, stored as 01 02.
    // Word w is read from 32w and stored at 2w, so the words that follow are still intact.
    for (int w = 0; w < words; ++w) {
        quint32 bits = 0;
        for (int k = 0; k < 16; ++k)
            bits |= quint32(answer[32 * w + 2 * k] == '1') << k;
        answer[2 * w] = quint8(bits);
        answer[2 * w + 1] = quint8(bits >> 8);
    }
    return 2 * words;
}

} // namespace KeyenceText
