/*
 * Gives a test a complete connection environment in one object. The constructor points the project
 * path at a temporary folder, fills the registry with the factories and installs handlers that
 * store alarms and status changes. A JSON description then goes through project(), which builds
 * the files and returns the connection bytes, and load(), which reads those bytes into the
 * registry. Teardown runs in the opposite order, registry first.
 */
#ifndef CONNECTIONSTAND_H
#define CONNECTIONSTAND_H

#include "ConnectFileReader.h"
#include "ConnectFileWriter.h"
#include "ConnectionFakes.h"
#include "HMIMetaInfo.h"
#include "ProjectBuilder.h"
#include "RuntimeUDRegistry.h"
#include "TestDeviceManager.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QSettings>
#include <QTemporaryDir>
#include <QVector>

#include <memory>

// A registry with stand-in factories for COM1..COM3, Ethernet and four
// drivers, a project folder for runtime.ini, and a record of raised alarms.
struct ConnectionStand
{
    struct Alarm
    {
        int id = 0;
        QString connectName;
        QString content;
    };

    // Deleted with its files when the stand is destroyed.
    QTemporaryDir folder;
    TestDeviceManager manager;
    // The registry is given the addresses of these factories. They are declared before it, so they
    // outlive it on destruction.
    CountedPhysicalFactory com1{ "COM1" };
    CountedPhysicalFactory com2{ "COM2" };
    CountedPhysicalFactory com3{ "COM3" };
    CountedPhysicalFactory ethernet{ "Ethernet" };
    CountedDeviceFactory modbus{ "MODBUS", 1, 1 };
    CountedDeviceFactory modbusTcp{ "MODBUS TCP/IP", 2, 4 };
    CountedDeviceFactory g3m{ "Velantra G3mZlink/Modbus", 1, 9 };
    CountedDeviceFactory g1m{ "Velantra G1m", 1, 2 };
    RecordingSlaveHost slaves;
    std::unique_ptr<RuntimeUDRegistry> registry;
    // Written by the polling threads once connections run (their link
    // watches report), each under recordLock.
    QMutex recordLock;
    QVector<Alarm> alarms;
    QVector<QPair<int, UDRuntime::Error>> statuses;

    ConnectionStand()
        : registry(std::make_unique<RuntimeUDRegistry>())
    {
        // The path is set through a static call and so is shared by the process: a second stand
        // alive at the same time would replace this one's folder.
        HMIMetaInfo::setProjectPath(folder.path());
        for (UDRuntime::PhysicalDeviceFactory *f :
             { static_cast<UDRuntime::PhysicalDeviceFactory *>(&com1), static_cast<UDRuntime::PhysicalDeviceFactory *>(&com2),
               static_cast<UDRuntime::PhysicalDeviceFactory *>(&com3), static_cast<UDRuntime::PhysicalDeviceFactory *>(&ethernet) })
            registry->addPhysicalFactory(f);
        for (UDRuntime::CommunicationDeviceFactory *f :
             { static_cast<UDRuntime::CommunicationDeviceFactory *>(&modbus), static_cast<UDRuntime::CommunicationDeviceFactory *>(&modbusTcp),
               static_cast<UDRuntime::CommunicationDeviceFactory *>(&g3m), static_cast<UDRuntime::CommunicationDeviceFactory *>(&g1m) })
            registry->addDeviceFactory(f);
        // The handlers capture this, so the stand must stay alive and in place for as long as the
        // registry can call them.
        registry->setSystemAlarmHandler([this](int id, const QString &name, const QString &content) {
            const QMutexLocker lock(&recordLock);
            alarms.append({ id, name, content });
        });
        registry->setStatusHandler([this](int id, const UDRuntime::Error &error) {
            const QMutexLocker lock(&recordLock);
            statuses.append({ id, error });
        });
    }

    ~ConnectionStand()
    {
        // The lock and the lists are declared after the registry and would otherwise be destroyed
        // before it. Resetting it here ends the registry while everything its handlers write to
        // still exists.
        registry.reset();
        HMIMetaInfo::setProjectPath(QString());
    }

    // Writes runtime.ini (and runtime.bin) with the builder and returns the connection file's bytes.
    QByteArray project(const QJsonObject &description, QString *error = nullptr) const
    {
        QString message;
        if (!ProjectBuilder().build(description, folder.path(), &message)) {
            if (error)
                *error = message;
            return QByteArray();
        }
        QByteArray bytes;
        // Builds the connection part a second time in memory, which spares the caller from
        // unpacking it out of runtime.bin.
        ConnectFileWriter::build(description.value(QLatin1String("connections")).toObject(), bytes, &message);
        return bytes;
    }

    // Takes the description all the way: files in the folder, bytes from the writer, then
    // connections in the registry, with slave setups going to the recording host.
    bool load(const QJsonObject &description)
    {
        ConnectFileReader reader(project(description));
        return reader.loadInto(*registry, &slaves);
    }

    QVariant iniValue(const QString &key) const
    {
        // Opened for each query and closed again on return. A key that is absent gives an invalid
        // QVariant.
        QSettings settings(folder.filePath(QStringLiteral("runtime.ini")), QSettings::IniFormat);
        return settings.value(key);
    }

    static QJsonObject parse(const char *json)
    {
        // Malformed JSON does not fail here; it gives an empty object.
        return QJsonDocument::fromJson(QByteArray(json)).object();
    }
};

#endif
