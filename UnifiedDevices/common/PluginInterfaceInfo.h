#ifndef PLUGININTERFACEINFO_H
#define PLUGININTERFACEINFO_H

#include <QByteArray>
#include <QtGlobal>

#include <array>

// The information record a device plug-in hands to the loader, 204 bytes, little-endian:
//   0..3   int32  interfaceType
//   4..7   int32  interfaceVersion
//   8..11  four single bytes: version
//  12..75  vendor name, 64 characters, zero-padded
//  76..203 description, 128 characters, zero-padded
// Written and read field by field, so the layout never depends on the compiler.
class PluginInterfaceInfo
{
public:
    static constexpr int Size = 204;
    static constexpr int VendorSize = 64;
    static constexpr int DescriptionSize = 128;

    qint32 interfaceType = 0;
    qint32 interfaceVersion = 0;
    std::array<quint8, 4> version{{0, 0, 0, 0}};
    QByteArray vendor;      // cut to VendorSize bytes when written
    QByteArray description; // cut to DescriptionSize bytes when written

    // Writes the record into buffer; returns Size, or 0 (nothing written) when size is too small.
    int writeTo(void *buffer, int size) const;
    // Reads a record; false (record untouched) when fewer than Size bytes are given.
    bool readFrom(const void *buffer, int size);
};

#endif // PLUGININTERFACEINFO_H
