#ifndef CONNECTIONRECORD_H
#define CONNECTIONRECORD_H

#include "DeviceProperty.h"

#include <QByteArray>
#include <QDataStream>

// A connection record of the newer connection file (data version 2). The kind
// byte in front of it is written and read by whoever walks the file.
struct ConnectionRecord
{
    static constexpr qint8 Kind = 2;

    qint32 id = 0;
    bool onlineAtStart = true;
    QByteArray name;        // UTF-8
    QByteArray port;        // "COM1".."COM3" or "Ethernet"
    QByteArray driver;      // short name of a communication-device factory
    QByteArray deviceTree;  // static device tree, empty when the project has none
    DevicePropertyList properties;

    // Reads the fields in front of the property pairs and the pair count;
    // the caller consumes the pairs. False when the stream ran short.
    bool readHead(QDataStream &in, qint32 &propertyCount);
    void writeHead(QDataStream &out) const;

    bool operator==(const ConnectionRecord &other) const;
};

QDataStream &operator<<(QDataStream &out, const ConnectionRecord &record);
QDataStream &operator>>(QDataStream &in, ConnectionRecord &record);

#endif
