#ifndef SCRIPTEDLINE_H
#define SCRIPTEDLINE_H

#include "PhysicalDevice.h"

#include <QByteArray>
#include <QList>

// A serial line whose controller is a script: every frame written is kept,
// and each write releases the next scripted answer for reading. An answer
// is handed out in pieces of at most the size asked for; once it is
// drained a read returns 0, as a port does when its time-out expires.
class ScriptedLine : public UDRuntime::PhysicalDevice
{
public:
    ScriptedLine();
    ~ScriptedLine() override;

    // Line settings as the device manager gives them to a serial port.
    void setSerial(const QVariant &baudRate, const QVariant &stopBits, const QVariant &parity);

    void queueAnswer(const QByteArray &answer) { m_script.append(answer); }
    // One byte stream for the whole exchange instead of an answer per
    // request: reads go on where the last one stopped, whatever is written.
    void setStream(const QByteArray &bytes);
    // Drops the script, the pending bytes and the record of requests.
    void reset();

    const QList<QByteArray> &requests() const { return m_requests; }
    int readCalls() const { return m_readCalls; }
    // For each flush, the number of requests written before it.
    const QList<int> &flushes() const { return m_flushes; }

    bool open() override { return true; }
    void close() override {}
    bool isOpen() override { return true; }
    int read(void *buffer, int size) override;
    int write(const void *data, int size) override;
    // As a line probe hands it over: the request out, then up to the asked
    // length of the scripted answer; 0 when nothing came.
    int writeAndRead(const void *request, int size, void *answer, int *answerLen, int sendDelay) override;
    void flush(int) override { m_flushes.append(m_requests.size()); }
    void setTimeout(int, int) override {}
    int multiScreenWrite(const void *data, int size, int) override { return write(data, size); }
    int selectRead(void *buffer, int size) override { return read(buffer, size); }

private:
    QList<QByteArray> m_script;
    QList<QByteArray> m_requests;
    QList<int> m_flushes;
    QByteArray m_pending;
    int m_readPos = 0;
    int m_readCalls = 0;
    bool m_streaming = false;
};

#endif
