/*
 * Maps a program file of the older series without copying it: load() checks the tool's name, walks
 * the chain of length-prefixed sections and records pointers into the caller's bytes. A file in
 * its stored form has to go through unscramble() first, since load() looks for plain text in the
 * header. The file pointer is kept only once the whole chain is accepted, and variant() refuses to
 * work without it. The configuration is parsed last and cannot make a load fail; what it cannot
 * read stays at its default.
 */
#include "FileMapV10.h"

#include <QtCore/QByteArray>

#include <cstring>

namespace {

// Our own key: 14 characters kept, the first 11 take part.
const char kKey[] = "PanelLadderK10";
constexpr int kKeyUsed = 11;
const char kTool[] = "Ladrimax";

// Built byte by byte, so the result depends on neither the host's byte order nor the pointer's
// alignment. The caller must have checked that four bytes are there.
quint32 le32(const uchar *p)
{
    return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
}

// A reader inside one section: every value read is checked against its end.
class SectionReader
{
public:
    SectionReader(const uchar *start, quint32 length) : m_at(start), m_end(start + length) {}

    // Compares with the bytes left instead of adding to m_at, so a huge count from the file never
    // forms a pointer beyond the section. A failed read moves nothing.
    bool has(qint64 bytes) const { return bytes >= 0 && m_end - m_at >= bytes; }
    bool skip(qint64 bytes)
    {
        if (!has(bytes))
            return false;
        m_at += bytes;
        return true;
    }
    bool u8(quint8 *v)
    {
        if (!has(1))
            return false;
        *v = *m_at++;
        return true;
    }
    // Most significant byte first.
    bool u16(quint16 *v)
    {
        if (!has(2))
            return false;
        *v = quint16((m_at[0] << 8) | m_at[1]);
        m_at += 2;
        return true;
    }
    bool u32(quint32 *v)
    {
        if (!has(4))
            return false;
        *v = quint32(m_at[0]) << 24 | quint32(m_at[1]) << 16 | quint32(m_at[2]) << 8 | m_at[3];
        m_at += 4;
        return true;
    }
    bool bytes(qint64 count, QByteArray *out)
    {
        if (!has(count))
            return false;
        *out = QByteArray(reinterpret_cast<const char *>(m_at), int(count));
        m_at += count;
        return true;
    }
    // A counted text: a byte count with its escapes to wider counts; a
    // 0xFFFE mark announces wide characters (4 bytes each).
    bool countedText(QString *text)
    {
        // Examples: 05 means 5 Latin-1 bytes; FF 00 C8 means 200; FF FF FE 05 sets wide and starts
        // the count again, giving 5 characters in 20 bytes. A second 0xFFFE is taken as a plain
        // count of 65534.
        bool wide = false;
        qint64 n = 0;
        for (;;) {
            quint8 small = 0;
            if (!u8(&small))
                return false;
            n = small;
            if (small != 0xFF)
                break;
            quint16 mid = 0;
            if (!u16(&mid))
                return false;
            n = mid;
            if (mid == 0xFFFE && !wide) {
                wide = true;
                continue;
            }
            if (mid != 0xFFFF)
                break;
            quint32 big = 0;
            if (!u32(&big))
                return false;
            n = big;
            if (big == 0xFFFFFFFFu) {
                // The widest count is 64 bits, high half first; it is accepted only if it fits a
                // positive int, because the text calls take an int.
                quint32 high = 0;
                quint32 low = 0;
                if (!u32(&high) || !u32(&low) || high != 0 || low > 0x7FFFFFFFu)
                    return false;
                n = low;
            }
            if (n > 0x7FFFFFFF)
                return false;
            break;
        }
        QByteArray raw;
        if (!bytes(wide ? n * 4 : n, &raw))
            return false;
        *text = wide ? QString::fromUcs4(reinterpret_cast<const char32_t *>(raw.constData()), int(n))
                     : QString::fromLatin1(raw);
        return true;
    }

private:
    const uchar *m_at;
    const uchar *m_end;
};

} // namespace

FileMapV10::~FileMapV10() = default;

QByteArray FileMapV10::scrambleKey()
{
    return QByteArray(kKey, kKeyUsed);
}

void FileMapV10::unscramble(uchar *data, qint64 length)
{
    // The index moves before it is used, so byte 0 takes key character 1 and character 0 first
    // serves at offset 10. The XOR must come before the subtraction; the other order gives
    // different bytes.
    int k = 0;
    for (qint64 i = 0; i < length; ++i) {
        if (i % 2 == 0)
            data[i] ^= uchar(i & 0xFF);
        k = k >= kKeyUsed - 1 ? 0 : k + 1;
        data[i] = uchar(data[i] - uchar(kKey[k]));
    }
}

void FileMapV10::clear()
{
    m_data = nullptr;
    m_length = 0;
    m_trailerLength = 0;
    for (Section &section : m_sections)
        section = Section();
    m_config = SystemConfig();
}

FileMapV10::Section FileMapV10::section(int number) const
{
    return number >= 1 && number <= kSections ? m_sections[number - 1] : Section();
}

