#include "TrendManager.h"

#include <QFile>

namespace {

TrendManager *g_manager = nullptr;

} // namespace

void TrendManager::initInstance(QObject *parent, const QMap<int, int> &)
{
    if (!g_manager && QFile::exists(QStringLiteral(":/trends.dat")))
        g_manager = new TrendManager(parent);
}

TrendManager *TrendManager::instance()
{
    return g_manager;
}

TrendManager::TrendManager(QObject *parent)
    : QObject(parent)
{
}

TrendManager::~TrendManager()
{
    if (g_manager == this)
        g_manager = nullptr;
}

void TrendManager::slot_update()
{
}

void TrendManager::slot_tagValueChanged(int, int)
{
}
