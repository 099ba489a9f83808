#ifndef PHYSICALDEVICERECORD_H
#define PHYSICALDEVICERECORD_H

#include "DeviceProperty.h"

#include <QByteArray>
#include <QDataStream>

// A physical-device record of the newer connection file: the settings of a
// port that its connections share. Any kind byte but the connection kind
// introduces one; this kind is what the writers use.
struct PhysicalDeviceRecord
{
    static constexpr qint8 Kind = 1;

    QByteArray port;  // "COM1".."COM3"
    QByteArray type;  // physical factory type, "SerialPort" for a shared port
    DevicePropertyList properties;

    bool readHead(QDataStream &in, qint32 &propertyCount);
    void writeHead(QDataStream &out) const;

    bool operator==(const PhysicalDeviceRecord &other) const;
};

QDataStream &operator<<(QDataStream &out, const PhysicalDeviceRecord &record);
QDataStream &operator>>(QDataStream &in, PhysicalDeviceRecord &record);

#endif
