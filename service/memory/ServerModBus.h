#ifndef SERVERMODBUS_H
#define SERVERMODBUS_H

#include "BaseServer.h"
#include "ModbusSlaveCore.h"

#include <QtCore/QtGlobal>

#include <atomic>

class RegisterMemory;
class UartModbusDriver;

// The panel's Modbus RTU slave on one serial port. A request frame ends with
// a silence of the driver's frame gap; frames with a bad checksum, for
// another station or longer than 256 bytes are dropped as the line standard
// asks; well-framed but malformed requests get an exception answer.
class ServerModBus : public BaseServer
{
public:
    static constexpr int MaxFrame = 256;

    explicit ServerModBus(RegisterMemory &memory);
    ~ServerModBus() override;

    // Only while stopped; the driver stays the caller's.
    void setDriver(UartModbusDriver *driver);
    UartModbusDriver *driver() const { return m_driver; }
    void setStation(quint8 station) { m_station.store(station); }
    quint8 station() const { return quint8(m_station.load()); }

    // CRC-16 of the Modbus RTU line (low byte sent first).
    static quint16 crc16(const quint8 *data, int length);

protected:
    bool prepare() override;
    void serve() override;
    void finish() override;

private:
    int readFrame(int fd, int gapMs);
    void handleFrame(int length);

    ModbusSlaveCore m_core;
    UartModbusDriver *m_driver = nullptr;
    std::atomic<int> m_station{ 1 };
    quint8 m_frame[MaxFrame];
};

#endif
