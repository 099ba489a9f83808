/*
 * Converts version entries between their byte layouts and a VersionFileRecord. The size of the
 * data picks the layout, and the two packed forms are first widened to the eight record bytes, so
 * one LongVersionInfo decoder serves all three. Reading a file goes through the same parser, while
 * writing produces the 40-byte form alone.
 */
#include "VersionFileRecord.h"

#include <QtCore/QFile>
#include <QtCore/QtEndian>

#include <cstring>

namespace {

const char kMagic[4] = { 'h', 'm', 'i', 0 };

quint16 u16(const QByteArray &b, int at)
{
    return qFromLittleEndian<quint16>(b.constData() + at);
}

// The high half comes first although each half is little-endian: bytes 34 12 78 56 give 0x1234 and
// 0x5678, so 0x12345678. A plain 32-bit read would swap the halves.
quint32 crcFromHalves(const QByteArray &b, int at)
{
    return (quint32(u16(b, at)) << 16) | u16(b, at + 2);
}

// A short form's packed version and device type as the record's version.
LongVersionInfo fromPacked(quint16 p, quint8 deviceType)
{
    // For example, p = 0x1234 puts 0x34 in byte 2, 0x20 in byte 3 and 0x01 in byte 4.
    const quint8 bytes[LongVersionInfo::kRecordBytes] = {
        5, 0, quint8(p & 0xFF), quint8(((p >> 8) & 0x0F) << 4), quint8(p >> 12), 0, 1, deviceType
    };
    return LongVersionInfo::fromBytes(bytes);
}

} // namespace

bool VersionFileRecord::fromBytes(const QByteArray &b, VersionFileRecord *record)
{
    if (b.size() < 4 || std::memcmp(b.constData(), kMagic, 4) != 0)
        return false;
    // Filled locally, so the caller's record stays untouched when false is returned.
    VersionFileRecord r;
    switch (b.size()) {
    case 40: {
        r.kind = qFromLittleEndian<quint32>(b.constData() + 16);
        quint8 bytes[LongVersionInfo::kRecordBytes];
        std::memcpy(bytes, b.constData() + 24, sizeof(bytes));
        r.version = LongVersionInfo::fromBytes(bytes);
        r.crc = crcFromHalves(b, 32);
        break;
    }
    case 16:
        // The short form names no kind: it only ever came with projects.
        r.kind = Project;
        r.version = fromPacked(u16(b, 6), quint8(b.at(4)));
        r.crc = crcFromHalves(b, 12);
        break;
    case 172:
        r.kind = u16(b, 10);
        if (r.kind != Project && r.kind != Firmware)
            return false;
        r.version = fromPacked(u16(b, 8), quint8(b.at(6)));
        r.crc = crcFromHalves(b, r.kind == Project ? 48 : 88);
        break;
    default:
        return false;
    }
    *record = r;
    return true;
}

bool VersionFileRecord::read(const QString &path, VersionFileRecord *record)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > 172)
        return false;
    return fromBytes(file.readAll(), record);
}

bool VersionFileRecord::isMarker() const
{
    // Only bytes 1 to 5 are compared, so the device type in byte 7 does not affect the match.
    quint8 mine[LongVersionInfo::kRecordBytes];
    quint8 marker[LongVersionInfo::kRecordBytes];
    version.toBytes(mine);
    LongVersionInfo{ 0, 9, 0, 9 }.toBytes(marker);
    return std::memcmp(mine + 1, marker + 1, 5) == 0;
}

QByteArray VersionFileRecord::toBytes() const
{
    uchar b[40] = {};
    std::memcpy(b, kMagic, 4);
    qToLittleEndian<quint16>(40, b + 4);
    qToLittleEndian<quint16>(3, b + 6);
    qToLittleEndian<quint16>(1, b + 8);
    qToLittleEndian<quint32>(kind, b + 16);
    version.toBytes(b + 24);
    qToLittleEndian<quint16>(quint16(crc >> 16), b + 32);
    qToLittleEndian<quint16>(quint16(crc & 0xFFFF), b + 34);
    return QByteArray(reinterpret_cast<const char *>(b), sizeof(b));
}
