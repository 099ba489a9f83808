/*
 * Takes part in a polled serial protocol: callers queue requests through writeAndRead, and the
 * thread sends them one at a time when this unit's poll code arrives. start stops any old thread,
 * tries to link up on the caller's thread and then starts run. A request goes from m_queue through
 * process to complete, which wakes its caller. The link state is atomic, the queue is guarded by
 * m_queueLock, and each request has its own lock. A failed exchange leads to a new link sequence.
 */
#include "NtlinkProbeWorker.h"

#include "NtlinkLine.h"
#include "UtilsHelper.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>

namespace {

// A read that gives nothing within this ends a wait for one byte.
constexpr int ByteWaitMs = 10;
// The rest of a frame must follow within this.
constexpr int FrameRestMs = 20;
constexpr int SlowAnswerMs = 10;

// After one of these bytes waitForCode reads a two-byte length and skips that many bytes; a byte
// not listed here is passed over alone.
bool startsOtherExchange(quint8 b)
{
    static const quint8 codes[] = { 0x01, 0x40, 0x41, 0x42, 0x43, 0x45, 0x4C, 0x50, 0x51, 0x52,
                                    0x53, 0x54, 0x55, 0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xCC };
    return std::find(std::begin(codes), std::end(codes), b) != std::end(codes);
}

} // namespace

// One caller's request, shared by the caller and the worker: a caller that
// gave up leaves it to the worker, which then writes only into it.
struct NtlinkProbeWorker::Request
{
    QByteArray bytes;
    QByteArray answer;
    int expected = 0;
    QElapsedTimer queued;
    // Guards ok and done. The answer is written before complete takes this lock, so a caller that
    // sees done set also sees the whole answer.
    std::mutex lock;
    std::condition_variable doneSignal;
    bool done = false;
    bool ok = false;
};

NtlinkProbeWorker::NtlinkProbeWorker(NtlinkLine *line, int unit, int timeoutMs)
    : m_line(line)
{
    setUnitAndTimeout(unit, timeoutMs);
    const QString file = logPath();
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile::remove(file);
    m_log.setFileName(file);
    m_log.setLevelName(0, "Log");
    m_log.setLevel(0);
}

NtlinkProbeWorker::~NtlinkProbeWorker()
{
    if (!stop()) {
        // A thread still inside a read cannot be deleted: wait it out.
        m_log.log(0, "%s", "NtlinkProbeWorker: thread slow to stop, waiting");
        wait();
    }
    failQueued(-1);
}

QString NtlinkProbeWorker::logPath()
{
    return UtilsHelper::boardPath(QStringLiteral("/home/velantra/default/logs/NtlinkProbeWorkerLog.txt"));
}

bool NtlinkProbeWorker::stop()
{
    // Clearing the flag does not interrupt a read, so the thread ends only after its current step.
    // With the 50 ms default the wait lasts at most 1550 ms.
    m_runFlag.store(false);
    // A thread that has ended (or never started) is waited for at once: the
    // wait orders what it did before whatever the caller does next.
    if (wait(ulong(m_timeoutMs + 1500)))
        return true;
    m_log.log(0, "%s", "NtlinkProbeWorker::stop timed out");
    return false;
}

void NtlinkProbeWorker::setUnitAndTimeout(int unit, int timeoutMs)
{
    // These fields are not atomic, so they may change only while the thread is stopped. Unit 1
    // gets poll code 0xD1 and next code 0xD3; unit 7 gets 0xD7 and wraps to 0xD1; a unit above 8
    // uses 0xFA and 0xFC.
    m_unit = quint8(std::max(unit, 0));
    m_timeoutMs = timeoutMs > 0 ? timeoutMs : 50;
    if (m_unit <= 8) {
        m_pollCode = quint8(0xD0 + m_unit);
        m_nextCode = m_unit == 7 ? quint8(0xD1) : quint8(0xD0 + m_unit + 2);
    } else {
        m_pollCode = 0xFA;
        m_nextCode = 0xFC;
    }
}

int NtlinkProbeWorker::start(int unit, int timeoutMs)
{
    if (!stop()) {
        m_log.log(0, "%s", "NtlinkProbeWorker::start: the old thread still runs");
        return 1;
    }
    // The station and the time-out may have changed at run time: the thread
    // answers the polls of the unit it is started for.
    setUnitAndTimeout(unit, timeoutMs);
    return startStopped();
}

