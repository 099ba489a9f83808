/*
 * Checks building, saving and loading a device tree in its binary form. Trees are assembled in
 * Build mode, saved to a byte array and loaded into a second tree in Read mode; the tests for bad
 * input alter the saved bytes in between. A stream starts with a nine-byte header of version,
 * total length and node count, followed by one record per node that gives its depth, id, type and
 * properties. A bad header leaves a loaded tree as it was, while a bad body ends in an empty tree.
 */
#include "RecordingRegistry.h"
#include "StaticDeviceTree.h"

#include <QtEndian>
#include <QtTest>

using Tree = UD::StaticDeviceTree;

namespace {

// Root (id 7) with two children (ids 10, 11), each carrying one 3-byte property;
// the second child has a grandchild (id 12) with a text property.
QByteArray sampleStream()
{
    // The second argument switches on the trace that debugTraceGoesToLog reads.
    Tree tree(Tree::Build, false);
    tree.root()->setId(7);
    Tree::Node *a = tree.createNode(Tree::NodeGroup);
    a->setId(10);
    // With a length given, exactly three bytes are stored and no terminator. The text form used
    // for "Motor" below stores the terminator too, which makes its length 6.
    a->addProperty("v", "abc", 3);
    Tree::Node *b = tree.createNode(Tree::NodeTag);
    b->setId(11);
    b->addProperty("v", "xyz", 3);
    Tree::Node *c = tree.createNode(Tree::NodeTag);
    c->setId(12);
    c->addProperty("name", "Motor");
    // Children are added at the end, so a stays the first child and b becomes its sibling.
    tree.root()->addChild(a);
    tree.root()->addChild(b);
    b->addChild(c);
    QByteArray out;
    tree.save(out);
    return out;
}

void setLength(QByteArray &stream, quint32 length)
{
    // The total length takes bytes 1 to 4, right behind the version byte.
    qToLittleEndian<quint32>(length, stream.data() + 1);
}

QByteArray value(const Tree::Property &p)
{
    // Goes by the stored length, because a value such as "abc" has no terminator; the bytes are
    // copied into the result.
    return QByteArray(static_cast<const char *>(p.value), p.length);
}

} // namespace

class tst_StaticDeviceTree : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip();
    void headerAndRecordBytes();
    void deepAndWideTrees();
    void lengthFieldWidth_data();
    void lengthFieldWidth();
    void wrongLengthKeepsOldTree();
    void truncatedBodyIsRefused();
    void corruptBodiesNeverCrash();
    void depthJumpIsRefused();
    void nameWithoutTerminatorIsRefused();
    void nodeCountMismatchIsRefused();
    void propertyCountIsOneByte();
    void modesAreEnforced();
    void linksStayInOneTree();
    void removeTakesSubtree();
    void debugTraceGoesToLog();
};

void tst_StaticDeviceTree::roundTrip()
{
    const QByteArray stream = sampleStream();
    Tree tree(Tree::Read, false);
    QVERIFY(tree.load(stream));
    QCOMPARE(tree.root()->id(), 7);
    // nodeCount leaves the root out, whereas the count in the stream header includes it: 3 here, 4
    // in the header.
    QCOMPARE(tree.nodeCount(), 3);
    const Tree::Node *a = tree.root()->firstChild();
    QVERIFY(a);
    const Tree::Node *b = a->nextSibling();
    QVERIFY(b);
    QVERIFY(!b->nextSibling());
    QCOMPARE(a->id(), 10);
    QCOMPARE(a->type(), Tree::NodeGroup);
    QCOMPARE(value(a->property("v")), QByteArray("abc"));
    QCOMPARE(b->id(), 11);
    QCOMPARE(b->type(), Tree::NodeTag);
    QCOMPARE(value(b->property("v")), QByteArray("xyz"));
    const Tree::Node *c = b->firstChild();
    QVERIFY(c);
    QCOMPARE(c->parent(), b);
    QCOMPARE(c->id(), 12);
    QCOMPARE(QByteArray(static_cast<const char *>(c->property("name").value)), QByteArray("Motor"));
    QCOMPARE(c->property("name").length, 6);
    // A missing property yields an entry with a null value, so value must be tested before it is
    // used.
    QCOMPARE(c->property("missing").value, nullptr);
}

