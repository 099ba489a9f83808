#include "PieManager.h"

#include "PieChart.h"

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

void PieManager::addChart(PieChart *chart)
{
    m_charts.append(chart);
}

void PieManager::removeChart(PieChart *chart)
{
    m_charts.removeAll(chart);
}

// The value passed is an integer cut of the tag's value: each chart reads
// the tag itself.
void PieManager::slot_tagValueChanged(int tagId, int)
{
    const QList<PieChart *> charts = m_charts;
    for (PieChart *chart : charts)
        if (chart->containsTag(tagId))
            chart->updateTagValue(tagId);
}
