/*
 * Turns device reads and writes into MC protocol request frames and takes the answers apart. A
 * build method looks the device up in the table for the frame type, checks the numbers against the
 * field widths, then runs begin, putDevice, the data loop if it writes, and finish. That order
 * matters because each step appends at m_length and finish measures the result. Refusals come
 * before begin, so the previous request then stays in the buffer. parseAnswer works in the
 * caller's buffer and depends only on the codec's parameters, which must match those of the
 * request.
 */
#include "McFrameCodec.h"

#include <algorithm>
#include <cstring>

namespace {

// Serves 3E and 4E frames alike. Each code fits in one byte, which putDevice relies on when it
// narrows the code for the Q/L format. findDevice hands out positions in this table, so moving a
// row changes its results.
const McDevice kTable3E[] = {
    { "X", "X*", 0x9C, McDevice::Bit, McDevice::Hex },
    { "Y", "Y*", 0x9D, McDevice::Bit, McDevice::Hex },
    { "M", "M*", 0x90, McDevice::Bit, McDevice::Decimal },
    { "L", "L*", 0x92, McDevice::Bit, McDevice::Decimal },
    { "F", "F*", 0x93, McDevice::Bit, McDevice::Decimal },
    { "V", "V*", 0x94, McDevice::Bit, McDevice::Decimal },
    { "B", "B*", 0xA0, McDevice::Bit, McDevice::Hex },
    { "D", "D*", 0xA8, McDevice::Word, McDevice::Decimal },
    { "W", "W*", 0xB4, McDevice::Word, McDevice::Hex },
    { "Z", "Z*", 0xCC, McDevice::Word, McDevice::Decimal },
    { "R", "R*", 0xAF, McDevice::Word, McDevice::Decimal },
    { "ZR", "ZR", 0xB0, McDevice::Word, McDevice::Hex },
    { "TS", "TS", 0xC1, McDevice::Bit, McDevice::Decimal },
    { "TC", "TC", 0xC0, McDevice::Bit, McDevice::Decimal },
    { "TN", "TN", 0xC2, McDevice::Word, McDevice::Decimal },
    { "SS", "SS", 0xC7, McDevice::Bit, McDevice::Decimal },
    { "SC", "SC", 0xC6, McDevice::Bit, McDevice::Decimal },
    { "SN", "SN", 0xC8, McDevice::Word, McDevice::Decimal },
    { "CS", "CS", 0xC4, McDevice::Bit, McDevice::Decimal },
    { "CC", "CC", 0xC3, McDevice::Bit, McDevice::Decimal },
    { "CN", "CN", 0xC5, McDevice::Word, McDevice::Decimal },
    { "SM", "SM", 0x91, McDevice::Bit, McDevice::Decimal },
    { "SD", "SD", 0xA9, McDevice::Word, McDevice::Decimal },
    { "SB", "SB", 0xA1, McDevice::Bit, McDevice::Hex },
    { "SW", "SW", 0xB5, McDevice::Word, McDevice::Hex },
    { "S", "S*", 0x98, McDevice::Bit, McDevice::Decimal },
    { "DX", "DX", 0xA2, McDevice::Bit, McDevice::Hex },
    { "DY", "DY", 0xA3, McDevice::Bit, McDevice::Hex },
};

// The code packs the two characters of asciiCode with the first in the high byte: "TS" is 0x54 and
// 0x53, hence 0x5453. Names such as "L" or "ZR" have no row here and are unknown to a 1E codec.
const McDevice kTable1E[] = {
    { "X", "X ", 0x5820, McDevice::Bit, McDevice::Hex },
    { "Y", "Y ", 0x5920, McDevice::Bit, McDevice::Hex },
    { "M", "M ", 0x4D20, McDevice::Bit, McDevice::Decimal },
    { "F", "F ", 0x4620, McDevice::Bit, McDevice::Decimal },
    { "B", "B ", 0x4220, McDevice::Bit, McDevice::Hex },
    { "D", "D ", 0x4420, McDevice::Word, McDevice::Decimal },
    { "W", "W ", 0x5720, McDevice::Word, McDevice::Hex },
    { "R", "R ", 0x5220, McDevice::Word, McDevice::Decimal },
    { "TS", "TS", 0x5453, McDevice::Bit, McDevice::Decimal },
    { "TC", "TC", 0x5443, McDevice::Bit, McDevice::Decimal },
    { "TN", "TN", 0x544E, McDevice::Word, McDevice::Decimal },
    { "CS", "CS", 0x4353, McDevice::Bit, McDevice::Decimal },
    { "CC", "CC", 0x4343, McDevice::Bit, McDevice::Decimal },
    { "CN", "CN", 0x434E, McDevice::Word, McDevice::Decimal },
};

const int kRows3E = int(sizeof kTable3E / sizeof kTable3E[0]);
const int kRows1E = int(sizeof kTable1E / sizeof kTable1E[0]);

int hexDigit(uint8_t c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The value of `digits` hex characters at p (either case); -1 when one is not hex.
long hexValue(const uint8_t *p, int digits)
{
    // A valid value is never negative for the 2 and 4 digits used here, so -1 stays distinct as
    // the error result.
    long v = 0;
    for (int i = 0; i < digits; ++i) {
        const int d = hexDigit(p[i]);
        if (d < 0)
            return -1;
        v = v * 16 + d;
    }
    return v;
}

uint16_t le16(const uint8_t *p)
{
    // Assembled from bytes, so the host's byte order and alignment do not matter: 34 12 gives
    // 0x1234.
    return uint16_t(p[0] | (p[1] << 8));
}

bool sameText(const uint8_t *p, const char *text)
{
    // Only the received byte is raised to upper case, so `text` itself must be upper case. The
    // caller must have checked that p holds that many bytes.
    for (int i = 0; text[i]; ++i) {
        const uint8_t a = p[i];
        const uint8_t b = uint8_t(text[i]);
        if ((a >= 'a' && a <= 'z' ? a - 32 : a) != b)
            return false;
    }
    return true;
}

} // namespace

// Shared by all codecs and starts at 0, so without seeding the first 4E request carries serial 1.
std::atomic<uint16_t> McFrameCodec::s_serial{ 0 };

McFrameCodec::McFrameCodec(const McParams &params)
    : m_params(params)
{
    // std::array does not clear itself here, and frame() can be read before a request has been
    // built.
    m_frame.fill(0);
}

const McDevice *McFrameCodec::table3E(int *rows)
{
    if (rows)
        *rows = kRows3E;
    return kTable3E;
}

const McDevice *McFrameCodec::table1E(int *rows)
{
    if (rows)
        *rows = kRows1E;
    return kTable1E;
}

uint16_t McFrameCodec::nextSerial()
{
    // fetch_add returns the old value, hence the + 1; the cast wraps 65535 to 0. Relaxed order is
    // enough because the counter guards no other data.
    return uint16_t(s_serial.fetch_add(1, std::memory_order_relaxed) + 1);
}

void McFrameCodec::seedSerial(uint16_t last)
{
    s_serial.store(last, std::memory_order_relaxed);
}

int McFrameCodec::findDevice(const char *name) const
{
    if (!name)
        return -1;
    // The position depends on the frame type: "D" is 7 in the 3E table but 5 in the 1E table. The
    // comparison is exact, so lower-case names are not found.
    const bool oneE = m_params.frameType == McParams::Frame1E;
    const McDevice *table = oneE ? kTable1E : kTable3E;
    const int rows = oneE ? kRows1E : kRows3E;
    for (int i = 0; i < rows; ++i) {
        if (std::strcmp(table[i].name, name) == 0)
            return i;
    }
    return -1;
}

const McDevice *McFrameCodec::device(const char *name) const
{
    const int i = findDevice(name);
    if (i < 0)
        return nullptr;
    // Must choose the table by the same test as findDevice, or the index would point at another
    // device.
    return m_params.frameType == McParams::Frame1E ? &kTable1E[i] : &kTable3E[i];
}

// ---------------------------------------------------------------- writing

void McFrameCodec::putByte(uint8_t v)
{
    // Bytes beyond the buffer are dropped without a sign, so the build methods have to check the
    // size beforehand.
    if (m_length < FrameSize)
        m_frame[size_t(m_length++)] = v;
}

void McFrameCodec::put16(uint16_t v)
{
    putByte(uint8_t(v & 0xFF));
    putByte(uint8_t(v >> 8));
}

void McFrameCodec::putHex(uint32_t v, int digits, bool upper)
{
    const char *set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    // Writes the highest digit first and pads with zeros: 40 in 4 digits is "0028". Digits above
    // the width are lost.
    for (int i = digits - 1; i >= 0; --i)
        putByte(uint8_t(set[(v >> (4 * i)) & 0xF]));
}

void McFrameCodec::putDecimal(uint32_t v, int digits)
{
    char text[12];
    // The remainder yields the last digit first, so the text is filled from the end: 100 in 6
    // digits becomes "000100". The callers use 6 or 8 digits, within the 12 characters of the
    // buffer.
    for (int i = digits - 1; i >= 0; --i) {
        text[i] = char('0' + v % 10);
        v /= 10;
    }
    for (int i = 0; i < digits; ++i)
        putByte(uint8_t(text[i]));
}

void McFrameCodec::putText(const char *text)
{
    for (; *text; ++text)
        putByte(uint8_t(*text));
}

void McFrameCodec::begin(uint16_t command, uint16_t subcommand, int oneECommand)
{
    m_frame.fill(0);
    m_length = 0;
    // Stays -1 for 1E frames, which carry no length field, and so tells finish to do nothing.
    m_lengthField = -1;
    const int type = m_params.frameType;
    // The frame counts the monitoring time in units of 250 ms: the default 10000 gives 40, sent as
    // "0028" in ASCII. A rest below 250 ms is cut off.
    const uint16_t timer = uint16_t(m_params.monitorTimer / 250);
    if (type == McParams::Frame1E) {
        if (ascii()) {
            putHex(uint32_t(oneECommand), 2, true);
            putHex(m_params.pcNo, 2, true);
            putHex(timer, 4, true);
        } else {
            putByte(uint8_t(oneECommand));
            putByte(m_params.pcNo);
            put16(timer);
        }
        return;
    }
    const bool fourE = type == McParams::Frame4E;
    // Each 4E request takes a new serial and keeps it for serial(), so a caller can compare it
    // with the one in the answer.
    if (fourE)
        m_serial = nextSerial();
    if (ascii()) {
        putText(fourE ? "5400" : "5000");
        if (fourE) {
            putHex(m_serial, 4, true);
            putText("0000");
        }
        putHex(m_params.networkNo, 2, true);
        putHex(m_params.pcNo, 2, true);
        putHex(m_params.moduleIo, 4, true);
        putHex(m_params.stationNo, 2, true);
        // Remembers where the length belongs; the zeros hold its place until finish knows the
        // size.
        m_lengthField = m_length;
        putText("0000");
        putHex(timer, 4, true);
        putHex(command, 4, true);
        putHex(subcommand, 4, true);
    } else {
        putByte(fourE ? 0x54 : 0x50);
        putByte(0x00);
        if (fourE) {
            put16(m_serial);
            put16(0);
        }
        putByte(m_params.networkNo);
        putByte(m_params.pcNo);
        put16(m_params.moduleIo);
        putByte(m_params.stationNo);
        m_lengthField = m_length;
        put16(0);
        put16(timer);
        put16(command);
        put16(subcommand);
    }
}

void McFrameCodec::putDevice(const McDevice &d, uint32_t start, int points)
{
    const bool hexNumber = d.radix == McDevice::Hex;
    if (m_params.frameType == McParams::Frame1E) {
        if (ascii()) {
            putHex(d.code, 4, false);
            putHex(start, 8, false);
            // 256 points, the most addressable lets through for 1E, are sent as 0 because the
            // field has a single byte.
            putHex(uint32_t(points) & 0xFF, 2, false);
            putText("00");
        } else {
            // Low word first, and put16 sends the low byte first, so the start goes out as a
            // 32-bit little-endian number.
            put16(uint16_t(start & 0xFFFF));
            put16(uint16_t(start >> 16));
            put16(d.code);
            putByte(uint8_t(points & 0xFF));
            putByte(0x00);
        }
        return;
    }
    if (ascii()) {
        putText(d.asciiCode);
        if (wide())
            putText("**");
        // The iQ-R format widens the number from 6 to 8 digits. The radix counts only in ASCII:
        // start 31 is "00001f" for W but "000031" for D.
        const int digits = wide() ? 8 : 6;
        if (hexNumber)
            putHex(start, digits, false);
        else
            putDecimal(start, digits);
        putHex(uint32_t(points), 4, false);
    } else {
        // Low byte first: D100 in the Q/L format is 64 00 00 followed by the code A8.
        putByte(uint8_t(start));
        putByte(uint8_t(start >> 8));
        putByte(uint8_t(start >> 16));
        if (wide()) {
            putByte(uint8_t(start >> 24));
            put16(d.code);
        } else {
            putByte(uint8_t(d.code));
        }
        put16(uint16_t(points));
    }
}

void McFrameCodec::finish()
{
    if (m_lengthField < 0)
        return;
    const int fieldSize = ascii() ? 4 : 2;
    // The length counts what follows its own field, from the timer on. An ASCII 3E read in the Q/L
    // format has 12 characters of timer and commands and 12 of device, so 24, written as "0018".
    const uint32_t value = uint32_t(m_length - (m_lengthField + fieldSize));
    const int end = m_length;
    // Steps back to overwrite the placeholder with the ordinary put methods, then returns to the
    // true end.
    m_length = m_lengthField;
    if (ascii())
        putHex(value, 4, true);
    else
        put16(uint16_t(value));
    m_length = end;
}

// ---------------------------------------------------------------- requests

namespace {

// Whether `start` and `points` fit the device fields of the frame.
bool addressable(const McParams &p, const McDevice &d, uint32_t start, int points)
{
    if (points <= 0)
        return false;
    // The 1E start field takes all 32 bits, so only the one-byte point count limits the request.
    if (p.frameType == McParams::Frame1E)
        return points <= 256;
    if (points > 0xFFFF)
        return false;
    // Only decimal text is narrower than the 32-bit start in the iQ-R format: 8 digits end at
    // 99999999.
    if (p.series == 2)
        return p.coding == McParams::Binary || d.radix == McDevice::Hex || start <= 99999999u;
    // Six decimal digits end at 999999; six hex digits or three binary bytes reach 0xFFFFFF. A
    // larger start would lose its top digits and address another element.
    if (p.coding == McParams::Ascii && d.radix == McDevice::Decimal)
        return start <= 999999u;
    return start <= 0xFFFFFFu;
}

} // namespace

int McFrameCodec::buildRead(const char *name, uint32_t start, int points)
{
    const McDevice *d = device(name);
    if (!d)
        return UnknownDevice;
    if (!addressable(m_params, *d, start, points))
        return TooLarge;
    // In 1E frames "R" has its own commands, 0x17 to read and 0x18 to write. The 3E and 4E frames
    // use the same command for it as for other devices.
    const bool r = std::strcmp(d->name, "R") == 0;
    // Subcommand 0 (2 for iQ-R) is the word-unit read, also for bit devices, so their points then
    // count words of 16 bits.
    begin(0x0401, wide() ? 0x0002 : 0x0000, r ? 0x17 : 0x01);
    putDevice(*d, start, points);
    finish();
    return m_length;
}

int McFrameCodec::buildBitWrite(const char *name, uint32_t start, int points, const uint8_t *data)
{
    const McDevice *d = device(name);
    if (!d)
        return UnknownDevice;
    if (d->kind != McDevice::Bit)
        return NotBitDevice;
    if (!data || !addressable(m_params, *d, start, points))
        return TooLarge;
    const int dataSize = ascii() ? (points + 1) / 2 * 2 : (points + 1) / 2;
    if (!fits(64 + dataSize))
        return TooLarge;
    begin(0x1401, wide() ? 0x0003 : 0x0001, 0x02);
    putDevice(*d, start, points);
    // `data` holds one byte per point and only bit 0 counts. An odd count is padded with '0':
    // points 1, 0, 1 are sent as "1010".
    if (ascii()) {
        for (int i = 0; i < points; ++i)
            putByte((data[i] & 1) ? '1' : '0');
        if (points % 2)
            putByte('0');
    } else {
        // Two points share a byte, the first in the high half: 1, 0, 1 becomes 10 10, with the
        // missing fourth point as 0.
        for (int i = 0; i < points; i += 2) {
            const uint8_t high = data[i] & 1;
            const uint8_t low = i + 1 < points ? (data[i + 1] & 1) : 0;
            putByte(uint8_t((high << 4) | low));
        }
    }
    finish();
    return m_length;
}

int McFrameCodec::buildWordWrite(const char *name, uint32_t start, int byteCount, const uint8_t *data)
{
    const McDevice *d = device(name);
    if (!d)
        return UnknownDevice;
    // An odd byte count is rounded up to a whole word, and its missing high byte is sent as 0. A
    // count of 0 gives no points and is refused as TooLarge.
    const int points = (byteCount + 1) / 2;
    if (!data || !addressable(m_params, *d, start, points))
        return TooLarge;
    if (!fits(64 + points * (ascii() ? 4 : 2)))
        return TooLarge;
    const bool r = std::strcmp(d->name, "R") == 0;
    begin(0x1401, wide() ? 0x0002 : 0x0000, r ? 0x18 : 0x03);
    putDevice(*d, start, points);
    for (int i = 0; i < points; ++i) {
        const uint8_t low = data[2 * i];
        const uint8_t high = 2 * i + 1 < byteCount ? data[2 * i + 1] : 0;
        // ASCII frames carry the high byte first, binary frames the low byte: data 34 12 is sent
        // as "1234" or as 34 12.
        if (ascii()) {
            putHex(high, 2, false);
            putHex(low, 2, false);
        } else {
            putByte(low);
            putByte(high);
        }
    }
    finish();
    return m_length;
}

int McFrameCodec::copyFrame(uint8_t *destination, int length) const
{
    if (!destination || length <= 0)
        return 0;
    // A shorter destination gets a cut-off frame, which the caller can tell by comparing the
    // result with frameLength().
    const int n = std::min(length, m_length);
    std::memcpy(destination, m_frame.data(), size_t(n));
    return n;
}

// ---------------------------------------------------------------- answers

bool McFrameCodec::parseAnswer(uint8_t *answer, int length, McAnswer &out) const
{
    // Cleared first, so a refused answer leaves no fields of an earlier one; fields read before
    // the refusal may still be set.
    out = McAnswer();
    if (!answer || length <= 0)
        return false;
    const bool text = ascii();
    const int type = m_params.frameType;
    int pos = 0;

    if (type == McParams::Frame1E) {
        const int unit = text ? 2 : 1;
        if (length < 2 * unit)
            return false;
        const long sub = text ? hexValue(answer, 2) : answer[0];
        // A 1E answer repeats the command with 0x80 added: 0x01 comes back as 0x81, and the "R"
        // commands 0x17 and 0x18 as 0x97 and 0x98. A non-hex pair gives -1 and fails here too.
        if (sub < 0x80 || (sub > 0x83 && sub != 0x97 && sub != 0x98))
            return false;
        const long end = text ? hexValue(answer + 2, 2) : answer[1];
        if (end < 0)
            return false;
        out.subheader = uint16_t(sub);
        out.endCode = int(end);
        // Without a length field the size follows from the bytes received, and it includes the end
        // code.
        out.dataLength = (length - unit) / unit;
        pos = 2 * unit;
    } else {
        const bool fourE = type == McParams::Frame4E;
        if (text) {
            // The 4E head adds 4 characters of serial and 4 zeros to the subheader. After it come
            // 10 characters of route and 4 of length in both types.
            const int head = fourE ? 12 : 4;
            if (length < head + 10 + 4 || !sameText(answer, fourE ? "D400" : "D000"))
                return false;
            if (fourE) {
                const long serial = hexValue(answer + 4, 4);
                if (serial < 0 || !sameText(answer + 8, "0000"))
                    return false;
                out.serial = uint16_t(serial);
            }
            out.subheader = fourE ? 0xD400 : 0xD000;
            const long net = hexValue(answer + head, 2);
            const long pc = hexValue(answer + head + 2, 2);
            const long io = hexValue(answer + head + 4, 4);
            const long st = hexValue(answer + head + 8, 2);
            const long len = hexValue(answer + head + 10, 4);
            // The length includes the 4 characters of the end code, so a smaller one cannot be
            // valid.
            if (net < 0 || pc < 0 || io < 0 || st < 0 || len < 4)
                return false;
            out.network = uint8_t(net);
            out.pc = uint8_t(pc);
            out.moduleIo = uint16_t(io);
            out.station = uint8_t(st);
            out.dataLength = int(len);
            pos = head + 14;
            // A cut-off answer is refused, while characters beyond the stated length are ignored.
            if (length - pos < len)
                return false;
            const long end = hexValue(answer + pos, 4);
            if (end < 0)
                return false;
            out.endCode = int(end);
            pos += 4;
        } else {
            const int head = fourE ? 6 : 2;
            if (length < head + 5 + 2 || answer[0] != (fourE ? 0xD4 : 0xD0) || answer[1] != 0)
                return false;
            if (fourE)
                out.serial = le16(answer + 2);
            out.subheader = fourE ? 0xD400 : 0xD000;
            out.network = answer[head];
            out.pc = answer[head + 1];
            out.moduleIo = le16(answer + head + 2);
            out.station = answer[head + 4];
            out.dataLength = le16(answer + head + 5);
            pos = head + 7;
            // The two bytes of the end code are part of the length, which keeps the data size
            // computed below from going negative.
            if (out.dataLength < 2 || length - pos < out.dataLength)
                return false;
            out.endCode = le16(answer + pos);
            pos += 2;
        }
    }

    const int unit = text ? 2 : 1;
    // Characters (or bytes) of data behind the end code.
    int dataChars = type == McParams::Frame1E ? length - pos : out.dataLength - 2 * unit;
    if (out.endCode != 0) {
        // The error block is 9 bytes: network, PC, module I/O (2), station, command (2) and
        // subcommand (2), or 18 characters in ASCII. A shorter block leaves the error fields at 0.
        if (type != McParams::Frame1E && dataChars >= 9 * unit) {
            const uint8_t *e = answer + pos;
            if (text) {
                out.errorNetwork = uint8_t(hexValue(e, 2) & 0xFF);
                out.errorPc = uint8_t(hexValue(e + 2, 2) & 0xFF);
                out.errorModuleIo = uint16_t(hexValue(e + 4, 4) & 0xFFFF);
                out.errorStation = uint8_t(hexValue(e + 8, 2) & 0xFF);
                out.errorCommand = uint16_t(hexValue(e + 10, 4) & 0xFFFF);
                out.errorSubcommand = uint16_t(hexValue(e + 14, 4) & 0xFFFF);
            } else {
                out.errorNetwork = e[0];
                out.errorPc = e[1];
                out.errorModuleIo = le16(e + 2);
                out.errorStation = e[4];
                out.errorCommand = le16(e + 5);
                out.errorSubcommand = le16(e + 7);
            }
        }
        // A refusal by the controller still parses, so true alone does not mean success; the
        // caller has to look at endCode.
        out.dataSize = 0;
        return true;
    }
    if (!text) {
        // Source and target overlap in the same buffer, which memcpy would not allow.
        std::memmove(answer, answer + pos, size_t(dataChars));
        out.dataSize = dataChars;
        return true;
    }
    if (dataChars % 2)
        return false;
    const int bytes = dataChars / 2;
    // Decoding in place works because the write position stays behind the read position. A bad
    // digit returns false after part of the buffer has been overwritten.
    for (int i = 0; i < bytes; ++i) {
        const long v = hexValue(answer + pos + 2 * i, 2);
        if (v < 0)
            return false;
        answer[i] = uint8_t(v);
    }
    // ASCII words arrive high byte first: "1234" decodes to 12 34 and is swapped to 34 12. A
    // single last byte stays where it is.
    for (int i = 0; i + 1 < bytes; i += 2)
        std::swap(answer[i], answer[i + 1]);
    out.dataSize = bytes;
    return true;
}
