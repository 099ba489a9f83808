/*
 * Lets callers ask one question at a time, in the order they came and with a limited number of
 * starts per time window. take() turns away a peer that is paused or already asking; others queue
 * until their turn, a stop or the time limit. A caller that got Turn::Ask must call done(), which
 * frees the place and wakes the line. Refusals pause a peer for longer and longer, and an
 * acceptance clears its record. m_lock guards the shared state.
 */
#include "PcLinkQuestionGate.h"

#include <QtCore/QDeadlineTimer>

#include <algorithm>
#include <chrono>

namespace {

// How often a waiting caller looks at its stop function.
constexpr qint64 kStopPollMs = 200;

qint64 steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

// The clock passed in governs pauses, the window and the log interval; the waits in take() run on
// QDeadlineTimer's own time.
PcLinkQuestionGate::PcLinkQuestionGate(std::function<qint64()> clockMs)
    : m_clock(clockMs ? std::move(clockMs) : std::function<qint64()>(steadyMs))
{
}

// Pauses, counted starts and log records begin afresh, while the open question and the waiting
// line stay; the waiters wake to try the new bounds.
void PcLinkQuestionGate::setBounds(const ServerAutoRun::QuestionBounds &bounds)
{
    QMutexLocker locker(&m_lock);
    m_bounds = bounds;
    // With 0, mayStart() would go on to read the front of an empty m_starts.
    m_bounds.perWindow = qMax(1, bounds.perWindow);
    m_peers.clear();
    m_logged.clear();
    m_starts.clear();
    m_changed.wakeAll();
}

ServerAutoRun::QuestionBounds PcLinkQuestionGate::bounds() const
{
    QMutexLocker locker(&m_lock);
    return m_bounds;
}

qint64 PcLinkQuestionGate::now() const
{
    return m_clock();
}

PcLinkQuestionGate::Turn PcLinkQuestionGate::take(const QString &peer, const std::function<bool()> &stopping,
                                                  qint64 *pauseLeftMs)
{
    QMutexLocker locker(&m_lock);
    const qint64 start = now();
    forget(start);
    const auto known = m_peers.constFind(peer);
    if (known != m_peers.constEnd() && known->pausedUntil > start) {
        if (pauseLeftMs)
            *pauseLeftMs = known->pausedUntil - start;
        return Turn::PeerPaused;
    }
    // One question or place in the line per peer: a peer that keeps trying
    // holds no more than that.
    if ((m_isOpen && m_open == peer) || m_waiting.contains(peer))
        return Turn::PeerAsking;
    m_waiting.append(peer);
    const QDeadlineTimer deadline(m_bounds.turnWaitMs);
    for (;;) {
        qint64 waitMs = kStopPollMs;
        // Tried before the time limit is looked at, so a free turn is taken even with a turnWaitMs
        // of 0.
        if (mayStart(peer, now(), &waitMs)) {
            m_waiting.removeOne(peer);
            m_open = peer;
            m_isOpen = true;
            m_starts.push_back(now());
            return Turn::Ask;
        }
        // Called with m_lock held, so a slow function here holds up the other callers.
        const bool stopped = stopping && stopping();
        if (stopped || deadline.hasExpired()) {
            m_waiting.removeOne(peer);
            // The next in line may be the one to go now.
            m_changed.wakeAll();
            return stopped ? Turn::Stopped : Turn::NoTurn;
        }
        m_changed.wait(&m_lock, QDeadlineTimer(qBound<qint64>(1, qMin(waitMs, kStopPollMs), deadline.remainingTime())));
    }
}

// Only the first in line may start. With 3 starts per 60000 ms, made at 0, 10000 and 20000, a try
// at 30000 fails and sets waitMs to 30000; at 60000 the first start drops out and the try
// succeeds.
bool PcLinkQuestionGate::mayStart(const QString &peer, qint64 now, qint64 *waitMs)
{
    if (m_isOpen || m_waiting.isEmpty() || m_waiting.first() != peer)
        return false;
    while (!m_starts.empty() && now - m_starts.front() >= m_bounds.windowMs)
        m_starts.pop_front();
    if (int(m_starts.size()) < m_bounds.perWindow)
        return true;
    *waitMs = m_starts.front() + m_bounds.windowMs - now;
    return false;
}

void PcLinkQuestionGate::done(const QString &peer, bool accepted)
{
    QMutexLocker locker(&m_lock);
    if (m_isOpen && m_open == peer) {
        m_isOpen = false;
        m_open.clear();
    }
    if (accepted) {
        m_peers.remove(peer);
    } else {
        Peer &record = m_peers[peer];
        // A firstPauseMs of 1000 gives 1000, 2000, 4000 and so on up to maxPauseMs; the limit of
        // 20 keeps the shift within 64 bits.
        const int doublings = qMin(record.refusals, 20);
        ++record.refusals;
        const qint64 pause = qMin<qint64>(qint64(m_bounds.firstPauseMs) << doublings, m_bounds.maxPauseMs);
        record.pausedUntil = now() + pause;
        forget(now());
    }
    m_changed.wakeAll();
}

// Returns -1 when the refusal should not be logged, else how many went unlogged before it. Three
// refusals in quick succession give 0, -1, -1, and the next one after kLogEveryMs gives 2. When
// the table is full, a new peer gets 0 and is not recorded.
int PcLinkQuestionGate::refusalToLog(const QString &peer)
{
    QMutexLocker locker(&m_lock);
    const qint64 at = now();
    for (auto it = m_logged.begin(); it != m_logged.end();) {
        if (at - it->at >= kLogEveryMs && it->untold == 0 && it.key() != peer)
            it = m_logged.erase(it);
        else
            ++it;
    }
    auto it = m_logged.find(peer);
    if (it != m_logged.end() && at - it->at < kLogEveryMs) {
        ++it->untold;
        return -1;
    }
    const int untold = it == m_logged.end() ? 0 : it->untold;
    if (m_logged.size() >= kMaxPeers && it == m_logged.end())
        return 0;
    m_logged[peer] = Logged{ at, 0 };
    return untold;
}

void PcLinkQuestionGate::forget(qint64 now)
{
    // A peer quiet for longer than the longest pause starts afresh.
    for (auto it = m_peers.begin(); it != m_peers.end();) {
        if (now - it->pausedUntil > m_bounds.maxPauseMs)
            it = m_peers.erase(it);
        else
            ++it;
    }
    // Over the limit, the peer whose pause ends first goes, as it loses the least of its pause.
    while (m_peers.size() > kMaxPeers) {
        const auto oldest = std::min_element(m_peers.begin(), m_peers.end(),
                                             [](const Peer &a, const Peer &b) { return a.pausedUntil < b.pausedUntil; });
        m_peers.erase(oldest);
    }
}
