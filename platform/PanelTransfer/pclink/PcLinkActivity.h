#ifndef PCLINKACTIVITY_H
#define PCLINKACTIVITY_H

#include <QtCore/QtGlobal>

#include <atomic>

// (internal) What a network session shows its server: whether it is in the
// middle of a request, whether a user is logged on, and how long it has been
// of no use, so that a full server can close the session that serves no one
// for a client that waits. The session writes, the server reads and may ask
// the session to end; every member is atomic.
class PcLinkActivity
{
public:
    PcLinkActivity();

    // A whole request came: the session works on it.
    void requestCame();
    // The request is answered; `loggedOn` tells whether a user holds a right now.
    void requestDone(bool loggedOn);

    // How long the session has served no one: since its last request while
    // a user is logged on, since it was opened while none is (HELLOs and
    // refused log-ons do not count). Negative while a request runs.
    qint64 idleMs() const;

    // Whether a user held a right when the last request was answered.
    bool loggedOn() const { return m_loggedOn.load(); }

    // The server's word: end at the next wait for a request (never within one).
    void askToEnd() { m_endAsked.store(true); }
    bool endAsked() const { return m_endAsked.load(); }

private:
    static qint64 nowMs();

    const qint64 m_opened;
    std::atomic<qint64> m_lastRequest;
    std::atomic<bool> m_busy{ false };
    std::atomic<bool> m_loggedOn{ false };
    std::atomic<bool> m_endAsked{ false };
};

#endif
