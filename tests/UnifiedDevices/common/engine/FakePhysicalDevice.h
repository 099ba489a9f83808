#ifndef FAKEPHYSICALDEVICE_H
#define FAKEPHYSICALDEVICE_H

#include "PhysicalDevice.h"

#include <QByteArray>
#include <QList>

// A transport that records every frame written and answers from a script:
// each exchange takes the next scripted answer (an empty one means silence,
// a null one a read failure); when the script runs out the device stays silent.
class FakePhysicalDevice : public UDRuntime::PhysicalDevice
{
public:
    FakePhysicalDevice();

    bool open() override { return m_open = true; }
    void close() override { m_open = false; ++closes; }
    bool isOpen() override { return m_open; }
    int read(void *buffer, int size) override;
    int write(const void *data, int size) override;
    void flush(int) override {}
    void setTimeout(int, int ms) override { timeoutMs = ms; }
    int multiScreenWrite(const void *data, int size, int) override { return write(data, size); }
    int selectRead(void *buffer, int size) override { return read(buffer, size); }

    void script(const QByteArray &answer) { m_script.append(answer); }
    static QByteArray failure() { return QByteArray(); }

    QList<QByteArray> sent;
    int shortWrites = 0;   // writes to cut short from now on
    int closes = 0;
    int timeoutMs = -1;

private:
    QList<QByteArray> m_script;
    bool m_open = false;
};

#endif
