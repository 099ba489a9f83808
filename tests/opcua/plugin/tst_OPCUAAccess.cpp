/*
 * Exercises an OPC UA device and its driver with no server present. A fresh manager and device are
 * made for each test, tags are put in through addTag, and then the driver is called directly or
 * handed a made-up change message, after which the tag's bytes are looked at. Node records are
 * made on first use, so a test that delivers a change calls readValue beforehand. The plug-in test
 * works on the built library instead, through the registry and through QPluginLoader. Containers
 * got from makeCmd go back to the manager before the vector is filled again.
 */
#include "CMDContainer.h"
#include "COpcUaClient.h"
#include "CommunicationDeviceFactory.h"
#include "ErrorToString.h"
#include "FreePort.h"
#include "OPCUAAccess.h"
#include "OPCUAClientDriver.h"
#include "PluginInterfaceInfo.h"
#include "PolledTag.h"
#include "RecordingRegistry.h"
#include "TagNode.h"
#include "TestDeviceManager.h"
#include "UnifiedDevicesInterface.h"

#include <QFile>
#include <QPluginLoader>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

#include <cstring>

using UDRuntime::Error;
using UDRuntime::TagNode;

namespace {

const QString kPlugin = QStringLiteral(UA_TAGS_PLUGIN);
const char kKey[] = "CommunicationDeviceFactory.OPC UA Client";

// Builds the message that DataChangeCallBack takes. Node id, value and indexes are copied at their
// full size, so they must fit the arrays inside the message.
_OpcUaDataChangeMsg change(const QByteArray &nodeId, int dataType, const QByteArray &value,
                           const QVector<uint32_t> &indexes = {})
{
    _OpcUaDataChangeMsg m;
    // The zeroes end the node id, whose terminator is not copied below, and leave the index
    // entries beyond indexCount at 0.
    std::memset(&m, 0, sizeof m);
    std::memcpy(m.nodeId, nodeId.constData(), size_t(nodeId.size()));
    m.dataType = dataType;
    std::memcpy(m.value, value.constData(), size_t(value.size()));
    m.length = dataType == 12 ? value.size() - 1 : value.size();
    m.indexCount = indexes.size();
    // Count and flag come from the same vector, so they agree: no indexes means the whole node, {
    // 3 } means the element at index 3.
    m.isArrayElement = indexes.isEmpty() ? 0 : 1;
    for (int i = 0; i < indexes.size(); ++i)
        m.index[i] = indexes[i];
    return m;
}

} // namespace

// The OPC UA device and its transport without a server: the plug-in file,
// endpoint URLs, addresses, data changes into tags, texts between GBK and
// UTF-8, and what a due container gets while the server cannot be reached.
class tst_OPCUAAccess : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void pluginFile();
    void endpointUrl_data();
    void endpointUrl();
    void securityNames_data();
    void securityNames();
    void tagAddresses_data();
    void tagAddresses();
    void tooManyIndexesHaveNoNode();
    void dataChangeReachesEveryTagOfItsAddress();
    void textsToPanel_data();
    void textsToPanel();
    void unreachableServerGivesCommunicationError();
    void plannedContainers();

private:
    TagNode *addTag(int id, const QString &address, TagDataType type, int count, int cycleMs = 100);

    QTemporaryDir m_programFolder;   // the client's certificate store goes here
    std::unique_ptr<TestDeviceManager> m_manager;
    std::unique_ptr<OPCUAAccess> m_device;
    // Owns the tags. Device and manager get plain pointers, which stay good while the vector grows
    // because the tags themselves do not move.
    std::vector<std::unique_ptr<TagNode>> m_tags;
};

// Qt Test calls this before each test function and again before each data row, so every row starts
// without tags and with address numbers from 0.
void tst_OPCUAAccess::init()
{
    // Set before the device is made, so that its client does not start out with another folder.
    COpcUaClient::setAppPathForTesting(m_programFolder.path().toStdString());
    m_manager = std::make_unique<TestDeviceManager>();
    m_device = std::make_unique<OPCUAAccess>(1);
    m_manager->setDeviceRunning(1, true);
}

