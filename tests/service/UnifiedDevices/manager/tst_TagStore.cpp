/*
 * Checks how TagStore turns tag definitions into nodes, finds them by id and by name, and links
 * them into device trees. init() gives each test a new registry and borrows its store, so ids can
 * be reused from one test to the next. Most tests pass a record from definition() to
 * createTagNode() and inspect the node. The last one goes the whole way: it writes connection
 * records with a saved tree, reads them into the registry, creates tags and then builds the trees,
 * and that order matters.
 */
#include "TagStore.h"

#include "CommunicationDeviceFactory.h"
#include "HMIMetaInfo.h"
#include "NetPhysicalFactory.h"
#include "ProtocolModbusTcp.h"
#include "RuntimeUDRegistry.h"
#include "StaticDeviceTree.h"
#include "StreamVersion.h"
#include "TagDefinition.h"

#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Builds a single-value tag with a 500 cycle time. Connection id 0 makes the tag internal; any
// other id ties it to a device connection.
TagDefinition definition(int id, const QString &name, int connectionId, int type, int bytes,
                         const QString &address, const QString &initial = QString())
{
    TagDefinition def;
    def.tagId = id;
    def.name = name;
    def.connectionId = connectionId;
    def.dataType = static_cast<qint8>(type);
    def.byteLength = bytes;
    def.arrayCount = 1;
    def.addressText = address;
    def.initialValue = initial;
    def.cycleTime = 500;
    return def;
}

// Links the driver in directly, so connections can be made here without loading a plug-in.
class TcpFactory : public UDRuntime::CommunicationDeviceFactory
{
public:
    TcpFactory()
    {
        setShortName("MODBUS TCP/IP");
        setFullKey("CommunicationDeviceFactory.MODBUS TCP/IP");
    }
    UDRuntime::CommunicationDevice *create(int id) override { return new ProtocolModbusTcp(id); }
};

// One connection record as ":/connect.dat" carries it, without properties.
QByteArray connectionRecord(int id, const QByteArray &name, const QByteArray &tree)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // Writer and reader have to set the same stream version, or the fields would not decode alike.
    setProjectStreamVersion(out);
    // The stream carries no field names, so the reader depends on this exact order, and the qint32
    // casts fix the width of the numbers.
    out << qint32(id) << true << name << QByteArray("Ethernet") << QByteArray("MODBUS TCP/IP") << tree << qint32(0);
    return bytes;
}

// Device root > group "Motors" > { tag 7, tag 99 (never loaded) }, then tag 8.
QByteArray deviceTree()
{
    UD::StaticDeviceTree tree(UD::StaticDeviceTree::Build);
    UD::StaticDeviceTree::Node *group = tree.createNode(UD::StaticDeviceTree::NodeGroup);
    group->setId(500);
    group->addProperty("name", "Motors");
    UD::StaticDeviceTree::Node *known = tree.createNode(UD::StaticDeviceTree::NodeTag);
    known->setId(7);
    UD::StaticDeviceTree::Node *unknown = tree.createNode(UD::StaticDeviceTree::NodeTag);
    unknown->setId(99);
    // Tag 99 gets a name here because no loaded tag will supply one; nodes 7 and 8 are saved with
    // their ids alone.
    unknown->addProperty("name", "Ghost");
    UD::StaticDeviceTree::Node *last = tree.createNode(UD::StaticDeviceTree::NodeTag);
    last->setId(8);
    // The order of the addChild() calls becomes the sibling order that the tree test follows
    // later.
    tree.root()->addChild(group);
    group->addChild(known);
    group->addChild(unknown);
    tree.root()->addChild(last);
    QByteArray out;
    tree.save(out);
    return out;
}

} // namespace

class tst_TagStore : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void internalTag();
    void deviceTagOfUnknownConnection();
    void arrayValues();
    void textTypeKeepsText();
    void extraProperty();
    void unknownIdGivesDefaultNode();
    void nameLookups();
    void nameAskedBeforeLoadIsFoundAfter();
    void firstOfTwoNamesWins();
    void addressNodesAreNotTags();
    void concurrentLookups();
    void deviceTagsAndTrees();

