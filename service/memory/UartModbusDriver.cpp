/*
 * Holds one serial port as a libmodbus RTU context. Port name, line settings and frame gap are
 * stored beforehand; open() checks name and settings and builds the context from them, so changing
 * either on an open port has no effect until it is closed and opened again. m_ctx is null whenever
 * the port is closed, including after a failed open().
 */
#include "UartModbusDriver.h"

#include "PanelDebug.h"
#include "UtilsHelper.h"

UartModbusDriver::UartModbusDriver() = default;

UartModbusDriver::~UartModbusDriver()
{
    close();
}

void UartModbusDriver::setPortName(const char *portName)
{
    m_portName = portName ? QByteArray(portName) : QByteArray();
}

bool UartModbusDriver::config(const UartDriver::tagConfigInfo *cfg)
{
    if (!cfg)
        return false;
    // Invalid settings are stored as well; the caller gets false, and open() refuses them again.
    m_config = *cfg;
    return UartDriver::isValidConfig(*cfg);
}

void UartModbusDriver::setTimeout(int ms)
{
    // Kept at 1 or more because the serial server hands this value to poll(), where a negative
    // time-out would wait without end.
    m_frameGapMs = ms > 0 ? ms : 1;
}

int UartModbusDriver::frameGapMs(const UartDriver::tagConfigInfo &cfg)
{
    if (cfg.baudRate <= 0)
        return 0;
    const int bits = 9 + (cfg.parity != 0 ? 1 : 0) + (cfg.stopBits == 2 ? 1 : 0);
    return int(3.5 * bits * 1000.0 / cfg.baudRate);
}

bool UartModbusDriver::open()
{
    if (m_ctx)
        return true;
    if (m_portName.isEmpty() || !UartDriver::isValidConfig(m_config))
        return false;
    const QByteArray path = UtilsHelper::boardPathLocal8Bit(QString::fromLocal8Bit(m_portName));
    const char parity = m_config.parity == 1 ? 'O' : m_config.parity == 2 ? 'E' : 'N';
    m_ctx = modbus_new_rtu(path.constData(), m_config.baudRate, parity, m_config.dataBits,
                           m_config.stopBits == 2 ? 2 : 1);
    if (!m_ctx)
        return false;
    if (modbus_connect(m_ctx) != 0) {
        PANEL_WARNING << "cannot open" << m_portName << modbus_strerror(errno);
        modbus_free(m_ctx);
        // Reset so that isOpen() stays false and a later open() tries again.
        m_ctx = nullptr;
        return false;
    }
    // RS-485 direction control only exists on real ports; a pseudo-terminal
    // (or an RS-232 port) refuses it, which changes nothing for the framing.
    if (m_config.mode == 1)
        modbus_rtu_set_serial_mode(m_ctx, MODBUS_RTU_RS485);
    return true;
}

void UartModbusDriver::close()
{
    if (!m_ctx)
        return;
    // modbus_free() does not close the descriptor, so the close has to come first.
    modbus_close(m_ctx);
    modbus_free(m_ctx);
    m_ctx = nullptr;
}

int UartModbusDriver::fd() const
{
    return m_ctx ? modbus_get_socket(m_ctx) : -1;
}
