/*
 * Checks the values a node takes from its constructor and how addChild and addSibling rewire the
 * parent, child and sibling pointers.
 */
#include "AddressNode.h"

#include <QtTest>

class tst_AddressNode : public QObject
{
    Q_OBJECT

private slots:
    void defaults();
    void childrenArePrepended();
    void siblingFollows();
};

void tst_AddressNode::defaults()
{
    const UD::AddressNode n(QStringLiteral("Speed"), QStringLiteral("4x100"), TagType_UInt16, 2);
    QCOMPARE(n.name, QStringLiteral("Speed"));
    QCOMPARE(n.dataType, TagType_UInt16);
    QCOMPARE(n.count, 2);
    QCOMPARE(n.area, -1);
    QCOMPARE(n.address, 0);
    QCOMPARE(n.bitOffset, -1);
    QVERIFY(n.auxText.isEmpty());
    QCOMPARE(n.nodeKind, 4);
    QCOMPARE(n.id, -1);
    QVERIFY(!n.parent && !n.child && !n.sibling);
    QCOMPARE(UD::Address::dataTypeSize(TagType_Double), 8);
    // The casts pass raw numbers: 17 and -1 must both give a size of one byte.
    QCOMPARE(UD::Address::dataTypeSize(TagDataType(17)), 1);
    QCOMPARE(UD::Address::dataTypeSize(TagDataType(-1)), 1);
}

void tst_AddressNode::childrenArePrepended()
{
    UD::AddressNode root, first, second;
    QVERIFY(root.addChild(&first));
    QVERIFY(root.addChild(&second));
    // The newest child becomes the head of the list, so the order is second, then first.
    QCOMPARE(root.child, &second);
    QCOMPARE(second.sibling, &first);
    QCOMPARE(first.parent, &root);
    QCOMPARE(second.parent, &root);
}

void tst_AddressNode::siblingFollows()
{
    UD::AddressNode root, a, b, c;
    root.addChild(&a);
    QVERIFY(a.addSibling(&c));
    // b goes in directly behind a and pushes c back, giving a, b, c; it takes its parent from a.
    QVERIFY(a.addSibling(&b));
    QCOMPARE(a.sibling, &b);
    QCOMPARE(b.sibling, &c);
    QCOMPARE(b.parent, &root);
    QVERIFY(!a.addSibling(&a));
}

QTEST_GUILESS_MAIN(tst_AddressNode)
#include "tst_AddressNode.moc"
