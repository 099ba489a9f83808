/*
 * Drives a SystemRegisterPublisher on its own thread: run() writes the start registers, tries once
 * to attach the shared record, then alternates sleep and pass until the loop condition fails. The
 * stop flag is atomic because stop() sets it from another thread.
 */
#include "StatusThread.h"

#include "PRO_RuntimeServer.h"
#include "RuntimeStatusMemory.h"
#include "SystemRegisterPublisher.h"
#include "ThreadDisposal.h"
#include "UtilsHelper.h"

StatusThread::StatusThread(PRO_RuntimeServer &server, StatusServiceLink &link, const BoardStatusSource *board,
                           QObject *parent)
    : QThread(parent), m_server(server), m_link(link), m_board(board ? *board : m_defaultBoard)
{
    setObjectName(QStringLiteral("StatusThread"));
}

StatusThread::~StatusThread()
{
    // Never free a running thread's state: it would go on using it.
    if (!stop())
        ThreadDisposal::waitForEnd(this, StopTimeoutMs);
}

// The request is never withdrawn, so a thread started again after this leaves its loop at once.
bool StatusThread::stop()
{
    m_stopRequested.store(true);
    if (!isRunning())
        return true;
    return wait(StopTimeoutMs);
}

bool StatusThread::keepRunning() const
{
    return !m_stopRequested.load() && m_server.isRunning();
}

void StatusThread::run()
{
    RuntimeStatusMemory shared;
    SystemRegisterPublisher publisher(m_server, m_link, m_board, &shared);
    publisher.writeStartRegisters();
    // A failed attach is only logged: the passes still serve the registers.
    switch (shared.attach()) {
    case RuntimeStatusMemory::NoSegment:
        qWarning("get sharememory faild!");
        break;
    case RuntimeStatusMemory::AttachFailed:
        qWarning("link share memory error!");
        break;
    case RuntimeStatusMemory::Attached:
        break;
    }
    while (keepRunning()) {
        UtilsHelper::sleep(PassIntervalMs);
        // Checked again because the stop may come during the sleep; otherwise one more pass would
        // follow it.
        if (!keepRunning())
            break;
        publisher.pass();
    }
    // `shared` detaches on destruction; the segment stays the supervisor's.
}
