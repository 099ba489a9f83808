#ifndef STATUSTHREAD_H
#define STATUSTHREAD_H

#include "BoardStatusSource.h"

#include <QtCore/QThread>

#include <atomic>

class PRO_RuntimeServer;
class StatusServiceLink;

// Publishes the panel's state as system registers of the register server
// (one pass every 50 ms, see SystemRegisterPublisher) and keeps the clock in
// the supervisor's shared-memory record (RuntimeStatusMemory), attached while
// the thread runs and detached (never removed) when it ends.
//
// Runs until stop() or until the register server's running flag is cleared.
// The server, the link and the board source must outlive the thread: stop
// it (or delete it) before deleting the register server.
class StatusThread : public QThread
{
    Q_OBJECT
public:
    static constexpr int PassIntervalMs = 50;
    static constexpr int StopTimeoutMs = 10000;

    // `board` null: the panel's own measures (a BoardStatusSource).
    StatusThread(PRO_RuntimeServer &server, StatusServiceLink &link, const BoardStatusSource *board = nullptr,
                 QObject *parent = nullptr);
    ~StatusThread() override;

    // Ends the thread and waits for it (at most StopTimeoutMs); true when it ended.
    bool stop();

protected:
    void run() override;

private:
    bool keepRunning() const;

    PRO_RuntimeServer &m_server;
    StatusServiceLink &m_link;
    BoardStatusSource m_defaultBoard;
    const BoardStatusSource &m_board;
    std::atomic<bool> m_stopRequested{ false };
};

#endif
