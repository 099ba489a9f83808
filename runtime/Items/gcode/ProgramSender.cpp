#include "ProgramSender.h"

#include "NetClientDriver.h"

#include <QDeadlineTimer>

namespace gcode {

ProgramSender::ProgramSender(NetClientDriver *driver, int pauseMs)
    : m_driver(driver)
    , m_pauseMs(pauseMs)
{
}

void ProgramSender::requestStop()
{
    m_stop.store(true);
    // Taking the lock orders the store before a pause's look at the flag:
    // a pause either sees it or is already waiting for this wake.
    QMutexLocker lock(&m_pauseLock);
    m_pauseEnd.wakeAll();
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
    return readReply();
}

// The reply nearly always arrives whole, so it is taken by one read of all
// that is there rather than by its header and then the rest. Pieces are
// gathered within the same one time limit. Bytes beyond the frame are an
// answer to nothing: the controller's replies no longer match the frames,
// and the transfer ends.
ProgramSender::Result ProgramSender::readReply()
{
    const QDeadlineTimer deadline(kReplyTimeoutMs);
    int got = 0;
    // The first wait is the same for every reply, so the link need not set
    // a new time limit for it.
    int wait = kReplyTimeoutMs;
    for (;;) {
        const int n = m_driver->selectRead(m_rx + got, int(sizeof m_rx) - got, wait);
        wait = int(qMax<qint64>(deadline.remainingTime(), 0));
        if (n < 0)
            return BadReply;   // the link failed
        if (n == 0) {
            if (deadline.hasExpired())
                return BadReply;   // silence for the whole time
            continue;
        }
        got += n;
        int length = 0;
        switch (Bx300FileFrame::check(m_rx, got, int(sizeof m_rx) - Bx300FileFrame::kOverhead, &length)) {
        case Bx300FileFrame::Whole:
            return length == got && length == Bx300FileFrame::kShortReplySize && Bx300FileFrame::replyWord(m_rx) == 0
                ? Sent
                : BadReply;
        case Bx300FileFrame::NeedMore:
            if (got == int(sizeof m_rx) || deadline.hasExpired())
                return BadReply;
            break;
        default:
            return BadReply;
        }
    }
}

// The controller's own pauses between the steps; a stop request ends them at
// once. One wait, not a row of short sleeps: each of those wakes the thread
// and oversleeps a little on a busy machine.
bool ProgramSender::pause()
{
    const QDeadlineTimer deadline(m_pauseMs);
    QMutexLocker lock(&m_pauseLock);
    while (!m_stop.load() && !deadline.hasExpired())
        m_pauseEnd.wait(&m_pauseLock, deadline);
    return !m_stop.load();
}

} // namespace gcode
