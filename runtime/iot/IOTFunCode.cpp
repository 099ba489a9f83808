#include "IOTFunCode.h"

#include "IOTPackage.h"

namespace {

IOTFunCode *g_handler = nullptr;

} // namespace

IOTFunCode *IOTFunCode::instance()
{
    if (!g_handler)
        g_handler = new IOTFunCode;
    return g_handler;
}

void IOTFunCode::releaseInstance()
{
    delete g_handler;
    g_handler = nullptr;
}

void IOTFunCode::slot_HandlerCmd(IOTPackage *package)
{
    delete package;
}

QList<QByteArray> IOTFunCode::sentAlarmReports() const
{
    QMutexLocker locker(&m_reportLock);
    return m_reports;
}

void IOTFunCode::slot_SendUpPLCErr(QByteArray *record)
{
    if (!record)
        return;
    QMutexLocker locker(&m_reportLock);
    m_reports.append(*record);
}

void IOTFunCode::RebootIot()
{
    QMutexLocker locker(&m_reportLock);
    ++m_rebootRequests;
}

int IOTFunCode::rebootRequests() const
{
    QMutexLocker locker(&m_reportLock);
    return m_rebootRequests;
}