private:
    std::unique_ptr<RuntimeUDRegistry> m_registry;
    // Borrowed from m_registry and valid only as long as that registry lives.
    TagStore *m_store = nullptr;
};

void tst_TagStore::init()
{
    m_registry.reset(new RuntimeUDRegistry);
    m_store = &m_registry->tagStore();
}

void tst_TagStore::cleanup()
{
    // Cleared first, because the store goes away together with the registry.
    m_store = nullptr;
    m_registry.reset();
}

void tst_TagStore::internalTag()
{
    // The address text reads as area, address and bit, so "2#100#3" gives 2, 100 and 3. An
    // internal tag needs no device, which is why it starts online, connected and free of errors.
    UDRuntime::TagNode *node = m_store->createTagNode(definition(7, "Level", 0, TagType_Int16, 2, "2#100#3"));
    QCOMPARE(node->id, 7);
    QCOMPARE(node->nodeKind, 3);
    QVERIFY(node->internal);
    QCOMPARE(node->area, 2);
    QCOMPARE(node->address, 100);
    QCOMPARE(node->bitOffset, 3);
    QCOMPARE(node->count, 1);
    QVERIFY(node->online);
    QVERIFY(node->connected);
    QCOMPARE(node->readError, UDRuntime::Error());
    QCOMPARE(node->writeError, UDRuntime::Error());
    QCOMPARE(node->cycleTime, qint64(500));
    QVERIFY(!node->indexed);
    QCOMPARE(node->bufferSize(), 2);
    // The look-up has to return the same object, not an equal copy.
    QCOMPARE(m_store->tagNode(7), node);
}

void tst_TagStore::deviceTagOfUnknownConnection()
{
    // Connection 3 was never registered, so there is no driver to interpret "40001" and the area
    // stays -1. The tag is still created, online but not connected, with Error(1, 0) for both
    // reading and writing.
    TagDefinition def = definition(8, "Speed", 3, TagType_Int32, 4, "40001", "12.5");
    // Setting an index tag is what makes the node indexed; internalTag() covers the opposite case.
    def.indexTagId = 9600;
    UDRuntime::TagNode *node = m_store->createTagNode(def);
    QVERIFY(!node->internal);
    QVERIFY(node->online);
    QVERIFY(!node->connected);
    QCOMPARE(node->readError, UDRuntime::Error(1, 0));
    QCOMPARE(node->writeError, UDRuntime::Error(1, 0));
    QCOMPARE(node->area, -1);
    QVERIFY(node->indexed);
    // The initial text becomes a double even though the tag is a 32-bit integer, while startValue
    // keeps the text as it was given.
    QCOMPARE(node->value(), QVariant(12.5));
    QCOMPARE(node->startValue, QVariant(QStringLiteral("12.5")));
}

void tst_TagStore::arrayValues()
{
    // Six bytes hold three 16-bit elements. The single initial "5" is repeated for each of them,
    // as 5.0 in the value list and as text in the start values.
    TagDefinition def = definition(9, "Table", 0, TagType_UInt16, 6, "0#10#0", "5");
    def.arrayCount = 3;
    UDRuntime::TagNode *node = m_store->createTagNode(def);
    QCOMPARE(node->count, 3);
    const QVariantList values = node->value().toList();
    QCOMPARE(values.size(), 3);
    for (const QVariant &v : values)
        QCOMPARE(v, QVariant(5.0));
    const QVariantList starts = node->startValue.toList();
    QCOMPARE(starts.size(), 3);
    for (const QVariant &v : starts)
        QCOMPARE(v, QVariant(QStringLiteral("5")));
}

void tst_TagStore::textTypeKeepsText()
{
    UDRuntime::TagNode *empty = m_store->createTagNode(definition(10, "Number", 0, TagType_Int16, 2, "0#1#0"));
    // Without an initial value the node holds an invalid QVariant, which is different from zero.
    QVERIFY(!empty->value().isValid());
    UDRuntime::TagNode *text = m_store->createTagNode(definition(11, "Text", 0, TagType_String, 8, "0#2#0", "abc"));
    QCOMPARE(text->value(), QVariant(QStringLiteral("abc")));
    QCOMPARE(text->startValue, QVariant(QStringLiteral("abc")));
}

