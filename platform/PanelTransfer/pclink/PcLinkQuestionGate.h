#ifndef PCLINKQUESTIONGATE_H
#define PCLINKQUESTIONGATE_H

#include "ServerAutoRun.h"

#include <QtCore/QHash>
#include <QtCore/QMutex>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QWaitCondition>

#include <deque>
#include <functional>

// (internal) Who may be asked at the panel, and when: one question at a
// time, the others waiting their turn in the order they came; a peer whose
// question was refused or left unanswered is not asked again for a pause
// that doubles with each such question; a peer with a question open or
// waiting is not asked twice; and no more than `perWindow` questions start
// in any `windowMs`. The clock is monotonic (a test gives its own).
class PcLinkQuestionGate
{
public:
    enum class Turn {
        Ask,          // the caller asks now and calls done() after
        PeerPaused,   // refused or unanswered lately: not asked until the pause ends
        PeerAsking,   // a question about this peer is open or waiting already
        NoTurn,       // the turn did not come within the bound
        Stopped
    };

    explicit PcLinkQuestionGate(std::function<qint64()> clockMs = {});

    void setBounds(const ServerAutoRun::QuestionBounds &bounds);
    ServerAutoRun::QuestionBounds bounds() const;

    // Waits at most the turn bound for `peer`'s turn; `pauseLeftMs` gets
    // what is left of a pause (PeerPaused).
    Turn take(const QString &peer, const std::function<bool()> &stopping, qint64 *pauseLeftMs = nullptr);
    // The question about `peer` that take() granted has ended.
    void done(const QString &peer, bool accepted);

    // A refusal of `peer` without a question is logged at most once per
    // kLogEveryMs: -1 while it is not to be logged, else how many were
    // left out since the last logged one.
    int refusalToLog(const QString &peer);

    // How many peers are remembered at most (their pauses, their logging).
    static constexpr int kMaxPeers = 1024;
    static constexpr qint64 kLogEveryMs = 10000;

private:
    struct Peer {
        int refusals = 0;
        qint64 pausedUntil = 0;
    };

    qint64 now() const;
    bool mayStart(const QString &peer, qint64 now, qint64 *waitMs);
    void forget(qint64 now);

    std::function<qint64()> m_clock;
    mutable QMutex m_lock;
    QWaitCondition m_changed;
    ServerAutoRun::QuestionBounds m_bounds;
    QString m_open;
    bool m_isOpen = false;
    QStringList m_waiting;
    std::deque<qint64> m_starts;
    QHash<QString, Peer> m_peers;
    struct Logged {
        qint64 at = 0;
        int untold = 0;
    };
    QHash<QString, Logged> m_logged;
};

#endif
