#include "PieManager.h"

namespace {

PieManager *g_manager = nullptr;

} // namespace

void PieManager::createInstance(QObject *parent)
{
    if (!g_manager)
        g_manager = new PieManager(parent);
}

PieManager *PieManager::instance()
{
    return g_manager;
}

PieManager::PieManager(QObject *parent)
    : QObject(parent)
{
}

PieManager::~PieManager()
{
    if (g_manager == this)
        g_manager = nullptr;
}

void PieManager::slot_tagValueChanged(int, int)
{
}
