#ifndef IOTCONNECTIONREPORT_H
#define IOTCONNECTIONREPORT_H

#include <QByteArray>
#include <QVector>

class CommConnection;
class RuntimeUDRegistry;

// The controller connections as the IoT module hears of them: one count byte
// and one record per connection with a protocol device (link state, name,
// ids, serial settings or network address and port, station, interval), and
// whether a network connection uses an address. Both work on a copy of the
// registry's connection list.
class IotConnectionReport
{
public:
    static constexpr int kMaxRecords = 255;

    static QByteArray build(const RuntimeUDRegistry &registry);
    // `address`: the four octets a.b.c.d as a·2^24 + b·2^16 + c·2^8 + d.
    static bool usesAddress(const RuntimeUDRegistry &registry, quint32 address);
    // A strictly dotted IPv4 text as that number; false for anything else.
    static bool parseAddress(const QString &text, quint32 *address);

private:
    static void appendRecord(QByteArray *out, const CommConnection &connection, const QString &portName);
};

#endif
