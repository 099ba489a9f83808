/*
 * Streams a connection record as a fixed head followed by its property list, and compares two
 * records field by field. writeHead() leaves the property count to writeDeviceProperties(), while
 * readHead() reads it along with the head, so both sides must keep the same field order.
 */
#include "ConnectionRecord.h"

bool ConnectionRecord::readHead(QDataStream &in, qint32 &propertyCount)
{
    propertyCount = 0;
    in >> id >> onlineAtStart >> name >> port >> driver >> deviceTree >> propertyCount;
    if (in.status() != QDataStream::Ok || propertyCount < 0) {
        // The caller never sees a negative or half-read count.
        propertyCount = 0;
        return false;
    }
    return true;
}

void ConnectionRecord::writeHead(QDataStream &out) const
{
    out << id << onlineAtStart << name << port << driver << deviceTree;
}

bool ConnectionRecord::operator==(const ConnectionRecord &o) const
{
    return id == o.id && onlineAtStart == o.onlineAtStart && name == o.name && port == o.port
        && driver == o.driver && deviceTree == o.deviceTree && properties == o.properties;
}

QDataStream &operator<<(QDataStream &out, const ConnectionRecord &record)
{
    record.writeHead(out);
    writeDeviceProperties(out, record.properties);
    return out;
}

QDataStream &operator>>(QDataStream &in, ConnectionRecord &record)
{
    qint32 count = 0;
    record.properties.clear();
    if (!record.readHead(in, count)) {
        // A negative count leaves the stream status at Ok, so the failure is marked here. An
        // earlier error such as ReadPastEnd stays, as QDataStream ignores a second setStatus.
        in.setStatus(QDataStream::ReadCorruptData);
        return in;
    }
    if (!readDeviceProperties(in, count, record.properties) && in.status() == QDataStream::Ok)
        in.setStatus(QDataStream::ReadCorruptData);
    return in;
}
