/*
 * Turns a project description and lists of tags and alarms into a resource file the service can
 * read. write() lets the project builder fill the folder, then gathers the separate tables into
 * one bundle there. registerResources() makes that bundle available under ":/", so it must follow
 * a successful write(), and unregisterResources() or the destructor withdraws it.
 */
#include "ServiceProject.h"

#include "Address.h"
#include "AlarmTableWriter.h"
#include "ConnectFileWriter.h"
#include "ProjectBuilder.h"
#include "ProjectSectionWriter.h"
#include "ResourceBundle.h"
#include "TagTableWriter.h"

#include <QBuffer>
#include <QFile>
#include <QResource>

ServiceProject::~ServiceProject()
{
    unregisterResources();
}

TagDefinition ServiceProject::tag(int id, int dataType, int connectionId, const QString &address, const QString &name)
{
    TagDefinition def;
    def.tagId = id;
    def.dataType = qint8(dataType);
    def.connectionId = connectionId;
    // The length follows from the data type, so the two cannot disagree.
    def.byteLength = UD::Address::dataTypeSize(TagDataType(dataType));
    def.cycleTime = 100;
    // An empty name becomes one made from the id: 7 gives "tag7".
    def.name = name.isEmpty() ? QStringLiteral("tag%1").arg(id) : name;
    def.addressText = address;
    def.dataLogId = 0;
    def.logMode = 4;
    return def;
}

bool ServiceProject::write(const QJsonObject &description, QString *error)
{
    ProjectBuilder builder;
    const QString plain = path() + QStringLiteral("/resources");
    // Set before build(), which then leaves its resources there as plain files; log.dat is picked
    // up from that folder below.
    builder.setPlainResourceFolder(plain);
    if (!builder.build(description, path(), error))
        return false;
    ResourceBundle bundle;
    // The log configuration as the builder wrote it (its groups are in runtime.db).
    if (description.contains(QStringLiteral("logs"))) {
        QFile logs(plain + QStringLiteral("/log.dat"));
        if (!logs.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("no log configuration written");
            return false;
        }
        bundle.add(QStringLiteral("log.dat"), logs.readAll());
    }
    QByteArray connect;
    // Written from the same description the builder got; one without connections gives the writer
    // an empty object.
    if (!ConnectFileWriter::build(description.value(QStringLiteral("connections")).toObject(), connect, error))
        return false;
    bundle.add(QStringLiteral("connect.dat"), connect);
    QBuffer tagTable;
    tagTable.open(QIODevice::WriteOnly);
    if (!TagTableWriter::writeTagTable(tagTable, tags, limits, scalings)) {
        *error = QStringLiteral("tag table not written");
        return false;
    }
    bundle.add(QStringLiteral("Tags.dat"), tagTable.data());
    bundle.add(QStringLiteral("alarm.dat"), AlarmTableWriter::alarmTable(analogAlarms, discreteAlarms));
    // The project settings (":/0.sr") of a description that has a project.
    if (description.contains(QStringLiteral("project"))) {
        QByteArray settings;
        if (!ProjectSectionWriter::buildSettings(description, settings, error))
            return false;
        bundle.add(QStringLiteral("0.sr"), settings);
    }
    // Added after the generated resources, under the names the test chose.
    for (auto it = rawResources.cbegin(); it != rawResources.cend(); ++it)
        bundle.add(it.key(), it.value());
    return bundle.writeBinary(path() + QLatin1Char('/') + QLatin1String(ResourceBundle::FileName), error);
}

bool ServiceProject::registerResources()
{
    // The result is remembered so that only a bundle that was registered is withdrawn.
    m_registered = QResource::registerResource(path() + QLatin1Char('/') + QLatin1String(ResourceBundle::FileName));
    return m_registered;
}

void ServiceProject::unregisterResources()
{
    // Must name the same path as the registration. With the flag cleared afterwards, a second call
    // does nothing, so an explicit call and the destructor can both run.
    if (m_registered)
        QResource::unregisterResource(path() + QLatin1Char('/') + QLatin1String(ResourceBundle::FileName));
    m_registered = false;
}
