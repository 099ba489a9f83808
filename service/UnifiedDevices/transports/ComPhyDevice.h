#ifndef COMPHYDEVICE_H
#define COMPHYDEVICE_H

#include "MultiScreenPhyDevice.h"
#include "UartDriver.h"

#include <memory>

class NtlinkLine;
class NtlinkProbeWorker;

// The transport of one serial port of the panel ("COM1" to "COM3").
class ComPhyDevice : public MultiScreenPhyDevice
{
public:
    explicit ComPhyDevice(int port);
    ~ComPhyDevice() override;

    void close() override;
    bool isOpen() override;
    int read(void *buffer, int size) override;
    int write(const void *data, int size) override;
    int writeAndRead(const void *request, int size, void *answer, int *answerLen, int sendDelay) override;
    void flush(int mode) override;
    void setTimeout(int kind, int milliseconds) override;

    // An NT Link port: the probe (made on first use with `unit` and the
    // port's "timeout") links up and then owns the line; writeAndRead hands
    // requests to it. Returns the probe's start result (1); 0 on a multi-screen
    // link, where the master panel owns the line.
    int startNtlinkProbe(int unit);
    NtlinkProbeWorker *ntlinkProbe() const { return m_probe.get(); }

    int port() const { return m_port; }
    UartDriver &uartDriver() { return m_uart; }

    // The driver configuration as the "cfg" property holds it: 7 int32, little-endian.
    static QByteArray configBytes(const UartDriver::tagConfigInfo &cfg);

private:
    bool openLine() override;
    void storeConfig();

    // Asked before every read and write: a port without a probe answers
    // without a call.
    bool probeOwnsLine() const { return m_probe && probeRunning(); }
    bool probeRunning() const;

    UartDriver m_uart;
    int m_port = 0;
    std::unique_ptr<NtlinkLine> m_probeLine;
    std::unique_ptr<NtlinkProbeWorker> m_probe;
};

#endif
