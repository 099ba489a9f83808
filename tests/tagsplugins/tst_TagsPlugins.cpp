// The four tags-access plug-in files through the plug-in loader: their driver keys, the
// two EtherNet/IP files making one device class, and a copy of a loaded file refused.
#include "CommunicationDeviceFactory.h"
#include "EipCommonTagsAccess.h"
#include "RecordingRegistry.h"

#include <QDir>
#include <QFile>
#include <QPluginLoader>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

QString pluginFile(const char *name)
{
    return QDir(QStringLiteral(PANEL_PLUGIN_DIR)).filePath(QString::fromLatin1(name));
}

// The registry key is a fixed prefix plus the driver key, so "EIPTagsAccess" looks up
// "CommunicationDeviceFactory.EIPTagsAccess". The result is null both when nothing is registered
// under the key and when the object is of another class; fourKeys() relies on that null after
// unloading.
UDRuntime::CommunicationDeviceFactory *factoryOf(RecordingRegistry &registry, const QByteArray &driver)
{
    return dynamic_cast<UDRuntime::CommunicationDeviceFactory *>(
        registry.findObject(("CommunicationDeviceFactory." + driver).constData()));
}

} // namespace

class tst_TagsPlugins : public QObject
{
    Q_OBJECT

private slots:
    void fourKeys();
    void copyElsewhereRefused();
};

void tst_TagsPlugins::fourKeys()
{
    RecordingRegistry registry;
    for (const char *file : {"libVelantraEipPlugin.so", "libOmronEipPlugin.so", "libOmronEipIdPlugin.so",
                             "libCX400TagsPlugin.so"})
        QVERIFY2(registry.loadOnePlugin(pluginFile(file)), file);
    QCOMPARE(registry.loadedPluginCount(), 4);
    for (const QByteArray driver : {"EIPTagsAccess", "OmronTagsAccess", "OmronTagsMonitorAccess", "CX400TagsAccess"}) {
        UDRuntime::CommunicationDeviceFactory *factory = factoryOf(registry, driver);
        QVERIFY2(factory, driver.constData());
        QCOMPARE(factory->shortName(), driver);
    }
    // Both EtherNet/IP drivers make the one device class, named the same.
    std::unique_ptr<UDRuntime::CommunicationDevice> a(factoryOf(registry, "EIPTagsAccess")->create(1));
    std::unique_ptr<UDRuntime::CommunicationDevice> b(factoryOf(registry, "OmronTagsAccess")->create(2));
    QVERIFY(dynamic_cast<EipCommonTagsAccess *>(a.get()));
    QVERIFY(dynamic_cast<EipCommonTagsAccess *>(b.get()));
    QCOMPARE(typeid(*a), typeid(*b));
    // This device came from the EIPTagsAccess factory and still carries the other driver's key:
    // the name belongs to the shared device class, not to the factory that made it.
    QCOMPARE(a->fullKey(), QByteArray("CommunicationDevice.Velanta.OmronTagsAccess"));
    QCOMPARE(b->shortName(), QByteArray("OmronTagsAccess"));
    QCOMPARE(b->deviceId(), 2);
    // The devices have to go before the plug-ins: unloading may unmap the library that holds their
    // code, and a destructor run after that would jump into unmapped memory.
    a.reset();
    b.reset();
    registry.unloadPlugins();
    QCOMPARE(factoryOf(registry, "EIPTagsAccess"), nullptr);
    QCOMPARE(factoryOf(registry, "CX400TagsAccess"), nullptr);
}

void tst_TagsPlugins::copyElsewhereRefused()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The copy keeps the file name and differs by folder alone, so a refusal cannot be put down to
    // an unfamiliar name.
    const QString copy = dir.filePath(QStringLiteral("libVelantraEipPlugin.so"));
    QVERIFY(QFile::copy(pluginFile("libVelantraEipPlugin.so"), copy));
    RecordingRegistry registry;
    QVERIFY(registry.loadOnePlugin(pluginFile("libVelantraEipPlugin.so")));
    UD::AbstractObject *first = registry.findObject("CommunicationDeviceFactory.EIPTagsAccess");
    QVERIFY(first);
    QVERIFY(!registry.loadOnePlugin(copy));
    QVERIFY(registry.lines.contains(QStringLiteral("load error")));
    // Comparing addresses shows that the refused copy neither replaced nor removed the factory
    // already registered; a plain non-null check would miss a replacement.
    QCOMPARE(registry.findObject("CommunicationDeviceFactory.EIPTagsAccess"), first);
    QCOMPARE(registry.loadedPluginCount(), 1);
    registry.unloadPlugins();
}

QTEST_GUILESS_MAIN(tst_TagsPlugins)
#include "tst_TagsPlugins.moc"