// The device goes before the tags whose pointers it was given, and the manager, which knows both,
// goes last.
void tst_OPCUAAccess::cleanup()
{
    m_device.reset();
    m_tags.clear();
    m_manager.reset();
}

// Makes a tag of device 1 and registers it as a running project would have it. The address text
// must be set before initTag, which works out area and address number from it. The pointer is good
// until cleanup.
TagNode *tst_OPCUAAccess::addTag(int id, const QString &address, TagDataType type, int count, int cycleMs)
{
    m_tags.push_back(makePolledTag(id, 1, 0, 0, type, count, -1, cycleMs));
    TagNode *tag = m_tags.back().get();
    tag->addressText = address;
    m_manager->addTag(tag);
    m_device->initTag(tag);
    return tag;
}

// Checks the library first as the runtime loads it, through the registry and its factory, then as
// a bare Qt plug-in with its information record.
void tst_OPCUAAccess::pluginFile()
{
    QVERIFY2(QFile::exists(kPlugin), qPrintable(kPlugin));
    RecordingRegistry registry;
    QVERIFY(registry.loadOnePlugin(kPlugin));
    auto *factory = dynamic_cast<UDRuntime::CommunicationDeviceFactory *>(registry.findObject(kKey));
    QVERIFY(factory);
    QCOMPARE(factory->shortName(), QByteArray("OPC UA Client"));
    std::unique_ptr<UDRuntime::CommunicationDevice> device(factory->create(7));
    QVERIFY(dynamic_cast<OPCUAAccess *>(device.get()));
    QCOMPARE(device->deviceType(), 2);
    QCOMPARE(device->propertyValue("Read Mode").toString(), QStringLiteral("initiative"));
    QCOMPARE(device->propertyValue("Trust On First Use").toInt(), 0);
    // No built-in credential: the key is there, its value is not.
    QVERIFY(device->hasProperty("User Password"));
    QCOMPARE(device->propertyValue("User Password").toString(), QString());
    // A link the runtime hands in is refused: the device keeps its own.
    UDRuntime::PhysicalDevice *own = device->physicalDevice();
    QVERIFY(own);
    QVERIFY(!device->setPhysicalDevice(nullptr));
    QCOMPARE(device->physicalDevice(), own);
    // The device's code lies in the library, so it must be gone before unloadPlugins at the end.
    device.reset();

    QPluginLoader loader(kPlugin);
    QObject *object = loader.instance();
    QVERIFY(object);
    QCOMPARE(object->metaObject()->className(), "OPCUARuntimePlugin");
    // qt_metacast looks the name up among the object's base classes, so no header of that class is
    // needed here.
    QVERIFY(object->qt_metacast("TagsRuntimePlugin"));
    auto *plugin = qobject_cast<UnifiedDevicesInterface *>(object);
    QVERIFY(plugin);
    // The filler shows which bytes the call writes. Sizes 100 and 203 are refused with the buffer
    // untouched, 204 is enough, and the remaining 256 - 204 = 52 bytes must still be filler.
    QByteArray record(256, char(0x5A));
    QCOMPARE(plugin->getInterfaceInfo(record.data(), 100), -1);
    QCOMPARE(plugin->getInterfaceInfo(record.data(), 203), -1);
    QCOMPARE(record, QByteArray(256, char(0x5A)));
    QCOMPARE(plugin->getInterfaceInfo(record.data(), 204), 204);
    // Explicit lengths are needed in these comparisons: read as C strings the expected bytes would
    // end at their first zero.
    QCOMPARE(record.mid(8, 4), QByteArray("\x00\x00\x01\x00", 4));
    QCOMPARE(record.mid(12, 9), QByteArray("Velantra\0", 9));
    // Without a length QByteArray reads from offset 76 up to the next zero byte, so the search
    // stays inside that one text.
    QVERIFY(QByteArray(record.constData() + 76).contains("OPC UA"));
    QCOMPARE(record.mid(204), QByteArray(52, char(0x5A)));

    // A second copy of the file is refused and the first factory stays.
    QTemporaryDir folder;
    const QString copy = folder.filePath(QStringLiteral("libUaTagsPluginCopy.so"));
    QVERIFY(QFile::copy(kPlugin, copy));
    QVERIFY(!registry.loadOnePlugin(copy));
    QVERIFY(registry.lines.contains(QStringLiteral("load error")));
    QCOMPARE(registry.findObject(kKey), factory);
    registry.unloadPlugins();
    // Once the registry has unloaded its plug-ins the key finds nothing, and the factory pointer
    // from above must not be used again.
    QCOMPARE(registry.findObject(kKey), nullptr);
}