void tst_TagStore::extraProperty()
{
    TagDefinition def = definition(12, "P", 0, TagType_Int16, 2, "0#1#0");
    QVariantHash properties;
    // The property is looked up under the text key "103". An empty hash and a variant that is no
    // hash at all both fall back to -1.
    properties.insert(QStringLiteral("103"), 17);
    def.properties = properties;
    QCOMPARE(m_store->createTagNode(def)->extraProperty, 17);
    def.tagId = 13;
    def.properties = QVariantHash();
    QCOMPARE(m_store->createTagNode(def)->extraProperty, -1);
    def.tagId = 14;
    def.properties = QStringLiteral("not a hash");
    QCOMPARE(m_store->createTagNode(def)->extraProperty, -1);
}

void tst_TagStore::unknownIdGivesDefaultNode()
{
    // An unknown id never gives null but one shared default node with a negative id, so callers
    // have to test the id. Look-ups by name differ and do return null.
    UDRuntime::TagNode *node = m_store->tagNode(12345);
    QVERIFY(node != nullptr);
    QVERIFY(node->id < 0);
    QCOMPARE(m_store->tagNode(999), node);
}

void tst_TagStore::nameLookups()
{
    UDRuntime::TagNode *node = m_store->createTagNode(definition(20, "Motor.Run", 0, TagType_Bit, 1, "0#5#1"));
    QCOMPARE(m_store->tagNodeByName(QStringLiteral("Motor.Run")), node);
    QVERIFY(m_store->tagNodeByName(QStringLiteral("Motor.Rnu")) == nullptr);
    // Asked a second time on purpose: a repeated miss has to stay a miss.
    QVERIFY(m_store->tagNodeByName(QStringLiteral("Motor.Rnu")) == nullptr);
}

void tst_TagStore::nameAskedBeforeLoadIsFoundAfter()
{
    // A look-up during loading must not hide a tag loaded later.
    QVERIFY(m_store->tagNodeByName(QStringLiteral("Late")) == nullptr);
    UDRuntime::TagNode *node = m_store->createTagNode(definition(21, "Late", 0, TagType_Int16, 2, "0#1#0"));
    QCOMPARE(m_store->tagNodeByName(QStringLiteral("Late")), node);
}

void tst_TagStore::firstOfTwoNamesWins()
{
    UDRuntime::TagNode *first = m_store->createTagNode(definition(31, "Twin", 0, TagType_Int16, 2, "0#1#0"));
    // The later tag has the smaller id, so the result shows that creation order decides and not id
    // order. Tag 30 is still created, but its name leads to tag 31.
    m_store->createTagNode(definition(30, "Twin", 0, TagType_Int16, 2, "0#2#0"));
    QCOMPARE(m_store->tagNodeByName(QStringLiteral("Twin")), first);
}

void tst_TagStore::addressNodesAreNotTags()
{
    // Group nodes and tags do not share an id space: node 55 exists, yet tagNode(55) still answers
    // with the default node. Roots are found through treeRoot() instead.
    UD::AddressNode *group = m_store->newNode(TagStore::KindOther, 55);
    QCOMPARE(group->nodeKind, 4);
    QVERIFY(m_store->tagNode(55)->id < 0);
    UD::AddressNode *root = m_store->newNode(TagStore::KindRoot, 3);
    QCOMPARE(root->nodeKind, 2);
    QCOMPARE(m_store->treeRoot(3), root);
}