int NtlinkProbeWorker::start()
{
    if (!stop()) {
        m_log.log(0, "%s", "NtlinkProbeWorker::start: the old thread still runs");
        return 1;
    }
    return startStopped();
}

int NtlinkProbeWorker::startStopped()
{
    m_linkEstablished.store(false);
    m_pollAnswered = false;
    // Runs on the caller's thread while the worker is stopped, so the line still has one user. The
    // result is ignored: without a link the thread starts anyway and tries again at its next poll.
    runLinkSequence();
    // Set before the thread starts, or run would find the flag clear and leave its loop at once.
    m_runFlag.store(true);
    QThread::start(QThread::HighestPriority);
    return 1;
}

bool NtlinkProbeWorker::writeAndRead(const void *request, int len, void *answer, int *answerLen, int sendDelay)
{
    const int expected = answerLen ? *answerLen : 0;
    if (answerLen)
        *answerLen = 0;
    if (!request || len <= 0 || len > MaxRequest || !answer || expected <= 0 || expected > MaxAnswer)
        return false;
    m_sendDelay.store(sendDelay);
    auto r = std::make_shared<Request>();
    r->bytes = QByteArray(static_cast<const char *>(request), len);
    r->expected = expected;
    r->queued.start();
    {
        std::lock_guard<std::mutex> lock(m_queueLock);
        m_queue.append(r);
    }
    std::unique_lock<std::mutex> lock(r->lock);
    const bool finished = r->doneSignal.wait_for(lock, std::chrono::milliseconds(m_timeoutMs + 1500),
                                                 [&r] { return r->done; });
    if (!finished) {
        // The request's lock is released before the queue's is taken, so the two are never held
        // together and cannot deadlock. If the worker has already taken the request, removeOne
        // finds nothing and the shared pointer keeps it alive until the worker is done.
        lock.unlock();
        std::lock_guard<std::mutex> queueLock(m_queueLock);
        m_queue.removeOne(r);
        m_log.log(0, "%s", "NtlinkProbeWorker::writeAndRead gave up waiting");
        return false;
    }
    if (!r->ok || r->answer.size() != expected)
        return false;
    std::memcpy(answer, r->answer.constData(), size_t(expected));
    *answerLen = expected;
    return true;
}

void NtlinkProbeWorker::complete(const std::shared_ptr<Request> &r, bool ok)
{
    std::lock_guard<std::mutex> lock(r->lock);
    r->ok = ok;
    r->done = true;
    r->doneSignal.notify_all();
}

// A negative age fails everything queued; otherwise only requests older than the limit go. They
// are moved to a local list first, so complete runs without m_queueLock.
void NtlinkProbeWorker::failQueued(qint64 olderThanMs)
{
    QList<std::shared_ptr<Request>> failed;
    {
        std::lock_guard<std::mutex> lock(m_queueLock);
        // Going backwards keeps the positions still to be visited valid after takeAt.
        for (int i = m_queue.size() - 1; i >= 0; --i) {
            if (olderThanMs < 0 || m_queue.at(i)->queued.elapsed() > olderThanMs)
                failed.append(m_queue.takeAt(i));
        }
    }
    if (!failed.isEmpty())
        m_log.log(0, "NtlinkProbeWorker: %d request(s) given up, no turn", int(failed.size()));
    for (const auto &r : qAsConst(failed))
        complete(r, false);
}

int NtlinkProbeWorker::readByte(quint8 *byte, int timeoutMs)
{
    if (!m_line || !m_line->isOpen())
        return 0;
    return m_line->read(byte, 1, timeoutMs);
}

int NtlinkProbeWorker::readData(unsigned char *buffer, int n)
{
    QElapsedTimer since;
    since.start();
    int got = 0;
    while (got < n && m_line && m_line->isOpen()) {
        const int r = m_line->read(buffer + got, n - got, FrameRestMs);
        if (r > 0)
            got += r;
        // The limit is for the whole block, but it is checked only after a read and only while
        // bytes are missing, so a block completed late still counts. Callers must compare the
        // returned count with n.
        if (got < n && since.elapsed() > FrameRestMs) {
            m_log.log(0, "NtlinkProbeWorker::readData timeOut %02x", got > 0 ? buffer[0] : 0);
            break;
        }
    }
    return got;
}