bool FileMapV10::load(const uchar *data, qint64 length)
{
    clear();
    // 28 bytes cover the name field, the version digit at byte 9 and the total at byte 24, which
    // are read without further checks.
    if (!data || length < kHeaderLength + 4)
        return false;
    // The tool's name in its 12-byte field.
    if (!QByteArray::fromRawData(reinterpret_cast<const char *>(data), 12).contains(kTool))
        return false;
    // The chain fills m_sections as it goes, so a refusal halfway needs clear() to drop the
    // sections already recorded.
    if (!mapChain(data, length)) {
        clear();
        return false;
    }
    m_data = data;
    m_length = length;
    parseConfig();
    return true;
}

bool FileMapV10::readSection(const uchar *data, qint64 length, qint64 *pos, int number)
{
    // The length word itself inside the file before it is read.
    if (length - *pos < 4)
        return false;
    const quint32 size = le32(data + *pos);
    *pos += 4;
    if (qint64(size) > length - *pos)
        return false;
    Section &section = m_sections[number - 1];
    section.start = data + *pos;
    section.length = size;
    // Section 2 is recorded without its first two bytes, while the position still moves by the
    // full size: with size 300 the section is 298 bytes long and the next one starts 300 further
    // on.
    if (number == 2) {
        if (size < 2)
            return false;
        section.start += 2;
        section.length -= 2;
    }
    *pos += size;
    return true;
}

bool FileMapV10::mapChain(const uchar *data, qint64 length)
{
    const quint32 total = le32(data + kHeaderLength);
    qint64 pos = kHeaderLength + 4;
    for (int number = 1; number <= 12; ++number) {
        if (!readSection(data, length, &pos, number))
            return false;
    }
    // Sections 13 to 15 are optional, but only as a group: once a length word fits here, all three
    // must be readable.
    if (length - pos > 3) {
        for (int number = 13; number <= 15; ++number) {
            if (!readSection(data, length, &pos, number))
                return false;
        }
    }
    if (length - pos > 2 && !readSection(data, length, &pos, 16))
        return false;
    // The trailer's length includes its own length word. With a total of 1000 and a trailer of
    // 100, the file must be 1124 bytes long and the chain must end at 1024.
    const qint64 chainEnd = pos;
    quint32 trailer = 0;
    if (length - pos > 3)
        trailer = le32(data + pos);
    m_trailerLength = trailer;
    // From version 1 on the lengths must add up.
    if (data[9] > '0')
        return length == qint64(trailer) + total + kHeaderLength && chainEnd == length - qint64(trailer);
    return true;
}

void FileMapV10::parseConfig()
{
    const Section config = m_sections[1];
    SectionReader in(config.start, config.length);
    QByteArray tool;
    if (!in.bytes(20, &tool) || tool != QByteArray(kTool).leftJustified(20, '\0'))
        return;
    QByteArray version;
    if (!in.bytes(5, &version) || !in.skip(100))
        return;
    // Rounded because a product such as 2.1 x 10 need not come out exact in floating point; "2.1"
    // gives 21. The two fields read next exist only above 20, so "2.0" goes straight on to k.
    m_config.formatVersion = qRound(QString::fromLatin1(version.constData(), int(qstrnlen(version.constData(), 5))).toDouble() * 10);
    if (m_config.formatVersion > 20 && (!in.u32(&m_config.versionWord) || !in.countedText(&m_config.text)))
        return;
    if (!in.u16(&m_config.k) || !in.skip(m_config.k == 5 ? 97 : 80))
        return;
    quint16 *const values[] = { &m_config.sizeValue, &m_config.extraA, &m_config.extraB };
    for (quint16 *value : values) {
        if (!in.u16(value))
            return;
    }
    // Stored one by one, so a section that ends early keeps the defaults of the values it did not
    // reach.
    for (quint16 &value : m_config.range) {
        if (!in.u16(&value))
            return;
    }
    quint16 low = 0;
    if (!in.u16(&m_config.optionA) || !in.u16(&low))
        return;
    // Only the low half is replaced. The upper half keeps the ones of the default -1, so a stored
    // 5 becomes 0xFFFF0005, that is -65531.
    m_config.optionB = qint32((quint32(m_config.optionB) & 0xFFFF0000u) | low);
}

bool FileMapV10::variant(int number, int index, Section *entry) const
{
    if (number < 10 || number > 15 || index < 0 || !m_data)
        return false;
    const Section list = section(number);
    if (!list.start || list.length < 2)
        return false;
    const uchar *at = list.start;
    const uchar *const end = list.start + list.length;
    // The list is a little-endian count, then entries with a 16-byte head whose last four bytes
    // give the data size. Sizes vary, so an entry is reached only by walking over those before it.
    const int count = at[0] | (at[1] << 8);
    at += 2;
    for (int i = 0; i < count; ++i) {
        if (end - at < 16)
            return false;
        const quint32 size = le32(at + 12);
        at += 16;
        if (qint64(size) > end - at)
            return false;
        if (i == index) {
            entry->start = at;
            entry->length = size;
            return true;
        }
        at += size;
    }
    return false;
}