void tst_TagStore::concurrentLookups()
{
    // All tags exist before the threads start, so only look-ups run in parallel, not creation.
    for (int id = 1; id <= 200; ++id)
        m_store->createTagNode(definition(id, QStringLiteral("T%1").arg(id), 0, TagType_Int16, 2, "0#1#0"));
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([this, &wrong, t] {
            for (int i = 0; i < 2000; ++i) {
                // Ids run from 1 to 250 while only 200 exist, which mixes hits and misses. With i
                // = 30 and t = 0 the id is 1 + 210 = 211, a miss.
                const int id = 1 + (i * 7 + t) % 250;
                UDRuntime::TagNode *byId = m_store->tagNode(id);
                UDRuntime::TagNode *byName = m_store->tagNodeByName(QStringLiteral("T%1").arg(id));
                const bool known = id <= 200;
                // For a known id both look-ups must meet at the same node. For an unknown one the
                // default node's id differs and the name gives null, so both comparisons are
                // false, as known is.
                if (known != (byId->id == id) || known != (byName == byId))
                    ++wrong;
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    QCOMPARE(wrong.load(), 0);
}

void tst_TagStore::deviceTagsAndTrees()
{
    QTemporaryDir project;
    QVERIFY(project.isValid());
    HMIMetaInfo::setProjectPath(project.path());
    NetPhysicalFactory ethernet;
    ethernet.setShortName("Ethernet");
    ethernet.setFullKey("PhysicalDeviceFactory.Velantra.Ethernet");
    TcpFactory factory;
    // Both factories are registered before any record is read, because the records refer to them
    // by the names "Ethernet" and "MODBUS TCP/IP".
    QVERIFY(m_registry->addPhysicalFactory(&ethernet));
    QVERIFY(m_registry->addDeviceFactory(&factory));

    QByteArray broken = deviceTree();
    broken[0] = char(9);   // a version nobody writes
    for (const QByteArray &record : { connectionRecord(1, "PLC", deviceTree()), connectionRecord(2, "Bad", broken) }) {
        QDataStream in(record);
        setProjectStreamVersion(in);
        // The record with the broken tree is accepted here as well; its damage only shows when the
        // trees are built.
        QVERIFY(m_registry->readConnectionEntry(in, nullptr));
    }
    QVERIFY(m_registry->connection(1) != nullptr);

    // A driver of the old numbering takes "area#address#bit" as it stands.
    UDRuntime::TagNode *seven = m_store->createTagNode(definition(7, "Run", 1, TagType_UInt16, 2, "36#100#0"));
    QCOMPARE(seven->area, 36);
    QCOMPARE(seven->address, 100);
    QCOMPARE(seven->bitOffset, 0);
    QCOMPARE(seven->readError, UDRuntime::Error(1, 0));
    // Without the "#" parts the text gives this driver no address, so the area stays -1 although
    // the connection exists.
    UDRuntime::TagNode *eight = m_store->createTagNode(definition(8, "Speed", 1, TagType_UInt16, 2, "40001"));
    QCOMPARE(eight->area, -1);

    // Tags 7 and 8 have to exist by now, since an id without a loaded tag becomes a plain node of
    // kind 4, as 99 does.
    m_store->buildDeviceTrees();
    QVERIFY(m_store->treeRoot(2) == nullptr);   // logged and skipped
    UD::AddressNode *root = m_store->treeRoot(1);
    QVERIFY(root);
    QCOMPARE(root->nodeKind, 2);
    // The tree is walked by first child and next sibling: root to "Motors", from there down to tag
    // 7 and across to 99, and from "Motors" across to tag 8.
    UD::AddressNode *group = root->child;
    QVERIFY(group);
    QCOMPARE(group->nodeKind, 4);
    QCOMPARE(group->name, QStringLiteral("Motors"));
    // The tag node itself is linked into the tree, not a copy. The cast is there because QCOMPARE
    // wants both sides to have the same type.
    QCOMPARE(group->child, static_cast<UD::AddressNode *>(seven));
    UD::AddressNode *ghost = seven->sibling;
    QVERIFY(ghost);
    QCOMPARE(ghost->nodeKind, 4);
    QCOMPARE(ghost->id, 99);
    QCOMPARE(ghost->name, QStringLiteral("Ghost"));
    QCOMPARE(group->sibling, static_cast<UD::AddressNode *>(eight));
    // The registry was given the addresses of the two local factories, so it has to be stopped and
    // destroyed before they go out of scope; cleanup() would run too late.
    m_registry->stopAllConnections();
    m_registry.reset();
}

// This supplies a main() of its own, so the test has to be built as a separate program from the
// manager test.
QTEST_GUILESS_MAIN(tst_TagStore)
#include "tst_TagStore.moc"
