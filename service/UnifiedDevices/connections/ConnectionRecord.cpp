/*
 * Streams a connection record by supplying its head, while the shared device-record templates add
 * the property pairs and mark a partly read record as corrupt.
 */
#include "ConnectionRecord.h"

bool ConnectionRecord::readHead(QDataStream &in, qint32 &propertyCount)
{
    in >> id >> onlineAtStart >> name >> port >> driver >> deviceTree;
    // One check covers the fields above too, because a stream keeps its first error status.
    return readDevicePropertyCount(in, propertyCount);
}

void ConnectionRecord::writeHead(QDataStream &out) const
{
    // Must match the order in readHead. The pair count is not written here; writeDeviceProperties
    // adds it.
    out << id << onlineAtStart << name << port << driver << deviceTree;
}

bool ConnectionRecord::operator==(const ConnectionRecord &o) const
{
    return id == o.id && onlineAtStart == o.onlineAtStart && name == o.name && port == o.port
        && driver == o.driver && deviceTree == o.deviceTree && properties == o.properties;
}

QDataStream &operator<<(QDataStream &out, const ConnectionRecord &record)
{
    writeDeviceRecord(out, record);
    return out;
}

QDataStream &operator>>(QDataStream &in, ConnectionRecord &record)
{
    readDeviceRecord(in, record);
    return in;
}
