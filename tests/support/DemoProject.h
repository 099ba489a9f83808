#ifndef DEMOPROJECT_H
#define DEMOPROJECT_H

#include "FreePort.h"
#include "ProjectBuilder.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

// The demo's description as a test builds it: without its MQTT link, whose
// broker is the fixed port of scripts/run.sh (a test reaches no fixed port; a
// test of the link starts a broker of its own and sets its port), and without
// its remote database and mail server for the same reason. Empty when the
// file cannot be read.
inline QJsonObject demoDescription(const QString &description, QString *error)
{
    QFile demo(description);
    if (!demo.open(QIODevice::ReadOnly)) {
        if (error)
            *error = demo.errorString();
        return QJsonObject();
    }
    QJsonObject root = QJsonDocument::fromJson(demo.readAll()).object();
    root.remove(QStringLiteral("mqtt"));
    root.remove(QStringLiteral("remoteDB"));
    root.remove(QStringLiteral("mail"));
    return root;
}

// Builds the demo project described by `description` into `folder`, its
// controller on `port` (a simulator of the caller's own) and connection 4 "Tag PLC"
// on `tagPlcPort` (0: a free port nobody listens on, so that it never reaches a tag
// controller of another run). `deviceType` (0: the description's) builds the
// project for another panel model. Only for targets that link ProjectBuilderLib.
inline bool buildDemoProject(const QString &description, const QString &folder, quint16 port, QString *error,
                             quint16 tagPlcPort = 0, int deviceType = 0)
{
    QJsonObject root = demoDescription(description, error);
    if (root.isEmpty())
        return false;
    if (deviceType) {
        QJsonObject project = root.value("project").toObject();
        QJsonArray settings;
        for (const QJsonValue &setting : project.value("settings").toArray()) {
            const QJsonArray pair = setting.toArray();
            settings.append(pair.at(0).toString() == QLatin1String("DeviceType") ? QJsonArray{ "DeviceType", deviceType } : pair);
        }
        project.insert("settings", settings);
        root.insert("project", project);
    }
    QJsonObject connections = root.value("connections").toObject();
    QJsonArray records = connections.value("records").toArray();
    QJsonObject controller = records.at(0).toObject();
    QJsonArray properties;
    for (const QJsonValue &property : controller.value("properties").toArray()) {
        const QJsonArray pair = property.toArray();
        properties.append(pair.at(0).toString() == QLatin1String("Port") ? QJsonArray{ "Port", port } : pair);
    }
    controller.insert("properties", properties);
    records.replace(0, controller);
    for (int i = 1; i < records.size(); ++i) {
        QJsonObject record = records.at(i).toObject();
        if (record.value("id").toInt() != 4)
            continue;
        QJsonArray tagPlc;
        for (const QJsonValue &property : record.value("properties").toArray()) {
            const QJsonArray pair = property.toArray();
            tagPlc.append(pair.at(0).toString() == QLatin1String("Port")
                              ? QJsonArray{ "Port", tagPlcPort ? tagPlcPort : freePort() }
                              : pair);
        }
        record.insert("properties", tagPlc);
        records.replace(i, record);
    }
    connections.insert("records", records);
    root.insert("connections", connections);
    ProjectBuilder builder;
    builder.setDescriptionFolder(QFileInfo(description).absolutePath());
    return builder.build(root, folder, error);
}

#endif
