#ifndef NTLINKPROBEWORKER_H
#define NTLINKPROBEWORKER_H

#include "TLoger.h"

#include <QtCore/QByteArray>
#include <QtCore/QElapsedTimer>
#include <QtCore/QList>
#include <QtCore/QThread>

#include <atomic>
#include <memory>
#include <mutex>

class NtlinkLine;

// Lives on an Omron NT Link line, where the controller polls the panels by
// unit code and a panel may send only in its turn: answers this unit's poll,
// keeps the link up and sends the protocol device's requests when polled.
// The thread owns the line while it runs; callers hand requests over with
// writeAndRead and wait, each on its own request.
class NtlinkProbeWorker : public QThread
{
public:
    enum : int { MaxRequest = 1024, MaxAnswer = 2048, GiveUpMs = 1000, LinkSequenceMs = 200 };

    // `line` is not owned and must outlive the worker.
    NtlinkProbeWorker(NtlinkLine *line, int unit, int timeoutMs);
    ~NtlinkProbeWorker() override;

    // Stops the thread, links up once, then runs it. Returns 1.
    int start();
    // The same for the unit and time-out given (the station may have been
    // changed since the worker was made).
    int start(int unit, int timeoutMs);
    // Stops the thread within a bounded wait; true when it stopped.
    bool stop();
    // Sends `request` in this unit's turn and waits for its answer, at most
    // the time-out plus 1500 ms. True with the answer's length in
    // *answerLen (asked for on entry); false with 0.
    bool writeAndRead(const void *request, int len, void *answer, int *answerLen, int sendDelay);

    void setLinkDown() { m_linkEstablished.store(false); }
    bool linkEstablished() const { return m_linkEstablished.load(); }
    int unit() const { return m_unit; }
    quint8 pollCode() const { return m_pollCode; }
    quint8 nextCode() const { return m_nextCode; }
    static QString logPath();

    // The probe's line reading, open for tests and fuzzing: one exchange of
    // `request` with `expected` answer bytes on the line, the worker's thread
    // not running. True with the answer.
    bool exchangeOnLine(const QByteArray &request, int expected, QByteArray *answer);
    // Waits for `code` as the thread does; true when it came.
    bool waitForCode(quint8 code);

private:
    struct Request;

    void run() override;
    void setUnitAndTimeout(int unit, int timeoutMs);
    int startStopped();
    bool runLinkSequence();
    bool connectExchange();
    bool process(Request &r);
    void complete(const std::shared_ptr<Request> &r, bool ok);
    void failQueued(qint64 olderThanMs);
    int readData(unsigned char *buffer, int n);
    int readByte(quint8 *byte, int timeoutMs);

    std::atomic<bool> m_runFlag{ false };
    // A standard mutex: the race checker sees its hand-overs.
    std::mutex m_queueLock;
    QList<std::shared_ptr<Request>> m_queue;
    NtlinkLine *m_line;
    quint8 m_unit;
    quint8 m_pollCode;
    quint8 m_nextCode;
    int m_timeoutMs;
    std::atomic<bool> m_linkEstablished{ false };
    bool m_pollAnswered = false;
    std::atomic<int> m_sendDelay{ 1 };
    TLoger m_log;
};

#endif