// An empty url column stands for an input that must be refused.
void tst_OPCUAAccess::endpointUrl_data()
{
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("url");
    QTest::newRow("address") << "127.0.0.1" << "4840" << "opc.tcp://127.0.0.1:4840";
    QTest::newRow("full URL kept") << "opc.tcp://plc.local:4841/UA/Server" << "4840"
                                   << "opc.tcp://plc.local:4841/UA/Server";
    // The default port goes between host and path, not at the end of the text.
    QTest::newRow("path without port") << "opc.tcp://plc.local/UA/Server" << "4840"
                                       << "opc.tcp://plc.local:4840/UA/Server";
    // The part before the filling has 25 characters, so with 103 more the URL is 128 long, and
    // that is already refused.
    QTest::newRow("too long") << "opc.tcp://plc.local:4840/" + QString(103, QLatin1Char('p')) << "4840" << "";
}

// The return value tells whether a URL could be made, so the text is compared just for the rows
// that expect one.
void tst_OPCUAAccess::endpointUrl()
{
    QFETCH(QString, ip);
    QFETCH(QString, port);
    QFETCH(QString, url);
    QByteArray made;
    QCOMPARE(OPCUAClientDriver::endpointUrlFor(ip, port, made), !url.isEmpty());
    if (!url.isEmpty())
        QCOMPARE(QString::fromLatin1(made), url);
}

// Policy and mode may be given by name or as a number in text form. An index of -1 marks a row
// whose settings must be refused.
void tst_OPCUAAccess::securityNames_data()
{
    QTest::addColumn<QString>("policy");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("policyIndex");
    QTest::addColumn<int>("modeIndex");
    QTest::newRow("names") << "Basic256Sha256" << "SignAndEncrypt" << 3 << 2;
    QTest::newRow("numbers") << "5" << "1" << 5 << 1;
    QTest::newRow("None") << "None" << "None" << 0 << 0;
    QTest::newRow("unknown policy") << "Basic999" << "None" << -1 << -1;
    // Both columns are -1 although the policy is known: one unknown name is enough to keep the
    // connection closed.
    QTest::newRow("unknown mode") << "None" << "Encrypt" << -1 << -1;
}

// The names are turned into indexes when the driver opens, so open() is called although nothing is
// expected to listen at the port. It fails in all rows with the same error; the log line and the
// configuration tell a refused setting from an absent server.
void tst_OPCUAAccess::securityNames()
{
    QFETCH(QString, policy);
    QFETCH(QString, mode);
    QFETCH(int, policyIndex);
    QFETCH(int, modeIndex);
    m_device->setProperty("IP_Address", QStringLiteral("127.0.0.1"));
    m_device->setProperty("Port", int(freePort()));
    m_device->setProperty("TimeOut", 300);
    m_device->setProperty("Connection Encryption", policy);
    m_device->setProperty("Data Encryption", mode);
    OPCUAClientDriver *driver = m_device->driver();
    QVERIFY(!driver->open());
    QCOMPARE(driver->lastError, Error(1, Error::OpenFailed));
    if (policyIndex < 0) {
        QVERIFY(m_manager->logLines().filter(QStringLiteral("the connection is not opened")).size() == 1);
        return;
    }
    QCOMPARE(driver->config().securityPolicy, policyIndex);
    QCOMPARE(driver->config().securityMode, modeIndex);
    QCOMPARE(driver->config().timeout, 300);
}

