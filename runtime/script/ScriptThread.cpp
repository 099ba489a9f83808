#include "ScriptThread.h"

ScriptThread::ScriptThread(VelScriptEngine *engine, int index, QObject *parent)
    : QThread(parent)
    , m_engine(engine)
    , m_index(index)
{
}

ScriptThread::~ScriptThread()
{
    m_stop = true;
    quit();
    wait(10000);
}

void ScriptThread::run()
{
    if (!m_stop)
        exec();
}
