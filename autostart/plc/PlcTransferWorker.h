#ifndef PLCTRANSFERWORKER_H
#define PLCTRANSFERWORKER_H

#include <functional>

class QObject;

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
    // question). From the GUI thread itself it runs `call` at once.
    static void onGui(const std::function<void()> &call);
    // From the job: queues `call` to `owner`, a GUI-thread object, without
    // waiting (a bar's move); dropped if `owner` is gone by then. The job
    // passes plain values only: `call` finds the widgets through `owner` on
    // the GUI thread, so no widget pointer is read or copied on the job's.
    static void postToGui(QObject *owner, const std::function<void()> &call);
};

#endif