// The area is the number after '#'. It is cut off the node id even when it is no number, as in
// "ns=1;i=1001#x", which gives area 0 and node id "ns=1;i=1001".
void tst_OPCUAAccess::tagAddresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("area");
    QTest::addColumn<QString>("nodeId");
    QTest::addColumn<QList<uint>>("indexes");
    QTest::newRow("node id") << "ns=2;s=Line1.Speed" << 0 << "ns=2;s=Line1.Speed" << QList<uint>{};
    QTest::newRow("one index") << "[3]ns=2;s=Buffer" << 0 << "ns=2;s=Buffer" << QList<uint>{ 3 };
    QTest::newRow("matrix and area") << "[2][5]ns=3;s=Recipe.Values#0" << 0 << "ns=3;s=Recipe.Values"
                                     << QList<uint>{ 2, 5 };
    QTest::newRow("area") << "ns=1;i=1001#7" << 7 << "ns=1;i=1001" << QList<uint>{};
    QTest::newRow("area not a number") << "ns=1;i=1001#x" << 0 << "ns=1;i=1001" << QList<uint>{};
}

// A tag's address is not read from its text but is a running number of the different texts: the
// twin with the same text shares 0, and the next new text gets 1.
void tst_OPCUAAccess::tagAddresses()
{
    QFETCH(QString, address);
    QFETCH(int, area);
    QFETCH(QString, nodeId);
    QFETCH(QList<uint>, indexes);
    TagNode *tag = addTag(1, address, TagType_Int32, 1);
    TagNode *twin = addTag(2, address, TagType_Int32, 1);
    QCOMPARE(tag->area, area);
    QCOMPARE(tag->bitOffset, -1);
    QCOMPARE(tag->address, 0);
    QCOMPARE(twin->address, tag->address);
    QCOMPARE(addTag(3, QStringLiteral("ns=9;s=Other"), TagType_Int32, 1)->address, 1);
    AddrTypeInfo info;
    QVERIFY(m_device->tagPhysicalInfo(tag, CmdOP_Write, info));
    // The area is handed on as the unit size, so "ns=1;i=1001#7" reports 7.
    QCOMPARE(info.unitSize, area);
    QCOMPARE(info.elementCount, 0xFFFF);
    // The node record is made on first use, from the text after the indexes.
    int value = 0;
    // The read itself fails with 3 for want of a connection, yet it leaves the node record that
    // the next line looks up. For "[2][5]ns=3;s=Recipe.Values#0" that record is found under
    // "ns=3;s=Recipe.Values".
    QCOMPARE(m_device->driver()->readValue(tag->address, &value, 4), 3);
    QVERIFY(m_device->driver()->client().OpcUaGetUaNode(nodeId.toUtf8().constData(), OpcUaType_Int32));
}

// Sixteen indexes are the most an address may have. One more, or indexes with no node id behind
// them, leaves the address without a node, and calls on it return 5.
void tst_OPCUAAccess::tooManyIndexesHaveNoNode()
{
    TagNode *sixteen = addTag(1, QStringLiteral("[0]").repeated(16) + QStringLiteral("ns=1;s=A"), TagType_Int16, 1);
    TagNode *seventeen = addTag(2, QStringLiteral("[0]").repeated(17) + QStringLiteral("ns=1;s=A"), TagType_Int16, 1);
    TagNode *none = addTag(3, QStringLiteral("[4]"), TagType_Int16, 1);
    qint16 value = 0;
    QCOMPARE(m_device->driver()->readValue(sixteen->address, &value, 2), 3);   // a node, not connected
    QCOMPARE(m_device->driver()->readValue(seventeen->address, &value, 2), 5);
    QCOMPARE(m_device->driver()->writeValue(seventeen->address, &value, 2), 5);
    QCOMPARE(m_device->driver()->setMonitored(seventeen->address, true), 5);
    QCOMPARE(m_device->driver()->readValue(none->address, &value, 2), 5);
    // Four calls failed on two bad addresses: the log has one line for each address, not one for
    // each call.
    QCOMPARE(m_manager->logLines().filter(QStringLiteral("names no node")).size(), 2);
}

