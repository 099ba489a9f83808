#include "ComPhyDevice.h"
#include "NtlinkLine.h"
#include "NtlinkProbeWorker.h"
#include "PanelDebug.h"
#include "SerialSettings.h"

#include <QtCore/QtEndian>

#include <algorithm>

namespace {

// The port's driver as the probe reads it, with time limits of its own.
class UartNtlinkLine : public NtlinkLine
{
public:
    explicit UartNtlinkLine(UartDriver &uart) : m_uart(uart) {}
    bool isOpen() override { return m_uart.isOpen(); }
    int read(void *buffer, int size, int timeoutMs) override
    {
        const int ready = m_uart.takeReadAhead(buffer, size);
        if (ready > 0)
            return ready;
        m_uart.setTimeout(timeoutMs);
        return std::max(m_uart.read(buffer, size), 0);
    }
    int write(const void *data, int size) override { return m_uart.write(data, size); }
    void flush() override { m_uart.flush(BaseDriver::FlushBoth); }

private:
    UartDriver &m_uart;
};

} // namespace

ComPhyDevice::ComPhyDevice(int port) : m_port(port)
{
    addProperty("timeout", 200);
    addProperty("baudRate", 9600);
    addProperty("parity", QStringLiteral("none"));
    addProperty("dataBits", 8);
    addProperty("stopBits", 1);
    addProperty("flowControl", QStringLiteral("off"));
    addProperty("mode", QStringLiteral("RS232"));
    addProperty("interval", 10);
    addProperty("cfg", QByteArray());
    addLinkProperties();

    setShortName(QByteArray("COM") + QByteArray::number(port));
    m_uart.setPortName(UartDriver::getPortName(static_cast<unsigned char>(port)));
    storeConfig();
}

ComPhyDevice::~ComPhyDevice()
{
    // The probe's thread reads this line: it goes before the line.
    m_probe.reset();
    close();
}

int ComPhyDevice::startNtlinkProbe(int unit)
{
    // On a multi-screen link the master panel owns the serial line.
    if (multiScreen())
        return 0;
    QVariant timeout;
    getProperty("timeout", timeout);
    if (!m_probe) {
        m_probeLine = std::make_unique<UartNtlinkLine>(m_uart);
        m_probe = std::make_unique<NtlinkProbeWorker>(m_probeLine.get(), unit, timeout.toInt());
    }
    // Every start with the unit and time-out of now: a station changed at
    // run time is answered under its new number.
    return m_probe->start(unit, timeout.toInt());
}

bool ComPhyDevice::probeRunning() const
{
    return m_probe->isRunning();
}

QByteArray ComPhyDevice::configBytes(const UartDriver::tagConfigInfo &cfg)
{
    const qint32 fields[7] = { cfg.timeout, cfg.baudRate, cfg.parity, cfg.dataBits,
                               cfg.stopBits, cfg.flowControl, cfg.mode };
    QByteArray bytes(int(sizeof fields), '\0');
    for (int i = 0; i < 7; ++i)
        qToLittleEndian<qint32>(fields[i], bytes.data() + 4 * i);
    return bytes;
}

void ComPhyDevice::storeConfig()
{
    setProperty("cfg", configBytes(m_uart.configInfo()));
}

bool ComPhyDevice::openLine()
{
    if (m_uart.isOpen())
        return true;
    UartDriver::tagConfigInfo cfg = m_uart.configInfo();
    if (!UDRuntime::devToUartCfg(this, cfg)) {
        PANEL_DEBUG << shortName() << "serial settings refused";
        return false;
    }
    const bool accepted = m_uart.config(&cfg);
    storeConfig();
    if (!accepted) {
        PANEL_DEBUG << shortName() << "serial configuration not supported, baud" << cfg.baudRate;
        return false;
    }
    return m_uart.open();
}

void ComPhyDevice::close()
{
    if (multiScreen()) {
        m_net.close();
        return;
    }
    if (m_probe) {
        // Never close under the probe's reads; the next open starts it again.
        m_probe->stop();
        m_probe->setLinkDown();
    }
    m_uart.close();
}

bool ComPhyDevice::isOpen()
{
    return multiScreen() ? m_net.isOpen() : m_uart.isOpen();
}

int ComPhyDevice::read(void *buffer, int size)
{
    if (probeOwnsLine())
        return 0;
    // Answers are read a byte at a time from bytes the driver already has:
    // those need no deadline and no time-out changes, which cost more than
    // the byte itself.
    if (!isExchangeCut()) {
        const int ready = m_uart.takeReadAhead(buffer, size);
        if (ready > 0)
            return ready;
    }
    return readInSlices(m_uart.timeout(), [this, buffer, size](int ms) { return m_uart.readFor(buffer, size, ms); });
}

int ComPhyDevice::write(const void *data, int size)
{
    if (probeOwnsLine())
        return 0;
    return m_uart.write(data, size);
}

int ComPhyDevice::writeAndRead(const void *request, int size, void *answer, int *answerLen, int sendDelay)
{
    // Only the line probe of an NT Link port exchanges this way.
    if (!probeOwnsLine()) {
        if (answerLen)
            *answerLen = 0;
        return 0;
    }
    return m_probe->writeAndRead(request, size, answer, answerLen, sendDelay) ? 1 : 0;
}

void ComPhyDevice::flush(int mode)
{
    if (!probeOwnsLine())
        m_uart.flush(flushMode(mode));
}

void ComPhyDevice::setTimeout(int kind, int milliseconds)
{
    Q_UNUSED(kind);
    // The engine sets it before every frame: an unchanged time-out is left
    // alone.
    if (m_uart.timeout() == milliseconds)
        return;
    if (!probeOwnsLine())
        m_uart.setTimeout(milliseconds);
}
