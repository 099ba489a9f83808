/*
 * Collects the "jobs" list into records, in order, and adds them to the bundle as one resource.
 * Without the key nothing is added, while an empty list still gives a resource.
 */
#include "JobFileWriter.h"

#include "JobRecords.h"
#include "ResourceBundle.h"

#include <QJsonArray>
#include <QJsonObject>

bool JobFileWriter::write(const QJsonObject &description, const QString &, ResourceBundle &bundle, QString *error)
{
    const QJsonValue jobs = description.value(QStringLiteral("jobs"));
    if (jobs.isUndefined())
        return true;
    if (!jobs.isArray())
        return failWith(error, QStringLiteral("jobs: a list of records"));
    QList<JobRecord> records;
    for (const QJsonValue &value : jobs.toArray()) {
        const QJsonObject object = value.toObject();
        JobRecord record;
        // A missing type or id becomes -1, which keeps it distinct from a given 0.
        record.type = object.value(QStringLiteral("type")).toInt(-1);
        record.id = object.value(QStringLiteral("id")).toInt(-1);
        record.parameters = object.value(QStringLiteral("parameters")).toString();
        records.append(record);
    }
    bundle.add(QStringLiteral("jobs.dat"), JobRecords::write(records));
    return true;
}