void tst_StaticDeviceTree::headerAndRecordBytes()
{
    Tree tree(Tree::Build, false);
    tree.root()->setId(0x01020304);
    tree.root()->addProperty("k", "\x05", 1);
    QByteArray out;
    QVERIFY(tree.save(out));
    // The length covers the whole stream: 9 header bytes, 8 for the fixed part of the root record,
    // 4 for the name and 3 for the value make 24. The size is passed explicitly because the
    // literal contains zero bytes.
    const QByteArray expected("\x01" "\x18\x00\x00\x00" "\x01\x00\x00\x00"     // version, length 24, 1 node
                              "\x00\x00" "\x04\x03\x02\x01" "\x04" "\x01"    // depth, id, type 4, 1 property
                              "\x01\x02" "k\x00" "\x01\x01" "\x05",           // name "k\0", value 0x05
                              24);
    QCOMPARE(out.toHex(' '), expected.toHex(' '));
}

void tst_StaticDeviceTree::deepAndWideTrees()
{
    // The chain reaches depth 3000, which needs both bytes of the depth field.
    constexpr int kCount = 3000;
    Tree built(Tree::Build, false);
    Tree::Node *deepest = built.root();
    for (int i = 0; i < kCount; ++i) {
        Tree::Node *n = built.createNode(Tree::NodeGroup);
        n->setId(i);
        QVERIFY(deepest->addChild(n));
        deepest = n;
        Tree::Node *leaf = built.createNode(Tree::NodeTag);
        leaf->setId(100000 + i);
        // The root's first child is the top of the chain from the first pass on. Each leaf goes in
        // directly behind it, so the leaves end up in reverse order, with id 102999 first.
        QVERIFY(built.root()->firstChild()->addSibling(leaf));
    }
    QByteArray stream;
    QVERIFY(built.save(stream));

    Tree loaded(Tree::Read, false);
    QVERIFY(loaded.load(stream));
    QCOMPARE(loaded.nodeCount(), 2 * kCount);
    const Tree::Node *n = loaded.root()->firstChild();
    for (int i = 0; i < kCount; ++i, n = n->firstChild())
        QCOMPARE(n->id(), i);
    // Siblings come back in their order: addSibling put the last leaf right after the chain.
    QCOMPARE(loaded.root()->firstChild()->nextSibling()->id(), 100000 + kCount - 1);
}

void tst_StaticDeviceTree::lengthFieldWidth_data()
{
    QTest::addColumn<unsigned>("length");
    QTest::addColumn<QByteArray>("prefix");
    // The first byte tells how many length bytes follow, lowest byte first: 300 is 0x012C and
    // becomes 02 2C 01. The highest value of a width already moves to the next one, so 254 takes
    // one byte but 255 takes two, and 65535 takes three.
    QTest::newRow("254") << 254u << QByteArray("\x01\xFE", 2);
    QTest::newRow("255") << 255u << QByteArray("\x02\xFF\x00", 3);
    QTest::newRow("300") << 300u << QByteArray("\x02\x2C\x01", 3);
    QTest::newRow("65534") << 65534u << QByteArray("\x02\xFE\xFF", 3);
    QTest::newRow("65535") << 65535u << QByteArray("\x03\xFF\xFF\x00", 4);
    QTest::newRow("16777215") << 16777215u << QByteArray("\x04\xFF\xFF\xFF\x00", 5);
}

void tst_StaticDeviceTree::lengthFieldWidth()
{
    QFETCH(unsigned, length);
    QFETCH(QByteArray, prefix);
    const QByteArray data(int(length), 'x');
    QByteArray out;
    Tree::saveData(data.constData(), length, out);
    QCOMPARE(out.left(prefix.size()).toHex(), prefix.toHex());
    QCOMPARE(out.size(), prefix.size() + int(length));

    // A large value survives a save and load (it gets a storage block of its own).
    Tree built(Tree::Build, false);
    Tree::Node *n = built.createNode(Tree::NodeTag);
    QVERIFY(n->addProperty("blob", data.constData(), int(length)));
    QVERIFY(built.root()->addChild(n));
    QByteArray stream;
    QVERIFY(built.save(stream));
    Tree loaded(Tree::Read, false);
    QVERIFY(loaded.load(stream));
    QCOMPARE(value(loaded.root()->firstChild()->property("blob")), data);
}

void tst_StaticDeviceTree::wrongLengthKeepsOldTree()
{
    Tree tree(Tree::Read, false);
    QVERIFY(tree.load(sampleStream()));
    // Three header faults are tried in turn: a length one less than the real size, version 2, and
    // a stream of two bytes that cannot hold a header.
    QByteArray shortBy1 = sampleStream();
    setLength(shortBy1, quint32(shortBy1.size() - 1));
    QVERIFY(!tree.load(shortBy1));
    QByteArray wrongVersion = sampleStream();
    wrongVersion[0] = 2;
    QVERIFY(!tree.load(wrongVersion));
    QVERIFY(!tree.load(QByteArray("\x01\x05", 2)));
    // The old tree and its property values are intact.
    QCOMPARE(tree.nodeCount(), 3);
    QCOMPARE(value(tree.root()->firstChild()->property("v")), QByteArray("abc"));
}

