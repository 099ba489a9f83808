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
// Reads the pair count that ends a record head; false, and a count of 0,
// when the stream ran short or the count is negative.
bool readDevicePropertyCount(QDataStream &in, qint32 &count);

// A record of the connection file: its head (see `Record::writeHead`), then its properties.
template<typename Record>
void writeDeviceRecord(QDataStream &out, const Record &record)
{
    record.writeHead(out);
    writeDeviceProperties(out, record.properties);
}

// A record that cannot be read whole leaves the stream marked corrupt.
template<typename Record>
void readDeviceRecord(QDataStream &in, Record &record)
{
    qint32 count = 0;
    record.properties.clear();
    if (!record.readHead(in, count)) {
        in.setStatus(QDataStream::ReadCorruptData);
        return;
    }
    if (!readDeviceProperties(in, count, record.properties) && in.status() == QDataStream::Ok)
        in.setStatus(QDataStream::ReadCorruptData);
}

#endif
