/*
 * Streams property lists as a count followed by name and value pairs, stopping at the first pair
 * that cannot be read.
 */
#include "DeviceProperty.h"

#include "ProjectVariantReader.h"

QDataStream &operator<<(QDataStream &out, const DeviceProperty &property)
{
    return out << property.name << property.value;
}

QDataStream &operator>>(QDataStream &in, DeviceProperty &property)
{
    in >> property.name;
    // Values are written with QVariant's own operator but read through this reader, so the two
    // must agree on the format.
    ProjectVariantReader::read(in, &property.value);
    return in;
}

void writeDeviceProperties(QDataStream &out, const DevicePropertyList &properties)
{
    out << qint32(properties.size());
    for (const DeviceProperty &property : properties)
        out << property;
}

bool readDeviceProperties(QDataStream &in, qint32 count, DevicePropertyList &properties)
{
    properties.clear();
    for (qint32 i = 0; i < count; ++i) {
        DeviceProperty property;
        in >> property;
        // Pairs read before the failure stay in the list.
        if (in.status() != QDataStream::Ok)
            return false;
        properties.append(property);
    }
    // A negative count skips the loop and fails here; 0 succeeds with an empty list.
    return count >= 0;
}

bool readDevicePropertyCount(QDataStream &in, qint32 &count)
{
    count = 0;
    in >> count;
    if (in.status() != QDataStream::Ok || count < 0) {
        count = 0;
        return false;
    }
    return true;
}
