#ifndef SCRIPTSERVICEUSE_H
#define SCRIPTSERVICEUSE_H

#include "HMIService.h"
#include "ScriptCallGate.h"
#include "ScriptThread.h"
#include "VelScriptEngine.h"

#include <QThread>

// The tag service for one call of the panel-setting functions. On a script
// thread the call passes its thread's gate and counts there until it ends,
// so the window's teardown never deletes the service under it; at a closed
// gate there is no service and the calling script ends. Other threads (GUI,
// system calls) get the service unchecked.
class ScriptServiceUse
{
public:
    ScriptServiceUse()
    {
        auto *thread = qobject_cast<ScriptThread *>(QThread::currentThread());
        ScriptCallGate *gate = thread ? thread->callGate() : nullptr;
        if (gate && !gate->enter()) {
            if (VelScriptEngine *engine = thread->engine())
                engine->abortEvaluation();
            return;
        }
        m_gate = gate;
        m_service = HMIService::getHMIService();
    }
    ~ScriptServiceUse()
    {
        if (m_gate)
            m_gate->leave();
    }
    ScriptServiceUse(const ScriptServiceUse &) = delete;
    ScriptServiceUse &operator=(const ScriptServiceUse &) = delete;

    HMIService *service() const { return m_service; }
    explicit operator bool() const { return m_service != nullptr; }
    HMIService *operator->() const { return m_service; }

private:
    ScriptCallGate *m_gate = nullptr;
    HMIService *m_service = nullptr;
};

#endif
