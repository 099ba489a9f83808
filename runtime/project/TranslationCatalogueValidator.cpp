/*
 * Walks a compiled translation catalogue in memory and refuses it at the first thing out of place.
 * The sections are located first, because the later steps read from the pointers and lengths noted
 * there. The context table, the messages and the hash table follow in that order, and the hash
 * check needs the message starts that the message walk collects. Each refusal stores its reason in
 * the walker, and run() hands it to the caller. A section that is absent passes its check, so a
 * file of the magic alone is accepted.
 */
#include "TranslationCatalogueValidator.h"

#include <QFile>
#include <QVector>

#include <algorithm>
#include <cstring>
#include <limits>

// Named apart: the library is built in unity batches beside the resource check.
namespace catalogue {
namespace {

constexpr uchar kMagic[] = { 0x3c, 0xb8, 0x64, 0x18, 0xca, 0xef, 0x9c, 0x95,
                             0xcd, 0x21, 0x1c, 0xbf, 0x60, 0xa1, 0xbd, 0xdd };
constexpr qint64 kMagicBytes = sizeof(kMagic);
constexpr qint64 kSectionHeadBytes = 5;   // tag, 32-bit length
constexpr qint64 kHashEntryBytes = 8;     // 32-bit hash, 32-bit message offset
constexpr qint64 kFieldLengthBytes = 4;
// As a translation's length this marks a null string: no bytes follow it.
constexpr quint32 kNullString = 0xFFFFFFFF;

// Section tags of the file.
constexpr uchar kContexts = 0x2f;
constexpr uchar kHashes = 0x42;
constexpr uchar kMessages = 0x69;
constexpr uchar kNumerusRules = 0x88;
constexpr uchar kDependencies = 0x96;
constexpr uchar kLanguage = 0xa7;

// Field tags inside a message.
constexpr uchar kFieldEnd = 1;
constexpr uchar kFieldTranslation = 3;
constexpr uchar kFieldObsolete1 = 5;
constexpr uchar kFieldSourceText = 6;
constexpr uchar kFieldContext = 7;
constexpr uchar kFieldComment = 8;

// The caller has made sure that four bytes are there. Each byte is widened before the shift, since
// a byte of 0x80 or more shifted by 24 as a plain int would reach the sign bit. The bytes 00 00 01
// 02 give 258.
quint32 bigEndian32(const uchar *p)
{
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

quint16 bigEndian16(const uchar *p)
{
    return quint16((p[0] << 8) | p[1]);
}

// Points into the checked bytes and owns nothing. Null data means the file has no such section; a
// section that was found is at least one byte long.
struct Section
{
    const uchar *data = nullptr;
    qint64 length = 0;
};

// Borrows the bytes, which must outlive it unchanged. One object serves one run: a second run
// would append the message starts again and break their ascending order.
class Walker
{
public:
    explicit Walker(const QByteArray &bytes)
        : m_data(reinterpret_cast<const uchar *>(bytes.constData())), m_size(bytes.size())
    {
    }

    bool run(QString *reason)
    {
        const bool sound = readSections() && checkContexts() && readMessages() && checkHashes();
        // On success the caller's string is left as it was.
        if (!sound && reason)
            *reason = m_reason;
        return sound;
    }

private:
    bool fail(const QString &why)
    {
        m_reason = why;
        return false;
    }

    bool readSections()
    {
        // The size is tested first, so that memcmp does not read past a shorter file.
        if (m_size < kMagicBytes || std::memcmp(m_data, kMagic, kMagicBytes) != 0)
            return fail(QStringLiteral("no translation catalogue magic"));
        qint64 at = kMagicBytes;
        while (at < m_size) {
            if (m_size - at < kSectionHeadBytes)
                return fail(QStringLiteral("section head cut off at %1").arg(at));
            const uchar tag = m_data[at];
            const qint64 length = bigEndian32(m_data + at + 1);
            at += kSectionHeadBytes;
            // The length is held against what is left, in 64 bits, so no sum can wrap. In a file
            // of 30 bytes the first section's data begins at 16 + 5 = 21, so a length of 9 fits
            // and 10 is refused.
            if (length == 0 || length > m_size - at)
                return fail(QStringLiteral("section 0x%1 length %2 does not fit at %3")
                                .arg(tag, 2, 16, QLatin1Char('0')).arg(length).arg(at));
            // A tag that comes twice leaves the later section in place for the checks. Numerus
            // rules and language pass on their length alone; their contents are not looked at.
            if (Section *section = sectionFor(tag))
                *section = Section{ m_data + at, length };
            else if (tag == kDependencies)
                return fail(QStringLiteral("names further catalogues"));
            else if (tag != kNumerusRules && tag != kLanguage)
                return fail(QStringLiteral("unknown section 0x%1").arg(tag, 2, 16, QLatin1Char('0')));
            at += length;
        }
        return true;
    }

    Section *sectionFor(uchar tag)
    {
        switch (tag) {
        case kContexts: return &m_contexts;
        case kHashes: return &m_hashes;
        case kMessages: return &m_messages;
        default: return nullptr;
        }
    }

    // A bucket table (16-bit size, then 16-bit offsets in 2-byte units past
    // it) and chains of length-prefixed context names ending in a 0 length.
    bool checkContexts()
    {
        if (!m_contexts.data)
            return true;
        const qint64 length = m_contexts.length;
        if (length < 2)
            return fail(QStringLiteral("context table cut off"));
        const qint64 buckets = bigEndian16(m_contexts.data);
        // Three buckets put the chains at 2 + 2 * 3 = 8.
        const qint64 chainsAt = 2 + 2 * buckets;
        if (buckets == 0 || chainsAt > length)
            return fail(QStringLiteral("context table of %1 buckets in %2 bytes").arg(buckets).arg(length));
        for (qint64 bucket = 0; bucket < buckets; ++bucket) {
            const qint64 offset = bigEndian16(m_contexts.data + 2 + 2 * bucket);
            // Offset 0 marks an empty bucket, which has no chain to follow.
            if (offset == 0)
                continue;
            // With the chains at 8, an offset of 4 units leads to byte 16.
            qint64 at = chainsAt + 2 * offset;
            for (;;) {
                // Tested before each length byte is read, so a name that jumps past the end is
                // caught on the next turn. The position grows by at least 2 per name, which ends
                // the loop.
                if (at >= length)
                    return fail(QStringLiteral("context chain %1 runs past its section").arg(bucket));
                const qint64 nameLength = m_contexts.data[at];
                if (nameLength == 0)
                    break;
                at += 1 + nameLength;
            }
        }
        return true;
    }

    // The section is the messages one after another, each a run of fields
    // closed by an end tag; their starts are what the hash entries may name.
    bool readMessages()
    {
        if (!m_messages.data)
            return true;
        qint64 at = 0;
        while (at < m_messages.length) {
            // Noted in ascending order, as the binary search in checkHashes() needs. The cast
            // loses nothing, since section lengths are 32-bit values.
            m_messageStarts.append(quint32(at));
            if (!readMessage(&at))
                return false;
        }
        return true;
    }

    // Leaves the position just past the end tag, where the next message starts.
    bool readMessage(qint64 *at)
    {
        const uchar *data = m_messages.data;
        const qint64 length = m_messages.length;
        for (;;) {
            if (*at >= length)
                return fail(QStringLiteral("message at %1 has no end").arg(m_messageStarts.last()));
            const uchar field = data[(*at)++];
            if (field == kFieldEnd)
                return true;
            if (field != kFieldTranslation && field != kFieldObsolete1 && field != kFieldSourceText
                && field != kFieldContext && field != kFieldComment)
                return fail(QStringLiteral("unknown field %1 in message at %2").arg(field).arg(m_messageStarts.last()));
            if (length - *at < kFieldLengthBytes)
                return fail(QStringLiteral("field length cut off at %1").arg(*at));
            const quint32 fieldLength = bigEndian32(data + *at);
            *at += kFieldLengthBytes;
            // These fields end after their four bytes. A null translation has to leave here, as
            // its length of 0xFFFFFFFF would fail the fit test below.
            if (field == kFieldObsolete1 || (field == kFieldTranslation && fieldLength == kNullString))
                continue;
            if (fieldLength > length - *at)
                return fail(QStringLiteral("field of %1 bytes past its section at %2").arg(fieldLength).arg(*at));
            // Translations are stored as UTF-16, two bytes to a unit.
            if (field == kFieldTranslation && fieldLength % 2 != 0)
                return fail(QStringLiteral("translation of odd length at %1").arg(*at));
            *at += fieldLength;
        }
    }

    // Sorted by hash (the lookup is a binary search), each naming a message start.
    bool checkHashes()
    {
        if (!m_hashes.data)
            return true;
        if (m_hashes.length % kHashEntryBytes != 0)
            return fail(QStringLiteral("hash table of %1 bytes").arg(m_hashes.length));
        quint32 previous = 0;
        for (qint64 at = 0; at < m_hashes.length; at += kHashEntryBytes) {
            const quint32 hash = bigEndian32(m_hashes.data + at);
            const quint32 offset = bigEndian32(m_hashes.data + at + 4);
            // Equal hashes may stand side by side; a drop is what is refused.
            if (hash < previous)
                return fail(QStringLiteral("hash table not sorted at %1").arg(at));
            previous = hash;
            // The offset must be the exact start of a message, so one into the middle is refused.
            // Without a messages section the list is empty and every entry fails.
            if (!std::binary_search(m_messageStarts.cbegin(), m_messageStarts.cend(), offset))
                return fail(QStringLiteral("hash entry %1 names no message (offset %2)").arg(at / kHashEntryBytes).arg(offset));
        }
        return true;
    }

    const uchar *m_data;
    const qint64 m_size;
    Section m_contexts;
    Section m_hashes;
    Section m_messages;
    QVector<quint32> m_messageStarts;
    QString m_reason;
};

} // namespace
} // namespace catalogue

bool TranslationCatalogueValidator::check(const QByteArray &bytes, QString *reason)
{
    return catalogue::Walker(bytes).run(reason);
}

bool TranslationCatalogueValidator::checkFile(const QString &path, QString *reason)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (reason)
            *reason = file.errorString();
        return false;
    }
    // Tested before readAll(), so that a file over 2147483647 bytes is refused without being read
    // into memory.
    if (file.size() > std::numeric_limits<int>::max()) {
        if (reason)
            *reason = QStringLiteral("larger than a catalogue can be");
        return false;
    }
    return check(file.readAll(), reason);
}
