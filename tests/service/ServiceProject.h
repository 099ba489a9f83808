#ifndef SERVICEPROJECT_H
#define SERVICEPROJECT_H

#include "AnalogAlarm.h"
#include "DiscreteAlarm.h"
#include "TagDefinition.h"
#include "TagLimit.h"
#include "TagScaling.h"

#include <QHash>
#include <QJsonObject>
#include <QString>
#include <QTemporaryDir>
#include <QVector>

// A project folder for the service: the builder's connections and runtime.ini,
// with the tag table and the alarm table packed into the same runtime.bin.
// While registered, the runtime reads them as ":/connect.dat", ":/Tags.dat"
// and ":/alarm.dat".
class ServiceProject
{
public:
    QVector<TagDefinition> tags;
    QHash<int, TagLimit> limits;
    QHash<int, TagScaling> scalings;
    QVector<AnalogAlarm> analogAlarms;
    QVector<DiscreteAlarm> discreteAlarms;
    // Extra resources by name, e.g. a damaged "Tags.dat" that replaces the written one.
    QHash<QString, QByteArray> rawResources;

    ~ServiceProject();
    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }

    // `description`: the builder's JSON ("connections", "runtimeIni",
    // "project" for the project settings ":/0.sr", "logs" for ":/log.dat"
    // and the groups of runtime.db).
    bool write(const QJsonObject &description, QString *error);
    bool registerResources();
    void unregisterResources();

    static TagDefinition tag(int id, int dataType, int connectionId, const QString &address,
                             const QString &name = QString());

private:
    QTemporaryDir m_dir;
    bool m_registered = false;
};

#endif
