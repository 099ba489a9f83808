#ifndef PLCTRANSFERWORKER_H
#define PLCTRANSFERWORKER_H

#include <functional>

// Runs one controller exchange on a thread of its own while the caller's
// (GUI) thread waits in a local event loop. The supervisor is the panel's
// display server: a reply time-out, a controller's restart or a serial
// download held on the GUI thread would freeze the runtime's screen with it.
// The exchange asks its questions back through blocking-queued calls and
// moves the bars through queued ones; the loop here serves both.
class PlcTransferWorker
{
public:
    PlcTransferWorker() = delete;

    // Returns when `job` has ended.
    static void run(const std::function<void()> &job);
    // From the job: runs `call` on the GUI thread and waits for it (a
    // question), or queues it there (a bar, a window) without waiting. From
    // the GUI thread itself both run `call` at once.
    static void onGui(const std::function<void()> &call);
    static void postToGui(const std::function<void()> &call);
};

#endif
