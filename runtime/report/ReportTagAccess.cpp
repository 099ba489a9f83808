/*
 * Passes the reads and writes of report cells on to the HMIService instance. It is fetched anew on
 * each call and checked for null, so without a service reads give an empty result and writes are
 * dropped.
 */
#include "ReportTagAccess.h"

#include "HMIService.h"

#include <QSqlDatabase>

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

// The fifth argument, false here and true in write(), is the only difference between the two
// calls.
void ReportTagAccess::writeStatus(int tagId, const QVariant &value)
{
    HMIService *tags = HMIService::getHMIService();
    if (tagId > 0 && tags)
        tags->setTagValue(tagId, value, 0, 0, false, true, 0, false);
}

QString ReportTagAccess::groupLogFile(int groupId) const
{
    HMIService *tags = HMIService::getHMIService();
    if (!tags)
        return QString();
    const QSqlDatabase db = tags->getGroupLogDatabase(groupId);
    // The project database stands in for an unknown group: no log there.
    if (!db.isValid() || db.connectionName() == QLatin1String(QSqlDatabase::defaultConnection))
        return QString();
    return db.databaseName();
}

ReportTagAccess *ReportTagAccess::service()
{
    // Built on the first call and shared by all callers, who must not delete it.
    static ReportTagAccess access;
    return &access;
}
