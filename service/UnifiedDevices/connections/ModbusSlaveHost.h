#ifndef MODBUSSLAVEHOST_H
#define MODBUSSLAVEHOST_H

#include <QByteArray>

class QDataStream;
namespace UD { struct OldConnectCfg; }

// What the connection reader needs of the panel's own Modbus slave servers:
// connections of the two slave drivers are handed over to them instead of
// being polled.
class ModbusSlaveHost
{
public:
    // Whether a slave configured next starts at once (the connection is enabled).
    virtual void setAutoStart(bool autoStart) = 0;
    // Reads `propertyCount` property pairs of a slave connection from `stream`
    // and configures the slave; `*portIndex` gets the 0-based serial port of a
    // serial slave, -1 otherwise. Returns 1 when done.
    virtual int modbusSetup(const QByteArray &driverName, const QByteArray &portName, int propertyCount,
                            QDataStream &stream, int *portIndex) = 0;
    // Station number the slave of that driver and port answers to.
    virtual int stationOfSlave(const QByteArray &driverName, const QByteArray &portName) = 0;
    // New serial settings for the serial slave on port index `port` (0 = COM1).
    virtual int reconfigureSerialSlave(int port, const UD::OldConnectCfg &parameters) = 0;

protected:
    ~ModbusSlaveHost() = default;
};

#endif
