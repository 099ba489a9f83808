#ifndef SCRIPTTHREAD_H
#define SCRIPTTHREAD_H

#include <QThread>

#include <atomic>

class VelScriptEngine;

// The thread of one script engine: an event loop for the engine until
// stop() and quit().
class ScriptThread : public QThread
{
    Q_OBJECT

public:
    ScriptThread(VelScriptEngine *engine, int index, QObject *parent = nullptr);
    ~ScriptThread() override;

    VelScriptEngine *engine() const { return m_engine; }
    int index() const { return m_index; }
    // run() ends after the pass under way.
    void stop() { m_stop = true; }
    bool isStopping() const { return m_stop; }

protected:
    void run() override;

private:
    VelScriptEngine *m_engine;   // not owned
    const int m_index;
    std::atomic<bool> m_stop { false };
};

#endif
