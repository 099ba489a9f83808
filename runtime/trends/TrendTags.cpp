/*
 * Forwards the trends' tag access to the HMI service, which is looked up anew on each call, so the
 * adapter holds no state and may exist before the service does. Without a service, reads and
 * writes report failure through their return values and registrations do nothing. Log databases
 * come from the logging thread's class and need no service.
 */
#include "TrendTags.h"

#include "DataLogThread.h"
#include "HMIService.h"

QVariant ServiceTrendTags::value(int tagId)
{
    HMIService *service = HMIService::getHMIService();
    return service ? service->tagValue(tagId) : QVariant();
}

int ServiceTrendTags::dataType(int tagId)
{
    HMIService *service = HMIService::getHMIService();
    // -1 stands for no service, so callers must not take the result for a type unchecked.
    return service ? int(service->tagDataType(tagId)) : -1;
}

bool ServiceTrendTags::arrayDoubles(int tagId, QList<double> *values)
{
    HMIService *service = HMIService::getHMIService();
    if (!service)
        return false;
    // The service empties the list before it knows whether the tag can be
    // read: a scratch list keeps the caller's values on a failure.
    QList<double> scratch;
    if (!service->arrayTagDoubles(tagId, &scratch))
        return false;
    *values = scratch;
    return true;
}

bool ServiceTrendTags::write(int tagId, const QVariant &value)
{
    HMIService *service = HMIService::getHMIService();
    return service && service->setTagValue(tagId, value, 0, 0, true, true, 0, false);
}

void ServiceTrendTags::addTrendManageTag(int tagId)
{
    if (HMIService *service = HMIService::getHMIService())
        service->addTrendManageTag(tagId);
}

QSqlDatabase ServiceTrendTags::logDatabase(int logId)
{
    return DataLogThread::logDatabase(logId);
}

int ServiceTrendTags::arrayCount(int tagId)
{
    HMIService *service = HMIService::getHMIService();
    // Without a service a tag counts as a single value.
    return service ? service->tagArrayNum(tagId) : 1;
}

void ServiceTrendTags::addXyManageTag(int tagId)
{
    if (HMIService *service = HMIService::getHMIService())
        service->addXyManageTag(tagId);
}
