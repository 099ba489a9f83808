#ifndef DISKACTIONWORKER_H
#define DISKACTIONWORKER_H

#include "ProgressStepper.h"

#include <QtCore/QObject>
#include <QtCore/QThread>

#include <functional>

// The thread the import and export page's disk work runs on (exports,
// copies, recipes, the logo): the supervisor is the display server, and a
// GUI thread held for seconds by a disk would freeze the runtime's screen and
// its heartbeat with it. The page hands over one job at a time and waits in
// an event loop, its controls disabled, until finished() comes.
//
// The worker keeps its own SQL connections (opened and closed by the jobs,
// in this thread only) and the progress of the running job: step() moves it
// and reports a new percent through progress(), queued to the page.
class DiskActionWorker : public QObject
{
    Q_OBJECT

public:
    explicit DiskActionWorker(QObject *parent = nullptr);
    ~DiskActionWorker() override;

    // Runs `job` on the worker's thread; finished() follows it.
    void post(std::function<void()> job);
    QThread *thread() const { return m_thread; }

    // From the jobs (worker thread only).
    ProgressStepper &stepper() { return m_stepper; }
    void step()
    {
        const int percent = m_stepper.step();
        if (percent >= 0)
            emit progress(percent);
    }

signals:
    void progress(int percent);
    void finished();

private:
    QThread *m_thread;
    QObject *m_context;
    ProgressStepper m_stepper;
};

#endif
