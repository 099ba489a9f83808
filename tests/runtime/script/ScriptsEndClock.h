#ifndef SCRIPTSENDCLOCK_H
#define SCRIPTSENDCLOCK_H

#include "MainWindow.h"
#include "ScriptThread.h"

#include <QElapsedTimer>

#include <atomic>

// Times a window's teardown up to the end of the last of its script threads
// running when the clock starts. The rest of the teardown (the service, the
// logs, the whole-disk flush before the power goes) is not the scripts' to
// answer for, and on a busy disk it alone can take seconds.
class ScriptsEndClock
{
public:
    explicit ScriptsEndClock(MainWindow *window)
    {
        for (int i = 0; i < MainWindow::kScriptEngines; ++i) {
            ScriptThread *thread = window->scriptThread(i);
            if (!thread || !thread->isRunning())
                continue;
            ++m_running;
            QObject::connect(thread, &QThread::finished, thread, [this] {
                if (++m_ended == m_running)
                    m_lastEndMs = m_clock.elapsed();
            },
                             Qt::DirectConnection);
        }
        m_clock.start();
    }

    int running() const { return m_running; }
    // -1 until every thread counted has ended.
    qint64 lastEndMs() const { return m_lastEndMs; }

private:
    QElapsedTimer m_clock;
    int m_running = 0;
    std::atomic<int> m_ended { 0 };
    std::atomic<qint64> m_lastEndMs { -1 };
};

#endif
