#include "XyManager.h"

namespace {

XyManager *g_manager = nullptr;

} // namespace

void XyManager::initInstance(QObject *parent)
{
    if (!g_manager)
        g_manager = new XyManager(parent);
}

XyManager *XyManager::instance()
{
    return g_manager;
}

XyManager::XyManager(QObject *parent)
    : QObject(parent)
{
}

XyManager::~XyManager()
{
    if (g_manager == this)
        g_manager = nullptr;
}

bool XyManager::containsTag(int) const
{
    return false;
}

void XyManager::slot_tagValueChanged(int, int)
{
}
