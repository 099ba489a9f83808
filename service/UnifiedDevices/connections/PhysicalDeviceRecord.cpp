/*
 * Streams the settings of a port: the head methods carry port and type in the same order both
 * ways, with reading going on to the property count, and the operators leave whole records to
 * common helpers.
 */
#include "PhysicalDeviceRecord.h"

bool PhysicalDeviceRecord::readHead(QDataStream &in, qint32 &propertyCount)
{
    in >> port >> type;
    return readDevicePropertyCount(in, propertyCount);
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
    writeDeviceRecord(out, record);
    return out;
}

QDataStream &operator>>(QDataStream &in, PhysicalDeviceRecord &record)
{
    readDeviceRecord(in, record);
    return in;
}
