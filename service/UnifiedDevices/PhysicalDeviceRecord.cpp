/*
 * Streams a physical device record as port and type followed by its property list, and compares
 * records by all three. The count that readHead() takes from the stream is the one
 * writeDeviceProperties() puts there, right after the head.
 */
#include "PhysicalDeviceRecord.h"

bool PhysicalDeviceRecord::readHead(QDataStream &in, qint32 &propertyCount)
{
    propertyCount = 0;
    in >> port >> type >> propertyCount;
    if (in.status() != QDataStream::Ok || propertyCount < 0) {
        propertyCount = 0;
        return false;
    }
    return true;
}

void PhysicalDeviceRecord::writeHead(QDataStream &out) const
{
    out << port << type;
}

bool PhysicalDeviceRecord::operator==(const PhysicalDeviceRecord &o) const
{
    return port == o.port && type == o.type && properties == o.properties;
}

QDataStream &operator<<(QDataStream &out, const PhysicalDeviceRecord &record)
{
    record.writeHead(out);
    writeDeviceProperties(out, record.properties);
    return out;
}

QDataStream &operator>>(QDataStream &in, PhysicalDeviceRecord &record)
{
    qint32 count = 0;
    // Cleared before reading, so a reused record keeps no old properties when the head fails.
    record.properties.clear();
    if (!record.readHead(in, count)) {
        in.setStatus(QDataStream::ReadCorruptData);
        return in;
    }
    // The status is set only if the property reader failed without leaving an error on the stream
    // itself.
    if (!readDeviceProperties(in, count, record.properties) && in.status() == QDataStream::Ok)
        in.setStatus(QDataStream::ReadCorruptData);
    return in;
}