// One change must reach all tags with the same address text, while a tag on the same node without
// the index must not take the element's value.
void tst_OPCUAAccess::dataChangeReachesEveryTagOfItsAddress()
{
    TagNode *first = addTag(1, QStringLiteral("[3]ns=2;s=Buffer"), TagType_Int16, 1);
    TagNode *second = addTag(2, QStringLiteral("[3]ns=2;s=Buffer"), TagType_Int16, 1);
    TagNode *other = addTag(3, QStringLiteral("ns=2;s=Buffer"), TagType_Int16, 1);
    int value = 0;
    m_device->driver()->readValue(first->address, &value, 2);   // makes the node record
    m_device->driver()->readValue(other->address, &value, 2);
    const qint16 delivered = 1234;
    m_device->driver()->DataChangeCallBack(
        change("ns=2;s=Buffer", OpcUaType_Int16, QByteArray(reinterpret_cast<const char *>(&delivered), 2), { 3 }));
    // 1234 is 0x04D2, stored with the low byte first.
    QCOMPARE(first->readDataCopy().left(2), QByteArray::fromHex("d204"));
    QCOMPARE(second->readDataCopy().left(2), QByteArray::fromHex("d204"));
    QCOMPARE(Error(first->readError), Error(0, 0));
    QVERIFY(other->readDataCopy().left(2) != QByteArray::fromHex("d204"));
    // The value arrives in the tag's own type whatever the server's is.
    const double asDouble = -7;
    m_device->driver()->DataChangeCallBack(
        change("ns=2;s=Buffer", OpcUaType_Double, QByteArray(reinterpret_cast<const char *>(&asDouble), 8)));
    // The double -7 is converted to the tag's Int16, which is 0xFFF9 with the low byte first. The
    // message has no index, so it belongs to the tag on the whole node.
    QCOMPARE(other->readDataCopy().left(2), QByteArray::fromHex("f9ff"));
    // An address nobody has is ignored.
    m_device->driver()->DataChangeCallBack(change("ns=2;s=Nobody", OpcUaType_Int16, QByteArray(2, '\1')));
}

// The size of a text tag includes the end byte, so 10 bytes hold 9 letters.
void tst_OPCUAAccess::textsToPanel_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("tagBytes");
    QTest::addColumn<QString>("stored");
    QTest::newRow("20 letters into 10") << QString(20, QLatin1Char('x')) << 10 << QString(9, QLatin1Char('x'));
    // A Chinese character takes two bytes in GBK: four make 8, and a fifth would fill all 10 and
    // leave no room for the end.
    QTest::newRow("Chinese cut at a whole character") << QStringLiteral("中文字符串测试") << 10
                                                      << QStringLiteral("中文字符");
    QTest::newRow("short") << QStringLiteral("Line 1") << 10 << QStringLiteral("Line 1");
}

void tst_OPCUAAccess::textsToPanel()
{
    QFETCH(QString, text);
    QFETCH(int, tagBytes);
    QFETCH(QString, stored);
    TagNode *tag = addTag(1, QStringLiteral("ns=1;s=Demo.Name"), TagType_String, tagBytes);
    // Must hold tagBytes, which is 10 in the rows above.
    char scratch[16];
    m_device->driver()->readValue(tag->address, scratch, tagBytes);   // makes the node record
    m_device->driver()->DataChangeCallBack(change("ns=1;s=Demo.Name", OpcUaType_String, text.toUtf8() + '\0'));
    QTextCodec *gbk = QTextCodec::codecForName("GBK");
    const QByteArray expected = gbk->fromUnicode(stored);
    const QByteArray data = tag->readDataCopy();
    // One byte more than the text is compared, which shows that the end follows it directly.
    QCOMPARE(data.left(expected.size() + 1), expected + '\0');
}

