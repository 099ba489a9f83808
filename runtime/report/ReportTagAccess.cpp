#include "ReportTagAccess.h"

#include "HMIService.h"

QVariant ReportTagAccess::value(int tagId) const
{
    HMIService *tags = HMIService::getHMIService();
    return tagId > 0 && tags ? tags->tagValue(tagId) : QVariant();
}

int ReportTagAccess::dataType(int tagId) const
{
    HMIService *tags = HMIService::getHMIService();
    return tagId > 0 && tags ? int(tags->tagDataType(tagId)) : 0;
}

void ReportTagAccess::write(int tagId, const QVariant &value)
{
    HMIService *tags = HMIService::getHMIService();
    if (tagId > 0 && tags)
        tags->setTagValue(tagId, value, 0, 0, true, true, 0, false);
}

ReportTagAccess *ReportTagAccess::service()
{
    static ReportTagAccess access;
    return &access;
}