void tst_StaticDeviceTree::truncatedBodyIsRefused()
{
    const QByteArray full = sampleStream();
    // Runs from a bare header up to one byte short of the full stream. The length field is
    // adjusted each time, so the refusal has to come from reading the records and not from the
    // length check.
    for (int size = Tree::HeaderSize; size < full.size(); ++size) {
        QByteArray cut = full.left(size);
        setLength(cut, quint32(size)); // a consistent header over a cut body
        Tree tree(Tree::Read, false);
        QVERIFY2(!tree.load(cut), qPrintable(QString::number(size)));
        // Nodes and root properties read before the cut must be gone again, so a failed load
        // leaves no partial tree.
        QCOMPARE(tree.nodeCount(), 0);
        QCOMPARE(tree.root()->propertyCount(), 0);
    }
}

void tst_StaticDeviceTree::corruptBodiesNeverCrash()
{
    // Every byte of the body replaced by a few hostile values: the loader must stay inside
    // the data (the sanitizers watch) and end with either a whole tree or an empty one.
    const QByteArray full = sampleStream();
    const char hostile[] = {'\x00', '\x01', '\x05', '\x7F', '\xFF'};
    for (int pos = Tree::HeaderSize; pos < full.size(); ++pos) {
        for (char byte : hostile) {
            QByteArray bad = full;
            bad[pos] = byte;
            Tree tree(Tree::Read, false);
            // Some replacements still give a valid stream, for example a different id, so a
            // successful load is accepted and only a failed one is checked for leftovers.
            if (!tree.load(bad))
                QCOMPARE(tree.nodeCount(), 0);
        }
    }
}

void tst_StaticDeviceTree::depthJumpIsRefused()
{
    Tree built(Tree::Build, false);
    Tree::Node *child = built.createNode(Tree::NodeGroup);
    built.root()->addChild(child);
    QByteArray stream;
    QVERIFY(built.save(stream));
    // The root has no properties, so its record is 8 bytes: depth 2, id 4, type 1, property count
    // 1. The low byte of the child's depth comes right after it.
    stream[Tree::HeaderSize + 8] = 2; // the child's depth: 2 below a root without children
    Tree tree(Tree::Read, false);
    QVERIFY(!tree.load(stream));
    QCOMPARE(tree.nodeCount(), 0);
}

void tst_StaticDeviceTree::nameWithoutTerminatorIsRefused()
{
    Tree built(Tree::Build, false);
    built.root()->addProperty("ab", "1", 1);
    QByteArray stream;
    QVERIFY(built.save(stream));
    // Name field at 17: n=1, length 3, "ab\0"; replace the terminator.
    QCOMPARE(stream.at(21), '\0');
    stream[21] = 'c';
    Tree tree(Tree::Read, false);
    QVERIFY(!tree.load(stream));
}

void tst_StaticDeviceTree::nodeCountMismatchIsRefused()
{
    QByteArray stream = sampleStream();
    // The node count takes bytes 5 to 8. The sample has four nodes with its root, so 5 promises
    // one more than the body holds.
    qToLittleEndian<quint32>(5, stream.data() + 5);
    Tree tree(Tree::Read, false);
    QVERIFY(!tree.load(stream));
}

void tst_StaticDeviceTree::propertyCountIsOneByte()
{
    Tree tree(Tree::Build, false);
    Tree::Node *n = tree.createNode(Tree::NodeTag);
    QVERIFY(tree.root()->addChild(n));
    for (int i = 0; i < Tree::MaxProperties; ++i)
        QVERIFY(n->addProperty(QByteArray::number(i).constData(), "v"));
    // The record keeps the property count in one byte. A 256th property would not fit, so it is
    // refused when added and not later in save.
    QVERIFY(!n->addProperty("one too many", "v"));
    QCOMPARE(n->propertyCount(), 255);

    QByteArray stream;
    QVERIFY(tree.save(stream));
    Tree loaded(Tree::Read, false);
    QVERIFY(loaded.load(stream));
    const Tree::Node *back = loaded.root()->firstChild();
    QCOMPARE(back->propertyCount(), 255);
    // The last of the names "0" to "254" sits at index 254, which shows that properties keep their
    // order.
    QCOMPARE(QByteArray(back->propertyAt(254).name), QByteArray("254"));
}

