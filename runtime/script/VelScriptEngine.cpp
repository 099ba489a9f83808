#include "VelScriptEngine.h"

#include <atomic>

namespace {

std::atomic<VelScriptEngine *> g_mainEngine { nullptr };

} // namespace

VelScriptEngine::VelScriptEngine(QObject *parent)
    : QScriptEngine(parent)
{
}

VelScriptEngine::~VelScriptEngine()
{
    VelScriptEngine *self = this;
    g_mainEngine.compare_exchange_strong(self, nullptr);
}

VelScriptEngine *VelScriptEngine::mainEngine()
{
    return g_mainEngine.load();
}

void VelScriptEngine::setMainEngine(VelScriptEngine *engine)
{
    g_mainEngine.store(engine);
}
