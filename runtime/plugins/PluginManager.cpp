#include "PluginManager.h"

namespace {

PluginManager *g_manager = nullptr;

} // namespace

PluginManager *PluginManager::instance()
{
    if (!g_manager)
        g_manager = new PluginManager;
    return g_manager;
}

void PluginManager::destroy()
{
    delete g_manager;
    g_manager = nullptr;
}

bool PluginManager::isEmbedToScene(int) const
{
    return true;
}

QWidget *PluginManager::createWidget(int, QWidget *, bool)
{
    return nullptr;
}
