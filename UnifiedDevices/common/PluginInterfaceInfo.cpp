/*
 * Converts the plug-in information record between its fields and a fixed 204-byte layout. Writing
 * and reading use the same offsets, so a change to one side must be matched by the other. Both
 * check the buffer before touching anything, which makes each call all or nothing.
 */
#include "PluginInterfaceInfo.h"

#include <QtEndian>

#include <cstring>

namespace {

constexpr int kTypeOffset = 0;
constexpr int kInterfaceVersionOffset = 4;
constexpr int kVersionOffset = 8;
constexpr int kVendorOffset = 12;
constexpr int kDescriptionOffset = kVendorOffset + PluginInterfaceInfo::VendorSize;
// 12 + 64 puts the description at 76, and 76 + 128 gives 204; changing one field size alone stops
// the build here.
static_assert(kDescriptionOffset + PluginInterfaceInfo::DescriptionSize == PluginInterfaceInfo::Size,
              "the information record is 204 bytes");

void writeText(uchar *dst, const QByteArray &text, int fieldSize)
{
    const int n = qMin(text.size(), fieldSize);
    std::memcpy(dst, text.constData(), size_t(n));
    // Zeroing the rest keeps stale buffer bytes out of the record. A text that fills its field has
    // no terminating zero.
    std::memset(dst + n, 0, size_t(fieldSize - n));
}

QByteArray readText(const uchar *src, int fieldSize)
{
    const char *text = reinterpret_cast<const char *>(src);
    // The bounded length search handles such a full field: it stops at fieldSize instead of
    // running into the next field.
    return QByteArray(text, int(qstrnlen(text, uint(fieldSize))));
}

} // namespace

int PluginInterfaceInfo::writeTo(void *buffer, int size) const
{
    if (!buffer || size < Size)
        return 0;
    uchar *out = static_cast<uchar *>(buffer);
    qToLittleEndian<qint32>(interfaceType, out + kTypeOffset);
    qToLittleEndian<qint32>(interfaceVersion, out + kInterfaceVersionOffset);
    for (int i = 0; i < int(version.size()); ++i)
        out[kVersionOffset + i] = version[size_t(i)];
    writeText(out + kVendorOffset, vendor, VendorSize);
    writeText(out + kDescriptionOffset, description, DescriptionSize);
    return Size;
}

bool PluginInterfaceInfo::readFrom(const void *buffer, int size)
{
    if (!buffer || size < Size)
        return false;
    const uchar *in = static_cast<const uchar *>(buffer);
    interfaceType = qFromLittleEndian<qint32>(in + kTypeOffset);
    interfaceVersion = qFromLittleEndian<qint32>(in + kInterfaceVersionOffset);
    for (int i = 0; i < int(version.size()); ++i)
        version[size_t(i)] = in[kVersionOffset + i];
    vendor = readText(in + kVendorOffset, VendorSize);
    description = readText(in + kDescriptionOffset, DescriptionSize);
    return true;
}
