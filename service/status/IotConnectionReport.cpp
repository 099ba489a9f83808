/*
 * Turns the registry's connections into a byte record for the IoT module and searches the same
 * list for an IP address. build walks the list and lets appendRecord add one record for each
 * connection that has a device, then puts the count in front. Numbers wider than a byte are
 * little-endian, and fields that don't apply to a connection's type are sent as zeros, so the
 * order of fields stays the same. usesAddress compares addresses in the numeric form that
 * parseAddress produces.
 */
#include "IotConnectionReport.h"

#include "CommConnection.h"
#include "CommunicationDevice.h"
#include "PhysicalDevice.h"
#include "RuntimeUDRegistry.h"
#include "UartDriver.h"
#include "UtilsHelper.h"

#include <QtEndian>

namespace {

constexpr int kReportSerialDevice = 1;
constexpr int kReportConnectedState = 3;

template <typename T>
void putReportNumber(QByteArray *out, T value)
{
    char bytes[sizeof(T)];
    qToLittleEndian(value, bytes);
    out->append(bytes, int(sizeof(T)));
}

int reportProperty(const UDRuntime::PhysicalDevice *device, const char *name)
{
    // A missing device, or a value that is not a number, reads as 0.
    return device ? device->propertyValue(name).toInt() : 0;
}

} // namespace

bool IotConnectionReport::parseAddress(const QString &text, quint32 *address)
{
    // The strict test comes first, so the octets below convert without checks; on failure *address
    // is left alone.
    if (!UtilsHelper::isIPv4Address(text))
        return false;
    quint32 value = 0;
    for (const QString &octet : text.split(QLatin1Char('.')))
        value = (value << 8) | octet.toUInt();
    *address = value;
    return true;
}

QByteArray IotConnectionReport::build(const RuntimeUDRegistry &registry)
{
    const QVector<CommConnection *> connections = registry.connectionList();
    QByteArray records;
    int count = 0;
    for (const CommConnection *connection : connections) {
        // The count is sent in a single byte, so the list is cut at 255 records. Skipped
        // connections do not count towards it.
        if (count == kMaxRecords)
            break;
        if (!connection || !connection->device())
            continue;
        appendRecord(&records, *connection, registry.portName(connection->id()));
        ++count;
    }
    return QByteArray(1, char(count)) + records;
}

void IotConnectionReport::appendRecord(QByteArray *out, const CommConnection &connection, const QString &portName)
{
    const UDRuntime::CommunicationDevice &device = *connection.device();
    const UDRuntime::PhysicalDevice *transport = connection.transport();
    const int state = connection.connectionState();
    const bool up = state == kReportConnectedState;
    qDebug("iot_get_connections: link %s,linkstatus=%d", up ? "up,0x00" : "down,0x01", state);
    // The link byte is inverted: 0 is up, 1 is down.
    out->append(char(up ? 0 : 1));
    // The cut is made on the encoded bytes, not the characters, so that the size fits its 16-bit
    // prefix.
    const QByteArray name = connection.name().toLocal8Bit().left(0xFFFF);
    putReportNumber<quint16>(out, quint16(name.size()));
    out->append(name);
    out->append(char(device.deviceId()));
    const bool serial = device.deviceType() == kReportSerialDevice;
    out->append(char(serial ? 0 : 1));
    out->append(char(device.deviceType()));
    if (serial) {
        // "COM2" gives 2; a name without the prefix or without a number after it gives 0.
        const int port = portName.startsWith(QLatin1String("COM")) ? portName.mid(3).toInt() : 0;
        const QByteArray portDevice(UartDriver::getPortName(quint8(port)));
        out->append(char(port));
        out->append(char(portDevice.size()));
        out->append(portDevice);
    } else {
        // Stands in for the port number and a name length of 0, so the fields after it follow as
        // they do for a serial port.
        out->append(2, '\0');
    }
    out->append(char(device.protocolId()));
    putReportNumber<quint32>(out, quint32(serial ? reportProperty(transport, "baudRate") : 0));
    out->append(char(serial ? reportProperty(transport, "dataBits") : 0));
    out->append(char(serial ? reportProperty(transport, "parity") : 0));
    out->append(char(serial ? reportProperty(transport, "stopBits") : 0));
    quint32 address = 0;
    // The address stays 0 when there is no transport or its text is not an IPv4 address.
    if (!serial && transport)
        parseAddress(transport->propertyValue("ip").toString().trimmed(), &address);
    putReportNumber<quint32>(out, address);
    // The port as a number; the module reads it as one.
    putReportNumber<quint32>(out, quint32(serial ? 0 : reportProperty(transport, "port")));
    out->append(char(device.stationNum()));
    out->append(char(reportProperty(transport, "interval")));
}

bool IotConnectionReport::usesAddress(const RuntimeUDRegistry &registry, quint32 address)
{
    const QVector<CommConnection *> connections = registry.connectionList();
    for (const CommConnection *connection : connections) {
        if (!connection || !connection->device())
            continue;
        const int type = connection->device()->deviceType();
        const UDRuntime::PhysicalDevice *transport = connection->transport();
        quint32 used = 0;
        if (type != 0 && type != kReportSerialDevice && transport
            && parseAddress(transport->propertyValue("ip").toString().trimmed(), &used) && used == address)
            return true;
    }
    return false;
}