// handleCmd still returns true when the server is away: the container counts as dealt with, and
// the failure is found in the tags as Error(1, 3).
void tst_OPCUAAccess::unreachableServerGivesCommunicationError()
{
    m_device->setProperty("IP_Address", QStringLiteral("127.0.0.1"));
    m_device->setProperty("Port", int(freePort()));
    m_device->setProperty("TimeOut", 300);
    TagNode *a = addTag(1, QStringLiteral("ns=1;s=Demo.Speed"), TagType_Double, 1);
    TagNode *b = addTag(2, QStringLiteral("ns=1;s=Demo.Count"), TagType_UInt32, 1);
    QVERIFY(!m_device->driver()->open());
    QCOMPARE(m_device->driver()->lastError, Error(1, Error::OpenFailed));
    QVERIFY(!m_device->driver()->isOpen());
    UDRuntime::CMDContainer container;
    container.init(m_device.get(), CmdOP_OnceRead);
    container.addTag(a);
    container.addTag(b);
    QVERIFY(m_device->handleCmd(container));
    QCOMPARE(Error(a->readError), Error(1, 3));
    QCOMPARE(Error(b->readError), Error(1, 3));
}

// Cyclic reads are grouped by cycle time: the two tags at 100 share a container and the one at 500
// gets its own.
void tst_OPCUAAccess::plannedContainers()
{
    TagNode *fast1 = addTag(1, QStringLiteral("ns=1;s=A"), TagType_Int16, 1, 100);
    TagNode *fast2 = addTag(2, QStringLiteral("ns=1;s=B"), TagType_Int16, 1, 100);
    TagNode *slow = addTag(3, QStringLiteral("ns=1;s=C"), TagType_Double, 1, 500);
    TagNode *tags[] = { fast1, fast2, slow };
    UDRuntime::CmdMakeInfo info;
    info.device = m_device.get();
    info.operationType = CmdOP_Read;
    info.tags = tags;
    info.tagCount = 3;
    QVector<UDRuntime::CMDContainer *> out;
    QVERIFY(m_device->makeCmd(info, out, false));
    QCOMPARE(out.size(), 2);
    QCOMPARE(out[0]->tagsCount(), 2);
    QCOMPARE(out[0]->cycleTime(), quint64(100));
    QCOMPARE(int(out[0]->priority()), 1);
    QCOMPARE(out[1]->cycleTime(), quint64(500));
    // The slow container holds just the Double, which takes 8 bytes.
    QCOMPARE(int(out[1]->count), 8);
    m_manager->releaseContainers(out);
    // In monitor mode every cyclic read shares one container at the monitor time.
    m_device->setProperty("Read Mode", QStringLiteral("monitor"));
    m_device->setProperty("Monitor Time", 200);
    QVERIFY(m_device->makeCmd(info, out, false));
    QCOMPARE(out.size(), 1);
    QCOMPARE(out[0]->tagsCount(), 3);
    QCOMPARE(out[0]->cycleTime(), quint64(200));
    m_manager->releaseContainers(out);
    // With a count of 1 just the first tag is written. The device is still in monitor mode, and
    // the write gets priority 0 where the cyclic read had 1.
    info.operationType = CmdOP_Write;
    info.tagCount = 1;
    QVERIFY(m_device->makeCmd(info, out, false));
    QCOMPARE(int(out[0]->priority()), 0);
    m_manager->releaseContainers(out);
    QCOMPARE(m_manager->badReleases(), 0);
}

QTEST_GUILESS_MAIN(tst_OPCUAAccess)
#include "tst_OPCUAAccess.moc"