void tst_StaticDeviceTree::modesAreEnforced()
{
    Tree reading(Tree::Read, false);
    QByteArray out;
    QVERIFY(!reading.save(out));
    Tree building(Tree::Build, false);
    QVERIFY(!building.load(sampleStream()));

    // In build mode the tree keeps its own copies of names and values.
    QByteArray name("temp");
    QByteArray data("12345");
    QVERIFY(building.root()->addProperty(name.constData(), data.constData(), data.size()));
    // Overwriting both buffers would change the stored property if the tree held pointers to them;
    // the lookup by "temp" tests the name and the comparison tests the value.
    name.fill('#');
    data.fill('#');
    QCOMPARE(value(building.root()->property("temp")), QByteArray("12345"));
}

void tst_StaticDeviceTree::linksStayInOneTree()
{
    Tree one(Tree::Build, false);
    Tree other(Tree::Build, false);
    Tree::Node *foreign = other.createNode(Tree::NodeTag);
    // A node can be linked only in the tree that created it, and the refused call must leave both
    // sides unlinked.
    QVERIFY(!one.root()->addChild(foreign));
    QVERIFY(!one.root()->firstChild());
    QVERIFY(!foreign->parent());

    Tree::Node *a = one.createNode(Tree::NodeGroup);
    // A node made through another node belongs to the same tree but is not linked by that;
    // addChild or addSibling has to follow.
    Tree::Node *b = a->createNode(Tree::NodeGroup);
    QVERIFY(!a->addSibling(b));     // a is not linked yet
    QVERIFY(one.root()->addChild(a));
    QVERIFY(!one.root()->addChild(a)); // already linked
    QVERIFY(a->addChild(b));
    // The root is above b, so linking it below b would close a loop; the next check covers the
    // same for a node and itself.
    QVERIFY(!b->addChild(one.root()));
    QVERIFY(!a->addChild(a));
    Tree::Node *c = one.createNode(Tree::NodeTag);
    QVERIFY(a->addSibling(c));
    QCOMPARE(a->nextSibling(), c);
    QCOMPARE(c->parent(), one.root());
}

void tst_StaticDeviceTree::removeTakesSubtree()
{
    Tree tree(Tree::Build, false);
    Tree::Node *a = tree.createNode(Tree::NodeGroup);
    Tree::Node *b = tree.createNode(Tree::NodeGroup);
    Tree::Node *c = tree.createNode(Tree::NodeGroup);
    Tree::Node *grandchild = tree.createNode(Tree::NodeTag);
    tree.root()->addChild(a);
    tree.root()->addChild(b);
    tree.root()->addChild(c);
    b->addChild(grandchild);
    b->remove();
    // Four nodes were created and b takes its grandchild along, which leaves a and c. The gap is
    // closed, so a is now followed by c.
    QCOMPARE(tree.nodeCount(), 2);
    QCOMPARE(a->nextSibling(), c);
    tree.root()->remove(); // the root stays
    tree.clearAllTree(tree.root());
    QCOMPARE(tree.nodeCount(), 0);
    QVERIFY(!tree.root()->firstChild());
}

void tst_StaticDeviceTree::debugTraceGoesToLog()
{
    RecordingRegistry log;
    // The trees log through this globally set registry, so it has to be in place before save and
    // load run.
    UD::UnifiedDevices::setUd(&log);
    Tree built(Tree::Build, true);
    built.root()->setId(1);
    Tree::Node *n = built.createNode(Tree::NodeTag);
    n->setId(5);
    built.root()->addChild(n);
    QByteArray stream;
    QVERIFY(built.save(stream));
    Tree loaded(Tree::Read, true);
    QVERIFY(loaded.load(stream));
    // The registry is a local object, so the global pointer is cleared before it goes out of
    // scope.
    UD::UnifiedDevices::setUd(nullptr);

    // Each save or load logs one entry for the whole tree, with nodes separated by "\r\n" and
    // indented by one space per depth level.
    QCOMPARE(log.lines, QStringList({QStringLiteral("save tree\r\nid:1 type:4\r\n id:5 type:3"),
                                     QStringLiteral("load tree\r\nid:1 type:4\r\n id:5 type:3")}));
    QCOMPARE(log.types, QList<UD::LogType>({UD::LogDebug, UD::LogDebug}));
}

QTEST_GUILESS_MAIN(tst_StaticDeviceTree)
#include "tst_StaticDeviceTree.moc"
