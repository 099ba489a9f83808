#ifndef UARTMODBUSDRIVER_H
#define UARTMODBUSDRIVER_H

#include "UartDriver.h"

#include <QtCore/QByteArray>

#include <modbus/modbus.h>

// The serial line of a Modbus RTU slave: port name, serial settings and the
// frame gap (its time-out), opened as a libmodbus RTU context. The port name
// is a board path ("/dev/ttyS1"), resolved below PANEL_ROOT when opened.
class UartModbusDriver
{
public:
    UartModbusDriver();
    ~UartModbusDriver();
    UartModbusDriver(const UartModbusDriver &) = delete;
    UartModbusDriver &operator=(const UartModbusDriver &) = delete;

    void setPortName(const char *portName);
    const char *portName() const { return m_portName.constData(); }
    // Keeps a copy; applied at the next open.
    bool config(const UartDriver::tagConfigInfo *cfg);
    const UartDriver::tagConfigInfo &configInfo() const { return m_config; }
    // Silence (ms) that ends a request frame.
    void setTimeout(int ms);
    int timeout() const { return m_frameGapMs; }

    bool open();
    void close();
    bool isOpen() const { return m_ctx != nullptr; }
    modbus_t *context() const { return m_ctx; }
    int fd() const;

    // 3.5 character times in ms, truncated (a character: start, 8 data and
    // stop bit, plus one with parity, plus one with two stop bits).
    static int frameGapMs(const UartDriver::tagConfigInfo &cfg);

private:
    QByteArray m_portName;
    UartDriver::tagConfigInfo m_config;
    int m_frameGapMs = 20;
    modbus_t *m_ctx = nullptr;
};

#endif