bool NtlinkProbeWorker::waitForCode(quint8 code)
{
    QElapsedTimer since;
    since.start();
    for (;;) {
        quint8 b = 0;
        // One silent read of 10 ms ends the wait, so false may just mean a quiet line, and callers
        // loop.
        if (readByte(&b, ByteWaitMs) <= 0)
            return false;
        if (b == code)
            return true;
        if (b >= 0xD0 && b <= 0xD7) {
            if (since.elapsed() > m_timeoutMs)
                return false;
            continue;
        }
        if (startsOtherExchange(b)) {
            // Another unit's frame: skip it whole, so its bytes are not taken for codes.
            unsigned char length[2];
            if (readData(length, 2) != 2)
                return false;
            const int n = length[0] << 8 | length[1];
            // The length comes high byte first: 0x01 0x2C is 300 bytes. More than 512 would not
            // fit the buffer, so the wait is given up.
            if (n > 512)
                return false;
            unsigned char skipped[512];
            if (n > 0 && readData(skipped, n) != n)
                return false;
            if (n > 0 && skipped[0] == code)
                return false;
        }
    }
}

bool NtlinkProbeWorker::connectExchange()
{
    // Taken down first, so every early return leaves the link down. m_line must not be null here;
    // runLinkSequence has checked it.
    m_linkEstablished.store(false);
    static const unsigned char connect[] = { 0xC2, 0x03, 0x00, 0x00, 0xC5 };
    if (m_line->write(connect, int(sizeof connect)) != int(sizeof connect))
        return false;
    unsigned char reply[7];
    // At most eight bytes are examined for the start of a reply; the next code among them ends the
    // attempt.
    for (int i = 0; i < 8; ++i) {
        quint8 b = 0;
        if (readByte(&b, m_timeoutMs) <= 0)
            return false;
        if (b == m_nextCode)
            return false;
        if (b != 0x42 && b != 0x52)
            continue;
        reply[0] = b;
        if (readData(reply + 1, 6) != 6)
            return false;
        static const unsigned char good[] = { 0x42, 0x05, 0x30, 0x50, 0x00, 0x00, 0xC7 };
        static const unsigned char goodR[] = { 0x52, 0x05, 0x30, 0x50, 0x00, 0x00, 0xD7 };
        const bool ok = std::memcmp(reply, good, 7) == 0 || std::memcmp(reply, goodR, 7) == 0;
        m_linkEstablished.store(ok);
        return ok;
    }
    return false;
}

bool NtlinkProbeWorker::runLinkSequence()
{
    m_linkEstablished.store(false);
    m_pollAnswered = false;
    if (!m_line)
        return false;
    QElapsedTimer since;
    since.start();
    // Linking takes two turns: the first poll is answered with 0xE0, the second starts
    // connectExchange, and a failed connect is tried again at later polls. The 200 ms are checked
    // between waits, so a wait already running can exceed them.
    while (since.elapsed() <= LinkSequenceMs) {
        if (!waitForCode(m_pollCode))
            continue;
        if (!m_pollAnswered) {
            const unsigned char e0 = 0xE0;
            m_line->write(&e0, 1);
            m_pollAnswered = true;
        } else if (connectExchange()) {
            return true;
        }
    }
    m_log.log(0, "%s", "NtlinkProbeWorker: no link");
    return false;
}

