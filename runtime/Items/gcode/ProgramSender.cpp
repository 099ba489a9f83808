#include "ProgramSender.h"

#include "NetClientDriver.h"

#include <QDeadlineTimer>
#include <QThread>

namespace gcode {

ProgramSender::ProgramSender(NetClientDriver *driver, int pauseMs)
    : m_driver(driver)
    , m_pauseMs(pauseMs)
{
}

void ProgramSender::send(const QByteArray &file, const QByteArray &name)
{
    m_progress = -1;
    const Result result = run(file, name);
    m_driver->close();
    emit finished(result);
}

ProgramSender::Result ProgramSender::run(const QByteArray &file, const QByteArray &name)
{
    if (!m_driver->open())
        return ConnectFailed;
    const quint32 size = quint32(file.size());
    Result result = exchange(Bx300FileFrame::start(m_tx, sizeof m_tx, size, name));
    if (result != Sent)
        return result;
    report(10);
    if (!pause())
        return Stopped;
    const int blocks = int(size / kBlockSize);
    const uchar *bytes = reinterpret_cast<const uchar *>(file.constData());
    for (int i = 0; i < blocks; ++i) {
        report(10 + int(70.0 / blocks * i));
        result = exchange(Bx300FileFrame::data(m_tx, sizeof m_tx, bytes + i * kBlockSize, kBlockSize));
        if (result != Sent)
            return result;
    }
    report(80);
    const int rest = int(size % kBlockSize);
    if (rest) {
        result = exchange(Bx300FileFrame::data(m_tx, sizeof m_tx, bytes + blocks * kBlockSize, rest));
        if (result != Sent)
            return result;
    }
    report(90);
    if (!pause())
        return Stopped;
    FileCrc32 crc;
    crc.add(bytes, int(size));
    result = exchange(Bx300FileFrame::end(m_tx, sizeof m_tx, crc.value()));
    if (result != Sent)
        return result;
    report(95);
    if (!pause())
        return Stopped;
    result = exchange(Bx300FileFrame::finish(m_tx, sizeof m_tx));
    if (result != Sent)
        return result;
    report(100);
    return Sent;
}

void ProgramSender::report(int value)
{
    if (value == m_progress)
        return;
    m_progress = value;
    emit progress(value);
}

// One frame out, its reply in: a 16-byte reply with status 0, data blocks too.
ProgramSender::Result ProgramSender::exchange(int frameLength)
{
    if (m_stop.load())
        return Stopped;
    if (frameLength < 0 || m_driver->write(m_tx, frameLength) != frameLength)
        return WriteFailed;
    const int reply = Bx300FileFrame::readFrame(*m_driver, m_rx, sizeof m_rx, int(sizeof m_rx) - Bx300FileFrame::kOverhead,
                                                kReplyTimeoutMs);
    if (reply != Bx300FileFrame::kShortReplySize || Bx300FileFrame::replyWord(m_rx) != 0)
        return BadReply;
    return Sent;
}

// The controller's own pauses between the steps; a stop request cuts them short.
bool ProgramSender::pause()
{
    const QDeadlineTimer deadline(m_pauseMs);
    while (!deadline.hasExpired()) {
        if (m_stop.load())
            return false;
        QThread::msleep(quint32(qBound<qint64>(1, deadline.remainingTime(), 10)));
    }
    return !m_stop.load();
}

} // namespace gcode
