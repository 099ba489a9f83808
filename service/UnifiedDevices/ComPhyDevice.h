#ifndef COMPHYDEVICE_H
#define COMPHYDEVICE_H

#include "MultiScreenFrame.h"
#include "NetClientDriver.h"
#include "PhysicalDevice.h"
#include "UartDriver.h"

// The transport of one serial port of the panel ("COM1" to "COM3").
class ComPhyDevice : public UDRuntime::PhysicalDevice
{
public:
    explicit ComPhyDevice(int port);
    ~ComPhyDevice() override;

    // Keeps the multi-screen flag at hand: it is asked before every exchange.
    bool setProperty(const char *name, const QVariant &value) override;

    bool open() override;
    void close() override;
    bool isOpen() override;
    int read(void *buffer, int size) override;
    int write(const void *data, int size) override;
    int writeAndRead(const void *request, int size, void *answer, int *answerLen, int timeoutMs) override;
    void flush(int mode) override;
    void setTimeout(int kind, int milliseconds) override;
    int multiScreenWrite(const void *data, int size, int ackLen) override;
    int selectRead(void *buffer, int size) override;

    int port() const { return m_port; }
    UartDriver &uartDriver() { return m_uart; }

    // The driver configuration as the "cfg" property holds it: 7 int32, little-endian.
    static QByteArray configBytes(const UartDriver::tagConfigInfo &cfg);

private:
    bool multiScreen() const { return m_multiScreen; }
    bool openSerial();
    void storeConfig();

    UartDriver m_uart;
    NetClientDriver m_net;
    MultiScreenFrame m_frame;
    bool m_multiScreen = false;
    int m_port = 0;
};

#endif
