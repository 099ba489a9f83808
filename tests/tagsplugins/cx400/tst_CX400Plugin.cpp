// The controller tags plug-in object over a tag-access library that does not start:
// the failure is logged, the plug-in loads all the same, and its devices fail to connect.
#include "CX400TagsAccess.h"
#include "CX400TagsRuntimePlugin.h"
#include "ErrorToString.h"
#include "PhysicalDevice.h"
#include "RecordingRegistry.h"

#include <QtTest>

#include <memory>

// Runs the plug-in from construction to unload, with one recording registry as both log and object
// registry. Constructing the plug-in starts the library and logs the failure; load() then
// registers a device factory, whose device fails to open with the library's error. The registry
// outlives the plug-in, and the device is destroyed before unload() withdraws the factory.
class tst_CX400Plugin : public QObject
{
    Q_OBJECT

private slots:
    void loadsDespiteFailedStart();
};

void tst_CX400Plugin::loadsDespiteFailedStart()
{
    RecordingRegistry registry;
    UD::UnifiedDevices::setUd(&registry);
    {
        CX400TagsRuntimePlugin plugin;
        QCOMPARE(registry.lines, QStringList{QStringLiteral("init CX400TagsAccess failed,error id:268435712")});
        QCOMPARE(registry.types, QList<UD::LogType>{UD::LogError});
        QByteArray record(204, '\0');
        // A buffer of 204 bytes is accepted and its size comes back; one byte less gives -1.
        QCOMPARE(plugin.getInterfaceInfo(record.data(), 204), 204);
        QCOMPARE(record.mid(12, 8), QByteArray("Velantra"));
        QCOMPARE(plugin.getInterfaceInfo(record.data(), 203), -1);
        QCOMPARE(plugin.load(&registry), 1);
        auto *factory = dynamic_cast<UDRuntime::CommunicationDeviceFactory *>(
            registry.findObject("CommunicationDeviceFactory.CX400TagsAccess"));
        QVERIFY(factory);
        // The virtual qt_metacast() answers the class's own name with the object's address.
        QCOMPARE(static_cast<QObject &>(plugin).qt_metacast("CX400TagsRuntimePlugin"), static_cast<void *>(&plugin));

        std::unique_ptr<UDRuntime::CommunicationDevice> device(factory->create(3));
        // No built-in credential: the key is there, its value is not.
        QVERIFY(device->hasProperty("User Password"));
        QCOMPARE(device->propertyValue("User Password").toString(), QString());
        device->setProperty("URLAddress", QStringLiteral("10.1.2.3"));
        QVERIFY(!device->physicalDevice()->open());
        QCOMPARE(device->physicalDevice()->lastError, UDRuntime::Error(1, VelNotInitialized));
        // The id is one above the failed start's 268435712: the start gave VelInitFailed, the
        // connect after it VelNotInitialized.
        QCOMPARE(registry.lines.last(), QStringLiteral("Connect To PLC[10.1.2.3] failed,error id:268435713"));
        device.reset();
        plugin.unload(&registry);
        QCOMPARE(registry.findObject("CommunicationDeviceFactory.CX400TagsAccess"), nullptr);
    }
    UD::UnifiedDevices::setUd(nullptr);
}

QTEST_GUILESS_MAIN(tst_CX400Plugin)
#include "tst_CX400Plugin.moc"
