/*
 * Plays the controller's side of a serial line from a script. A write is recorded and puts the
 * next queued answer in the pending buffer, which reads then drain piece by piece. Once a stream
 * is set, writes are still recorded but leave the pending bytes and the read position alone.
 */
#include "ScriptedLine.h"

#include <algorithm>
#include <cstring>

ScriptedLine::ScriptedLine()
{
    addProperty("multiscreenFlag", 0);
    addProperty("multiscreen_master", 0);
    addProperty("baudRate", 9600);
    addProperty("stopBits", 1);
    addProperty("parity", QStringLiteral("None"));
}

ScriptedLine::~ScriptedLine() = default;

void ScriptedLine::setSerial(const QVariant &baudRate, const QVariant &stopBits, const QVariant &parity)
{
    setProperty("baudRate", baudRate);
    setProperty("stopBits", stopBits);
    setProperty("parity", parity);
}

void ScriptedLine::setStream(const QByteArray &bytes)
{
    m_pending = bytes;
    m_readPos = 0;
    m_streaming = true;
}

void ScriptedLine::reset()
{
    m_streaming = false;
    m_script.clear();
    m_requests.clear();
    m_flushes.clear();
    m_pending.clear();
    m_readPos = 0;
    m_readCalls = 0;
}

int ScriptedLine::read(void *buffer, int size)
{
    ++m_readCalls;
    // With 10 bytes pending and a size of 8, successive reads return 8, 2 and then 0.
    const int n = qMin(size, m_pending.size() - m_readPos);
    if (n <= 0)
        return 0;
    std::memcpy(buffer, m_pending.constData() + m_readPos, static_cast<size_t>(n));
    m_readPos += n;
    return n;
}

int ScriptedLine::writeAndRead(const void *request, int size, void *answer, int *answerLen, int)
{
    write(request, size);
    const int n = answerLen ? read(answer, *answerLen) : 0;
    if (answerLen)
        *answerLen = std::max(n, 0);
    return n > 0 ? 1 : 0;
}

int ScriptedLine::write(const void *data, int size)
{
    m_requests.append(QByteArray(static_cast<const char *>(data), size));
    if (m_streaming)
        return size;
    // Unread bytes of the previous answer are dropped here, and an empty script leaves nothing to
    // read.
    m_pending = m_script.isEmpty() ? QByteArray() : m_script.takeFirst();
    m_readPos = 0;
    return size;
}