bool NtlinkProbeWorker::process(Request &r)
{
    if (!m_runFlag.load()) {
        m_log.log(0, "%s", "(!m_bRun)");
        return false;
    }
    // The delay is held between 1 and 3 ms: 0 becomes 1 and 10 becomes 3.
    QThread::msleep(ulong(std::min(std::max(m_sendDelay.load(), 1), 3)));
    if (m_line->write(r.bytes.constData(), r.bytes.size()) != r.bytes.size())
        return false;
    if (!m_runFlag.load()) {
        m_log.log(0, "%s", "(!!m_bRun)");
        return false;
    }
    const quint8 c = quint8(r.bytes.at(0));
    // A request starting with 0xC5 may be answered with 0x45 or 0x55.
    const quint8 echo = quint8(c ^ 0x80);
    const quint8 other = quint8(c - 0x70);
    QElapsedTimer since;
    since.start();
    quint8 first = 0;
    for (;;) {
        quint8 b = 0;
        if (readByte(&b, ByteWaitMs) <= 0) {
            // A silent read is not yet a failure: the wait goes on until the time-out has passed
            // or the line is closed.
            if (since.elapsed() > m_timeoutMs || !m_line->isOpen()) {
                m_log.log(0, "ouvertime:%lld", since.elapsed());
                m_log.log(0, "%s", "Read data false");
                return false;
            }
            continue;
        }
        if (c == 0xC5 && b == 0xC7) {
            // A refused write: the rest of the short answer, kept for the device.
            unsigned char rest[4];
            const int n = readData(rest, 4);
            r.answer = QByteArray(1, char(b)) + QByteArray(reinterpret_cast<const char *>(rest), n);
            r.answer.resize(r.expected);
            m_log.logDataBuf("pCmd->0xc50xc7", r.answer.constData(), std::min(r.answer.size(), 5));
            return true;
        }
        // For unit 1 a code from 0xD3 to 0xD7 shows that the controller has moved on, so the
        // request is given up.
        if (b >= m_nextCode && b <= 0xD7) {
            m_log.log(0, "Nextcode %02x", b);
            return false;
        }
        if (b == echo || b == other) {
            first = b;
            break;
        }
    }
    unsigned char head[2];
    if (readData(head, 2) != 2) {
        m_log.log(0, "%s", "Read data len false");
        return false;
    }
    // The length is one byte; a high byte means the frame is not an answer.
    const int rest = head[1];
    unsigned char body[256];
    if (head[0] != 0 || readData(body, rest) != rest) {
        m_log.log(0, "%s", "Read data false");
        return false;
    }
    if (since.elapsed() > SlowAnswerMs) {
        m_log.logDataBuf("Nt write", r.bytes.constData(), r.bytes.size());
        m_log.log(0, "readData timeout  = %lld", since.elapsed());
    }
    // The three extra bytes are the answer's code and its length field: an expected size of 10
    // needs a length of 7.
    if (rest + 3 != r.expected) {
        m_log.logDataBuf("Nt write", r.bytes.constData(), r.bytes.size());
        m_log.logDataBuf("other data:", body, rest);
        return false;
    }
    r.answer.resize(r.expected);
    r.answer[0] = char(first);
    r.answer[1] = char(head[0]);
    r.answer[2] = char(head[1]);
    std::memcpy(r.answer.data() + 3, body, size_t(rest));
    return true;
}

bool NtlinkProbeWorker::exchangeOnLine(const QByteArray &request, int expected, QByteArray *answer)
{
    if (isRunning() || request.isEmpty() || expected <= 0 || expected > MaxAnswer)
        return false;
    Request r;
    r.bytes = request;
    r.expected = expected;
    // process refuses to work with the flag clear, so it is set for this exchange and put back
    // afterwards.
    const bool wasRunning = m_runFlag.exchange(true);
    const bool ok = process(r);
    m_runFlag.store(wasRunning);
    if (ok && answer)
        *answer = r.answer;
    return ok;
}

void NtlinkProbeWorker::run()
{
    if (m_line)
        m_line->flush();
    // Each poll of this unit serves at most one request; with an empty queue nothing is sent. With
    // the link down the poll leads to a link sequence instead, and requests younger than GiveUpMs
    // stay queued for a later turn.
    while (m_runFlag.load()) {
        const bool polled = waitForCode(m_pollCode);
        if (polled && m_linkEstablished.load()) {
            std::shared_ptr<Request> r;
            {
                std::lock_guard<std::mutex> lock(m_queueLock);
                if (!m_queue.isEmpty())
                    r = m_queue.takeFirst();
            }
            if (r) {
                const bool ok = process(*r);
                complete(r, ok);
                // After a failed exchange the link is built again before another request is sent;
                // when stopping, that would only delay the end.
                if (!ok && m_runFlag.load())
                    runLinkSequence();
            }
        } else if (polled) {
            failQueued(GiveUpMs);
            runLinkSequence();
        } else {
            // The controller went quiet: nobody waits longer than this.
            failQueued(GiveUpMs);
        }
        QThread::msleep(1);
    }
    // Releases the callers still waiting, who would otherwise sit out their full time-out.
    failQueued(-1);
}
