#ifndef DEVICEPROPERTY_H
#define DEVICEPROPERTY_H

#include <QByteArray>
#include <QDataStream>
#include <QVariant>
#include <QVector>

// One configured property of a device as the project stores it: a name and a
// value, applied with setProperty in stream order.
struct DeviceProperty
{
    QByteArray name;
    QVariant value;

    bool operator==(const DeviceProperty &other) const { return name == other.name && value == other.value; }
};

using DevicePropertyList = QVector<DeviceProperty>;

QDataStream &operator<<(QDataStream &out, const DeviceProperty &property);
QDataStream &operator>>(QDataStream &in, DeviceProperty &property);

// Writes the count and the pairs.
void writeDeviceProperties(QDataStream &out, const DevicePropertyList &properties);
// Reads `count` pairs; stops at the first one the stream cannot deliver
// (false), so a corrupt count never runs past the data.
bool readDeviceProperties(QDataStream &in, qint32 count, DevicePropertyList &properties);

#endif
