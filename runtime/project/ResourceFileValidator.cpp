#include "ResourceFileValidator.h"

#include <QFile>
#include <QResource>
#include <QVector>

#include <cstring>
#include <limits>

namespace {

constexpr qint64 kHeaderBytes = 20;          // magic, version, tree, data and name offsets
constexpr qint64 kHeaderFlagsBytes = 4;      // layout 3 adds the file flags
constexpr qint64 kNodeBytesV1 = 14;          // name, flags, then child count and first child or locale and data
constexpr qint64 kNodeBytesV2 = 22;          // layout 2 adds the 8-byte modification time
constexpr qint64 kNameHeadBytes = 6;         // 16-bit length in UTF-16 units, 32-bit hash
constexpr qint64 kDataHeadBytes = 4;         // 32-bit payload length
constexpr quint16 kCompressedZlib = 0x01;
constexpr quint16 kDirectory = 0x02;
constexpr quint16 kCompressedZstd = 0x04;
constexpr qint64 kMostDeflateRatio = 1032;
constexpr quint32 kZstdMagic = 0xFD2FB528;
constexpr qint64 kZstdMostBlockContent = 128 * 1024;
constexpr qint64 kDeflateSlackBytes = 64;
constexpr quint32 kKnownFileFlags = kCompressedZlib | kCompressedZstd;

quint32 bigEndian32(const uchar *p)
{
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

quint16 bigEndian16(const uchar *p)
{
    return quint16((p[0] << 8) | p[1]);
}

quint64 littleEndian(const uchar *p, int bytes)
{
    quint64 value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | p[i];
    return value;
}

// The most a zstd frame's blocks can expand to (raw and repeated-byte blocks
// exactly, compressed ones at most one full block each); -1 when the frame
// is cut off or malformed. Qt allocates the size the frame header claims
// before it decodes anything, so that claim must not exceed this.
qint64 zstdFrameContentBound(const uchar *frame, qint64 length, qint64 headerBytes)
{
    qint64 at = headerBytes;
    qint64 bound = 0;
    for (;;) {
        if (length - at < 3)
            return -1;
        const quint32 header = quint32(littleEndian(frame + at, 3));
        at += 3;
        const qint64 blockSize = header >> 3;
        switch ((header >> 1) & 3) {
        case 0: bound += blockSize; at += blockSize; break;             // raw
        case 1: bound += blockSize; at += 1; break;                     // one byte repeated
        case 2: bound += kZstdMostBlockContent; at += blockSize; break; // compressed
        default: return -1;
        }
        if (at > length)
            return -1;
        if (header & 1)
            return bound;
    }
}

// The content size a zstd payload's frame header claims, or -1 when it
// claims none (Qt then reads nothing); false for a header Qt cannot read.
bool zstdClaimedSize(const uchar *frame, qint64 length, qint64 *claimed, qint64 *headerBytes)
{
    if (length < 5 || littleEndian(frame, 4) != kZstdMagic)
        return false;
    const uchar descriptor = frame[4];
    const bool singleSegment = descriptor & 0x20;
    static const int kDictionaryBytes[] = { 0, 1, 2, 4 };
    const int sizeCode = descriptor >> 6;
    const int sizeBytes = sizeCode == 0 ? (singleSegment ? 1 : 0) : (1 << sizeCode);
    const qint64 sizeAt = 5 + (singleSegment ? 0 : 1) + kDictionaryBytes[descriptor & 3];
    *headerBytes = sizeAt + sizeBytes;
    if (*headerBytes > length)
        return false;
    if (sizeBytes == 0) {
        *claimed = -1;
        return true;
    }
    const quint64 value = littleEndian(frame + sizeAt, sizeBytes) + (sizeBytes == 2 ? 256 : 0);
    *claimed = value > quint64(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max() : qint64(value);
    return true;
}

class Walker
{
public:
    explicit Walker(const QByteArray &bytes)
        : m_data(reinterpret_cast<const uchar *>(bytes.constData())), m_size(bytes.size())
    {
    }

    bool run(QString *reason);

private:
    bool fits(qint64 offset, qint64 length) const { return offset >= 0 && length >= 0 && offset <= m_size - length; }
    bool fail(const QString &text)
    {
        m_reason = text;
        return false;
    }
    bool readHeader();
    bool checkNode(qint64 node, QVector<qint64> *pending);
    bool checkName(qint64 node, quint32 nameOffset);
    bool checkData(qint64 node, quint16 flags, quint32 dataOffset);
    bool checkZstd(qint64 node, const uchar *payload, qint64 length);

    const uchar *m_data;
    qint64 m_size;
    qint64 m_tree = 0;
    qint64 m_payloads = 0;
    qint64 m_names = 0;
    qint64 m_nodeBytes = kNodeBytesV2;
    QVector<bool> m_seen;
    QString m_reason;
};

bool Walker::readHeader()
{
    if (m_size < kHeaderBytes)
        return fail(QStringLiteral("shorter than a resource header (%1 bytes)").arg(m_size));
    if (std::memcmp(m_data, "qres", 4) != 0)
        return fail(QStringLiteral("no resource magic"));
    const quint32 version = bigEndian32(m_data + 4);
    if (version < 1 || version > 3)
        return fail(QStringLiteral("unknown layout %1").arg(version));
    // Offsets are signed in Qt's reader: anything past 2 GiB is as bad as past the end.
    m_tree = qint32(bigEndian32(m_data + 8));
    m_payloads = qint32(bigEndian32(m_data + 12));
    m_names = qint32(bigEndian32(m_data + 16));
    m_nodeBytes = version == 1 ? kNodeBytesV1 : kNodeBytesV2;
    if (version >= 3) {
        if (!fits(kHeaderBytes, kHeaderFlagsBytes))
            return fail(QStringLiteral("header flags cut off"));
        if (bigEndian32(m_data + kHeaderBytes) & ~kKnownFileFlags)
            return fail(QStringLiteral("unknown file flags"));
    }
    if (!fits(m_tree, 1) || !fits(m_payloads, 0) || !fits(m_names, 0))
        return fail(QStringLiteral("section offset outside the file"));
    // Qt refuses an offset at the very end too; mirror it so both agree.
    if (m_payloads >= m_size || m_names >= m_size)
        return fail(QStringLiteral("section offset outside the file"));
    m_seen.fill(false, int((m_size - m_tree) / m_nodeBytes));
    return true;
}

bool Walker::checkName(qint64 node, quint32 nameOffset)
{
    const qint64 at = m_names + qint64(nameOffset);
    if (!fits(at, kNameHeadBytes))
        return fail(QStringLiteral("name of node %1 outside the file").arg(node));
    const qint64 units = bigEndian16(m_data + at);
    if (!fits(at + kNameHeadBytes, units * 2))
        return fail(QStringLiteral("name of node %1 runs past the end").arg(node));
    // The root's name is never used. Any other name must be one path step:
    // an empty one, "." or ".." or one holding "/" makes a path name another
    // node (a directory its own descendant, to anything that walks the tree).
    if (node == 0)
        return true;
    const uchar *name = m_data + at + kNameHeadBytes;
    bool dotsOnly = units <= 2;
    for (qint64 i = 0; i < units; ++i) {
        const quint16 unit = bigEndian16(name + 2 * i);
        if (unit == '/')
            return fail(QStringLiteral("name of node %1 holds a path separator").arg(node));
        dotsOnly = dotsOnly && unit == '.';
    }
    if (dotsOnly)
        return fail(QStringLiteral("name of node %1 is no path step").arg(node));
    return true;
}

bool Walker::checkData(qint64 node, quint16 flags, quint32 dataOffset)
{
    const qint64 at = m_payloads + qint64(dataOffset);
    if (!fits(at, kDataHeadBytes))
        return fail(QStringLiteral("data of node %1 outside the file").arg(node));
    const qint64 length = bigEndian32(m_data + at);
    if (!fits(at + kDataHeadBytes, length))
        return fail(QStringLiteral("data of node %1 runs past the end").arg(node));
    if (flags & kCompressedZstd)
        return checkZstd(node, m_data + at + kDataHeadBytes, length);
    if (!(flags & kCompressedZlib))
        return true;
    // A zlib payload starts with its expanded size, which Qt allocates before
    // it inflates anything: no deflate stream expands more than 1032 times.
    if (length < 4)
        return fail(QStringLiteral("compressed data of node %1 too short").arg(node));
    const qint64 expanded = bigEndian32(m_data + at + kDataHeadBytes);
    if (expanded > (length - 4) * kMostDeflateRatio + kDeflateSlackBytes)
        return fail(QStringLiteral("compressed data of node %1 claims %2 bytes").arg(node).arg(expanded));
    return true;
}

bool Walker::checkZstd(qint64 node, const uchar *payload, qint64 length)
{
    qint64 claimed = -1;
    qint64 headerBytes = 0;
    // Bytes that are no zstd frame are refused by the decoder before any allocation.
    if (!zstdClaimedSize(payload, length, &claimed, &headerBytes) || claimed < 0)
        return true;
    if (claimed > zstdFrameContentBound(payload, length, headerBytes))
        return fail(QStringLiteral("compressed data of node %1 claims %2 bytes").arg(node).arg(claimed));
    return true;
}

bool Walker::checkNode(qint64 node, QVector<qint64> *pending)
{
    const uchar *entry = m_data + m_tree + node * m_nodeBytes;
    if (!checkName(node, bigEndian32(entry)))
        return false;
    const quint16 flags = bigEndian16(entry + 4);
    if (!(flags & kDirectory))
        return checkData(node, flags, bigEndian32(entry + 10));
    const qint64 count = qint32(bigEndian32(entry + 6));
    const qint64 first = qint32(bigEndian32(entry + 10));
    if (count < 0 || first < 0 || count > m_seen.size() || first > m_seen.size() - count)
        return fail(QStringLiteral("children of node %1 outside the file").arg(node));
    // Marked when first reached, not when walked: a node listed by many
    // directories is refused before it is queued again (the queue stays
    // within the node count whatever the file claims).
    for (qint64 child = first; child < first + count; ++child) {
        if (m_seen[int(child)])
            return fail(QStringLiteral("node %1 reached twice: not a tree").arg(child));
        m_seen[int(child)] = true;
        pending->append(child);
    }
    return true;
}

bool Walker::run(QString *reason)
{
    bool sound = readHeader();
    if (sound && !m_seen.isEmpty()) {
        // Qt reads the root's entry as a directory without looking at its flags.
        const quint16 rootFlags = bigEndian16(m_data + m_tree + 4);
        if (!(rootFlags & kDirectory))
            sound = fail(QStringLiteral("root is no directory"));
    } else if (sound) {
        sound = fail(QStringLiteral("tree cut off"));
    }
    QVector<qint64> pending{ 0 };
    if (sound)
        m_seen[0] = true;
    while (sound && !pending.isEmpty())
        sound = checkNode(pending.takeLast(), &pending);
    if (!sound && reason)
        *reason = m_reason;
    return sound;
}

} // namespace

bool ResourceFileValidator::check(const QByteArray &bytes, QString *reason)
{
    return Walker(bytes).run(reason);
}

bool ResourceFileValidator::checkFile(const QString &path, QString *reason)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (reason)
            *reason = file.errorString();
        return false;
    }
    // Mapped where the file system allows: a project's pictures may make it large.
    const qint64 size = file.size();
    if (size > std::numeric_limits<int>::max()) {
        if (reason)
            *reason = QStringLiteral("larger than a resource file can be");
        return false;
    }
    if (uchar *mapped = size > 0 ? file.map(0, size) : nullptr) {
        const bool sound = check(QByteArray::fromRawData(reinterpret_cast<const char *>(mapped), int(size)), reason);
        file.unmap(mapped);
        return sound;
    }
    return check(file.readAll(), reason);
}

bool ResourceFileValidator::registerChecked(const QString &path, const QString &mapRoot, QString *reason)
{
    if (!checkFile(path, reason))
        return false;
    if (QResource::registerResource(path, mapRoot))
        return true;
    if (reason)
        *reason = QStringLiteral("refused by QResource");
    return false;
}
