/*
 * Computes CRC-16, CRC-32 and byte sums over memory blocks, and the CRC-32 of a file by feeding
 * its blocks through the same running CRC. The caller carries the state between blocks, so nothing
 * is shared but a constant table.
 */
#include "DataChecker.h"

#include <QtCore/QByteArray>
#include <QtCore/QFile>

#include <zlib.h>

#include <array>

namespace {

// Entry i is the CRC of the single byte i from a zero start: 1 becomes 0xA001 after one step and
// 0xC0C1 after eight.
constexpr std::array<quint16, 256> makeCrcTable()
{
    std::array<quint16, 256> table {};
    for (unsigned int i = 0; i < 256; ++i) {
        quint16 crc = quint16(i);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1u) ? quint16((crc >> 1) ^ 0xA001u) : quint16(crc >> 1);
        table[i] = crc;
    }
    return table;
}

constexpr std::array<quint16, 256> kCrcTable = makeCrcTable();

} // namespace

quint16 DataChecker::crc16Update(quint16 crc, const void *data, unsigned int length)
{
    const auto *p = static_cast<const quint8 *>(data);
    if (!p)
        return crc;
    for (unsigned int i = 0; i < length; ++i)
        crc = quint16((crc >> 8) ^ kCrcTable[(crc ^ p[i]) & 0xFFu]);
    return crc;
}

int DataChecker::crc16(const void *data, unsigned int length)
{
    return crc16Update(0xFFFF, data, length);
}

int DataChecker::sum(const void *data, unsigned int length)
{
    const auto *p = static_cast<const quint8 *>(data);
    if (!p)
        return 0;
    unsigned int total = 0;
    for (unsigned int i = 0; i < length; ++i)
        total += p[i];
    return int(total);
}

quint32 DataChecker::crc32(quint32 crc, const void *data, unsigned int length, bool last)
{
    // zlib's crc32 takes and gives the finished value; the running one is its complement.
    const quint32 next = quint32(::crc32(~crc, static_cast<const Bytef *>(data), length));
    // The start value 0xFFFFFFFF is complemented to 0, zlib's own start, and a running result is
    // complemented back for the next call.
    return last ? next : ~next;
}

bool DataChecker::getFileCRC(const QString &path, quint32 *crc)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    static constexpr int kBlock = 102400;
    QByteArray block(kBlock, Qt::Uninitialized);
    quint32 running = kCrc32Start;
    for (;;) {
        const qint64 n = file.read(block.data(), kBlock);
        if (n < 0)
            return false;
        // An empty file reads 0 bytes at once and still passes through crc32 with `last` set,
        // which gives 0.
        const bool last = file.atEnd() || n == 0;
        running = crc32(running, block.constData(), unsigned(n), last);
        if (last)
            break;
    }
    *crc = running;
    return true;
}
