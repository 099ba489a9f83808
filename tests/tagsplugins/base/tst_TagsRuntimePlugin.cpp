/*
 * Checks the common base of the tags plug-ins, with objects built in the test and with a real
 * library file loaded through the registry. The first cases compare the 204-byte info record byte
 * by byte; the later ones follow a factory into the registry and out again, and look up the
 * plug-in's interface by its id. The last copies the library and expects the second file to be
 * refused while the first stays in use. The cases share nothing but constants, so they can run in
 * any order.
 */
#include "CommunicationDeviceFactory.h"
#include "PluginInterfaceInfo.h"
#include "RecordingRegistry.h"
#include "TagsRuntimePlugin.h"
#include "TagsRuntimePlugin_p.h"

#include <QFile>
#include <QPluginLoader>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString kTestPlugin = QStringLiteral(TAGS_TEST_PLUGIN);
const char kKey[] = "CommunicationDeviceFactory.TagsTest";

class Factory : public UDRuntime::CommunicationDeviceFactory
{
public:
    explicit Factory(const QByteArray &driver)
    {
        setShortName(driver);
        setFullKey("CommunicationDeviceFactory." + driver);
    }
    UDRuntime::CommunicationDevice *create(int) override { return nullptr; }
};

class Plugin : public TagsRuntimePlugin
{
public:
    // The driver name ends the factory's key, so two plug-ins made with the same name compete for
    // one registry entry.
    explicit Plugin(const QByteArray &driver, const QByteArray &description = "Tags access")
    {
        setPrivate(std::make_unique<TagsRuntimePlugin_p>(std::make_unique<Factory>(driver), description));
    }
};

} // namespace

class tst_TagsRuntimePlugin : public QObject
{
    Q_OBJECT

private slots:
    void infoRecordNeedsRoom_data();
    void infoRecordNeedsRoom();
    void infoRecordLayout();
    void fullLengthDescriptionHasNoTerminator();
    void takenKeyRefusedAndFirstKept();
    void interfaceFoundByItsId();
    void copyOfLoadedFileRefusedByLoader();
};

void tst_TagsRuntimePlugin::infoRecordNeedsRoom_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("result");
    QTest::newRow("exact") << 204 << 204;
    QTest::newRow("loader's buffer") << 2048 << 204;
    QTest::newRow("one short") << 203 << -1;
    QTest::newRow("negative") << -1 << -1;
}

// The buffer is filled with 0x5A, a byte other than the record's zero padding, so that a stray
// write shows. A refusal counts as 0 bytes written, and the whole buffer is then compared.
void tst_TagsRuntimePlugin::infoRecordNeedsRoom()
{
    QFETCH(int, size);
    QFETCH(int, result);
    Plugin plugin("TagsTest");
    QByteArray buffer(2048, char(0x5A));
    QCOMPARE(plugin.getInterfaceInfo(buffer.data(), size), result);
    const int written = result > 0 ? result : 0;
    // Nothing past the record, and nothing at all when refused.
    QCOMPARE(buffer.mid(written), QByteArray(2048 - written, char(0x5A)));
    QCOMPARE(plugin.getInterfaceInfo(nullptr, 2048), -1);
}

// The record is 12 bytes of header, a 64-byte name and a 128-byte description: 12 + 64 + 128 =
// 204. The 23 characters given here end at 76 + 23 = 99, and zeros fill the rest.
void tst_TagsRuntimePlugin::infoRecordLayout()
{
    Plugin plugin("TagsTest", "EtherNet/IP tags access");
    QByteArray record(204, char(0x5A));
    QCOMPARE(plugin.getInterfaceInfo(record.data(), record.size()), 204);
    QCOMPARE(record.left(12), QByteArray::fromHex("010000000100000000000100"));
    QCOMPARE(record.mid(12, 8), QByteArray("Velantra"));
    QCOMPARE(record.mid(20, 56), QByteArray(56, '\0'));
    QCOMPARE(record.mid(76, 23), QByteArray("EtherNet/IP tags access"));
    QCOMPARE(record.mid(99), QByteArray(204 - 99, '\0'));
}

// Of 130 characters 128 fit, up to the last byte of the record. No zero follows them, so a reader
// must stop at the field's length.
void tst_TagsRuntimePlugin::fullLengthDescriptionHasNoTerminator()
{
    const QByteArray text(130, 'd');
    Plugin plugin("TagsTest", text);
    QByteArray record(204, char(0x5A));
    QCOMPARE(plugin.getInterfaceInfo(record.data(), record.size()), 204);
    QCOMPARE(record.mid(76), text.left(128));
}

// load() returns 1 when the key was free and 0 when it was taken, the refusal being logged once as
// a warning.
void tst_TagsRuntimePlugin::takenKeyRefusedAndFirstKept()
{
    RecordingRegistry registry;
    Plugin first("TagsTest");
    Plugin second("TagsTest");
    QCOMPARE(first.load(&registry), 1);
    QCOMPARE(registry.findObject(kKey), first.factory());
    QVERIFY(registry.lines.isEmpty());

    QCOMPARE(second.load(&registry), 0);
    QCOMPARE(registry.lines, QStringList{QStringLiteral("load error")});
    QCOMPARE(registry.types, QList<UD::LogType>{UD::LogWarning});
    QCOMPARE(registry.findObject(kKey), first.factory());

    // Unloading a plug-in whose factory never got in leaves the registered one alone.
    second.unload(&registry);
    QCOMPARE(registry.findObject(kKey), first.factory());
    first.unload(&registry);
    QCOMPARE(registry.findObject(kKey), nullptr);
    first.unload(&registry); // twice: nothing to take out, no harm
    QCOMPARE(first.load(nullptr), 0);
}

void tst_TagsRuntimePlugin::interfaceFoundByItsId()
{
    Plugin plugin("TagsTest");
    QObject *object = &plugin;
    QCOMPARE(qobject_cast<UnifiedDevicesInterface *>(object), static_cast<UnifiedDevicesInterface *>(&plugin));
    QCOMPARE(object->qt_metacast("TagsRuntimePlugin"), static_cast<void *>(&plugin));
    // The interface is a base of its own and may lie at another address than the object. The id
    // has to give the interface's address, since the caller casts the void pointer straight to it.
    QCOMPARE(object->qt_metacast("Velantra.KR5500.UnifiedDevices"),
             static_cast<void *>(static_cast<UnifiedDevicesInterface *>(&plugin)));
    QCOMPARE(object->qt_metacast("SomethingElse"), nullptr);
}

void tst_TagsRuntimePlugin::copyOfLoadedFileRefusedByLoader()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString copy = dir.filePath(QStringLiteral("libTagsTestCopy.so"));
    QVERIFY(QFile::copy(kTestPlugin, copy));

    RecordingRegistry registry;
    QVERIFY(registry.loadOnePlugin(kTestPlugin));
    UD::AbstractObject *const factory = registry.findObject(kKey);
    QVERIFY(factory);

    QVERIFY(!registry.loadOnePlugin(copy));
    QVERIFY(registry.lines.contains(QStringLiteral("load error")));
    QCOMPARE(registry.findObject(kKey), factory);
    QCOMPARE(registry.loadedPluginCount(), 1);
    // QPluginLoader objects for one file share its state, so a fresh one tells whether the
    // registry left the copy loaded.
    QVERIFY(!QPluginLoader(copy).isLoaded());

    registry.unloadPlugins();
    QCOMPARE(registry.findObject(kKey), nullptr);
}

QTEST_GUILESS_MAIN(tst_TagsRuntimePlugin)
#include "tst_TagsRuntimePlugin.moc"
