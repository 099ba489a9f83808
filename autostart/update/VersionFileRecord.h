#ifndef VERSIONFILERECORD_H
#define VERSIONFILERECORD_H

#include "ShortVersionInfo.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

// The "version" (and "newVersion") entry of a project or firmware archive:
// the archive's kind, the version of its content (byte 7 the device type it
// was made for) and the CRC-32 of its checked entry. Read from any of its
// three sizes (16, 40, 172 bytes), little-endian, after the magic "hmi\0".
struct VersionFileRecord
{
    enum Kind : quint32 { Project = 1, Firmware = 2 };

    quint32 kind = 0;
    LongVersionInfo version;
    quint32 crc = 0;

    // False for another size, a wrong magic or an unknown kind of the long form.
    static bool fromBytes(const QByteArray &bytes, VersionFileRecord *record);
    static bool read(const QString &path, VersionFileRecord *record);
    // The device type byte of the version.
    int deviceType() const { return version.deviceStamp >> 8; }
    // 0.9.0.9: the real record is in "newVersion".
    bool isMarker() const;
    // The 40-byte form (tests and the builder write it).
    QByteArray toBytes() const;
};

#endif
