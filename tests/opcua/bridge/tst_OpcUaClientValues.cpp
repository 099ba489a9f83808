/*
 * Reads and writes node values through one client connected for the whole run, and checks the
 * bytes in the caller's buffer, the length handed back, the result code and what the server itself
 * holds. bytesFor() gives the expected bytes for a type. The server keeps its values between
 * tests, so the order of the slots matters: some tests expect what an earlier one wrote, others
 * need a value before a later one changes it. The last test uses a client of its own because it
 * stops the server.
 */
#include "BridgeBed.h"
#include "OpcUaResult.h"
#include "RequirePeer.h"

#include <QtTest>

namespace {

// A value as the client's buffers hold it.
QByteArray bytesFor(int dataType, const QVariant &value)
{
    QByteArray b;
    // Copies the value in the machine's own byte order, and the casts below fix the size: 513 as
    // qint16 gives the bytes 01 02 on a little-endian machine. A cast of the wrong width would
    // make the comparison fail on length.
    auto put = [&b](const auto &v) { b = QByteArray(reinterpret_cast<const char *>(&v), int(sizeof v)); };
    switch (dataType) {
    case 1: put(quint8(value.toBool() ? 1 : 0)); break;
    case 2: put(qint8(value.toInt())); break;
    case 3: put(quint8(value.toUInt())); break;
    case 4: put(qint16(value.toInt())); break;
    case 5: put(quint16(value.toUInt())); break;
    case 6: put(qint32(value.toInt())); break;
    case 7: put(quint32(value.toUInt())); break;
    case 8: put(qint64(value.toLongLong())); break;
    case 9: put(quint64(value.toULongLong())); break;
    case 10: put(float(value.toDouble())); break;
    case 11: put(double(value.toDouble())); break;
    // Text is UTF-8 without a terminator, so a caller that needs one has to append it.
    default: b = value.toString().toUtf8(); break;
    }
    return b;
}

} // namespace

// Values read and written through the client library on node-opcua: every
// type both ways, sizes and conversions, many nodes at once, array and
// matrix elements, large values and answers too large.
class tst_OpcUaClientValues : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void everyTypeBothWays_data();
    void everyTypeBothWays();
    void textCutToCapacity_data();
    void textCutToCapacity();
    void nodeTypeDecidesSize();
    void writeLengthLoweredOrFilled();
    void readOnlyNodeRefusesWrite();
    void manyNodesInBatchesOfTwenty();
    void arrayElements_data();
    void arrayElements();
    void elementWritePastEndWritesNothing();
    void twoMegabyteArrayBothWays();
    void answerTooLargeThenReadsGoOn();
    void unparsableNodeIdHasNoNode();
    void disconnectedMarksEveryNode();

private:
    BridgeBed m_bed;
    // Declared after m_bed and so destroyed before it: the client goes while its server object
    // still exists.
    COpcUaClientInterface m_client;
};

void tst_OpcUaClientValues::initTestCase()
{
    QString why;
    if (!OpcUaTestServer::available(&why))
        PANEL_MISSING_PEER(why);
    QVERIFY2(m_bed.start(&why), qPrintable(why));
    _OpcUaClientConfig config = m_bed.config();
    // The single connect for the shared client; the tests that follow rely on this session staying
    // up.
    QCOMPARE(m_client.OpcUaConnect(config), 0);
    QCOMPARE(m_client.OpcUaGetConnectStatus(), 1);
}

void tst_OpcUaClientValues::cleanupTestCase()
{
    m_client.OpcUaDisConnect();
}

void tst_OpcUaClientValues::everyTypeBothWays_data()
{
    QTest::addColumn<QString>("nodeId");
    QTest::addColumn<int>("dataType");
    // served is what the server holds at the start, written is what the test sends, and seen is
    // the same value as the server reports it in JSON.
    QTest::addColumn<QVariant>("served");
    QTest::addColumn<QVariant>("written");
    QTest::addColumn<QJsonValue>("seen");
    QTest::newRow("Boolean") << "ns=1;s=Demo.Boolean" << 1 << QVariant(true) << QVariant(false) << QJsonValue(false);
    QTest::newRow("SByte") << "ns=1;s=Demo.SByte" << 2 << QVariant(-5) << QVariant(127) << QJsonValue(127);
    QTest::newRow("Byte") << "ns=1;s=Demo.Byte" << 3 << QVariant(200) << QVariant(5) << QJsonValue(5);
    // 513 is 0x0201, two different bytes, so swapped bytes would show up as 258.
    QTest::newRow("Int16") << "ns=1;s=Demo.Int16" << 4 << QVariant(-1234) << QVariant(513) << QJsonValue(513);
    QTest::newRow("UInt16") << "ns=1;s=Demo.UInt16" << 5 << QVariant(54321) << QVariant(1) << QJsonValue(1);
    QTest::newRow("Int32") << "ns=1;s=Demo.Int32" << 6 << QVariant(-123456) << QVariant(305419896)
                           << QJsonValue(305419896);
    QTest::newRow("UInt32") << "ns=1;s=Demo.UInt32" << 7 << QVariant(3000000000u) << QVariant(4000000000u)
                            << QJsonValue(4000000000.0);
    // The server reports 64-bit integers as text, even one as small as -42. A JSON number read as
    // a double is exact only up to 2^53, far below the UInt64 value in the next row.
    QTest::newRow("Int64") << "ns=1;s=Demo.Int64" << 8 << QVariant(qint64(-1234567890123)) << QVariant(qint64(-42))
                           << QJsonValue("-42");
    QTest::newRow("UInt64") << "ns=1;s=Demo.UInt64" << 9 << QVariant(quint64(12345678901234))
                            << QVariant(quint64(9000000000000000000ull)) << QJsonValue("9000000000000000000");
    QTest::newRow("Float") << "ns=1;s=Demo.Float" << 10 << QVariant(2.5) << QVariant(1.5) << QJsonValue(1.5);
    QTest::newRow("Double") << "ns=1;s=Demo.Double" << 11 << QVariant(1.25) << QVariant(12.5) << QJsonValue(12.5);
    // Five characters but seven bytes in UTF-8, since ü and ß take two each; this shows that
    // lengths count bytes.
    QTest::newRow("String") << "ns=1;s=Demo.String" << 12 << QVariant("abcdefghij") << QVariant("Grüße")
                            << QJsonValue("Grüße");
}

void tst_OpcUaClientValues::everyTypeBothWays()
{
    QFETCH(QString, nodeId);
    QFETCH(int, dataType);
    QFETCH(QVariant, served);
    QFETCH(QVariant, written);
    QFETCH(QJsonValue, seen);
    OpcUaNode *node = m_client.OpcUaGetUaNode(nodeId.toLatin1().constData(), _OpcUaDataType(dataType));
    QVERIFY(node);
    char buffer[64];
    // length goes in as the capacity and comes back as the number of bytes stored.
    int length = sizeof buffer;
    QCOMPARE(m_client.OpcUaGetValue(node, buffer, length), 0);
    const QByteArray expected = bytesFor(dataType, served);
    QCOMPARE(QByteArray(buffer, length).toHex(), expected.toHex());

    QByteArray value = bytesFor(dataType, written);
    // Every value gets one byte extra. For text it is the terminator, which must not reach the
    // server's string; for numbers the length is one too many and the client has to ignore the
    // surplus.
    value.append('\0');
    length = value.size();
    QCOMPARE(m_client.OpcUaSetValue(node, value.constData(), length), 0);
    // Asks the server directly instead of reading back through the client, where a mistake made
    // the same way in both directions would cancel out.
    QCOMPARE(m_bed.server.get(nodeId), seen);
}

void tst_OpcUaClientValues::textCutToCapacity_data()
{
    QTest::addColumn<int>("capacity");
    QTest::addColumn<QByteArray>("stored");
    // The capacity includes the terminator: 8 leaves room for seven characters, 11 holds all ten,
    // and 10 loses the last one.
    QTest::newRow("8") << 8 << QByteArray("abcdefg");
    QTest::newRow("11") << 11 << QByteArray("abcdefghij");
    QTest::newRow("10") << 10 << QByteArray("abcdefghi");
}

void tst_OpcUaClientValues::textCutToCapacity()
{
    QFETCH(int, capacity);
    QFETCH(QByteArray, stored);
    // Put back because everyTypeBothWays() has written another text to this node.
    QVERIFY(m_bed.server.set("ns=1;s=Demo.String", "abcdefghij"));
    OpcUaNode *node = m_client.OpcUaGetUaNode("ns=1;s=Demo.String", OpcUaType_String);
    QByteArray buffer(32, '#');
    int length = capacity;
    QCOMPARE(m_client.OpcUaGetValue(node, buffer.data(), length), 0);
    QCOMPARE(length, stored.size());
    // Looks one byte past the terminator: with capacity 8 the buffer starts "abcdefg", zero, '#',
    // so nothing was written beyond the eight bytes.
    QCOMPARE(buffer.left(length + 2), stored + '\0' + '#');
}

void tst_OpcUaClientValues::nodeTypeDecidesSize()
{
    // An Int16 record on an Int32 node stores two bytes; the first record of a
    // text decides its type, whatever a later call names.
    OpcUaNode *node = m_client.OpcUaGetUaNode("ns=1;s=Demo.Wide", OpcUaType_Int16);
    // The same pointer comes back although Double is asked for, so the record keeps its Int16
    // type.
    QCOMPARE(m_client.OpcUaGetUaNode("ns=1;s=Demo.Wide", OpcUaType_Double), node);
    QByteArray buffer(8, '#');
    int length = 8;
    QCOMPARE(m_client.OpcUaGetValue(node, buffer.data(), length), 0);
    QCOMPARE(length, 2);
    // 1234 is 0x04D2, stored as d2 04; the six bytes of 23 are the untouched '#' filling.
    QCOMPARE(buffer.toHex(), QByteArray("d204232323232323"));
    // Too small a buffer for the type is refused, not overrun.
    length = 1;
    QCOMPARE(m_client.OpcUaGetValue(node, buffer.data(), length), 29);
}

// A write shorter than the type is filled up with zeros, and a longer one is lowered to the type's
// size. length tells the caller how many of its bytes were used.
void tst_OpcUaClientValues::writeLengthLoweredOrFilled()
{
    OpcUaNode *node = m_client.OpcUaGetUaNode("ns=1;s=Demo.Int32", OpcUaType_Int32);
    const char bytes[8] = { '\x34', '\x12', '\x56', '\x78', '\x01', '\x02', '\x03', '\x04' };
    int length = 2;
    QCOMPARE(m_client.OpcUaSetValue(node, bytes, length), 0);
    QCOMPARE(length, 2);
    // The bytes 34 12 with two zero bytes added give 0x00001234.
    QCOMPARE(m_bed.server.get("ns=1;s=Demo.Int32"), QJsonValue(0x1234));
    length = 8;
    QCOMPARE(m_client.OpcUaSetValue(node, bytes, length), 0);
    QCOMPARE(length, 4);
    // Only the first four bytes, 34 12 56 78, are used; the last four are ignored.
    QCOMPARE(m_bed.server.get("ns=1;s=Demo.Int32"), QJsonValue(0x78561234));
}

void tst_OpcUaClientValues::readOnlyNodeRefusesWrite()
{
    OpcUaNode *node = m_client.OpcUaGetUaNode("ns=1;s=Demo.ReadOnly", OpcUaType_Int32);
    const qint32 value = 99;
    int length = 4;
    QCOMPARE(m_client.OpcUaSetValue(node, &value, length), 8);
    QCOMPARE(BridgeBed::errorText(m_client), QString::fromUtf8(OpcUaResult::TextWriteFailed));
    // The value is read from the server to show that the refused write left the 7 in place.
    QCOMPARE(m_bed.server.get("ns=1;s=Demo.ReadOnly"), QJsonValue(7));
}

void tst_OpcUaClientValues::manyNodesInBatchesOfTwenty()
{
    // The counts must start empty, or reads from earlier tests would be in the list compared
    // below.
    QVERIFY(m_bed.server.resetStats());
    OpcUaNode *node = m_client.OpcUaGetUaNode("ns=1;s=Demo.Double", OpcUaType_Double);
    double values[45] = {};
    OpcUa_ReadNode reads[45];
    for (int i = 0; i < 45; ++i)
        reads[i] = { node, &values[i], 8 };
    QCOMPARE(m_client.OpcUaGetMultiValue(reads, 45), 0);
    const QJsonObject stats = m_bed.server.stats();
    // One entry per read request with its number of nodes: 20 + 20 + 5 = 45. The outer parentheses
    // keep the macro from splitting the list at its commas.
    QCOMPARE(stats.value("read").toArray(), (QJsonArray{ 20, 20, 5 }));
    for (int i = 0; i < 45; ++i) {
        QCOMPARE(reads[i].length, 8);
        // 12.5 was written by the Double row of everyTypeBothWays(), which therefore has to run
        // first.
        QCOMPARE(values[i], 12.5);
    }
    QCOMPARE(node->result, 0);
    // A count of zero is refused as a bad argument, not treated as a read with nothing to do.
    QCOMPARE(m_client.OpcUaGetMultiValue(reads, 0), 29);
}

void tst_OpcUaClientValues::arrayElements_data()
{
    QTest::addColumn<QString>("nodeId");
    QTest::addColumn<int>("dataType");
    QTest::addColumn<QList<uint>>("indexes");
    // 7 is expected where the indexes do not fit the value on the server, 29 where the number of
    // indexes is itself unacceptable.
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("value");
    QTest::newRow("array element") << "ns=1;s=Demo.Levels" << 4 << QList<uint>{ 2 } << 0 << 3;
    QTest::newRow("matrix (1,2)") << "ns=1;s=Demo.Matrix" << 6 << QList<uint>{ 1, 2 } << 0 << 5;
    // Column 5 does not exist in row 0. An offset calculated without checking each dimension could
    // run on into the next row and return a wrong element.
    QTest::newRow("matrix (0,5) beyond its row") << "ns=1;s=Demo.Matrix" << 6 << QList<uint>{ 0, 5 } << 7 << 0;
    QTest::newRow("matrix, one index") << "ns=1;s=Demo.Matrix" << 6 << QList<uint>{ 1 } << 7 << 0;
    QTest::newRow("past the end") << "ns=1;s=Demo.Levels" << 4 << QList<uint>{ 5 } << 7 << 0;
    // Index 0 is refused too: a scalar is not treated as an array of one.
    QTest::newRow("scalar") << "ns=1;s=Demo.Wide" << 4 << QList<uint>{ 0 } << 7 << 0;
    QTest::newRow("no index") << "ns=1;s=Demo.Levels" << 4 << QList<uint>{} << 29 << 0;
    QList<uint> seventeen;
    for (int i = 0; i < 17; ++i)
        seventeen << 0;
    QTest::newRow("17 indexes") << "ns=1;s=Demo.Levels" << 4 << seventeen << 29 << 0;
}

void tst_OpcUaClientValues::arrayElements()
{
    QFETCH(QString, nodeId);
    QFETCH(int, dataType);
    QFETCH(QList<uint>, indexes);
    QFETCH(int, result);
    QFETCH(int, value);
    OpcUaNode *node = m_client.OpcUaGetUaNode(nodeId.toLatin1().constData(), _OpcUaDataType(dataType));
    // The call takes a pointer to uint32_t, so the list is copied into contiguous memory; an empty
    // one is passed as null.
    std::vector<uint32_t> index(indexes.begin(), indexes.end());
    QByteArray buffer(8, '#');
    // Four bytes suffice for both types in the rows, Int16 and Int32.
    int length = 4;
    QCOMPARE(m_client.OpcUaGetArrayValue(node, index.empty() ? nullptr : index.data(), int(index.size()),
                                         buffer.data(), length),
             result);
    // After a failure the buffer must still hold its filling, so a caller keeps its previous
    // value.
    if (result == 0)
        QCOMPARE(buffer.left(length).toHex(), bytesFor(dataType, value).toHex());
    else
        QCOMPARE(buffer, QByteArray(8, '#'));
}

void tst_OpcUaClientValues::elementWritePastEndWritesNothing()
{
    OpcUaNode *node = m_client.OpcUaGetUaNode("ns=1;s=Demo.Levels", OpcUaType_Int16);
    const qint16 value = 77;
    // The array has five elements, so 5 is the first index past the end.
    const uint32_t past = 5;
    int length = 2;
    QVERIFY(m_bed.server.resetStats());
    QCOMPARE(m_client.OpcUaSetArrayValue(node, &past, 1, &value, length), 8);
    // No write was counted at all: the index is rejected before anything is sent, so the array is
    // not changed in part or extended.
    QVERIFY(!m_bed.server.stats().contains("write"));
    const uint32_t third = 2;
    QCOMPARE(m_client.OpcUaSetArrayValue(node, &third, 1, &value, length), 0);
    // The valid write changes the third element and leaves its four neighbours as they were.
    // arrayElements() expects the 3 that stood there, so it has to run before this test.
    QCOMPARE(m_bed.server.get("ns=1;s=Demo.Levels"), (QJsonValue(QJsonArray{ 1, 2, 77, 4, 5 })));
}

void tst_OpcUaClientValues::twoMegabyteArrayBothWays()
{
    OpcUaNode *node = m_client.OpcUaGetUaNode("ns=1;s=Demo.Big", OpcUaType_Double);
    // The last of 262,144 doubles; at 8 bytes each they make 2,097,152 bytes, the two megabytes of
    // the test's name.
    const uint32_t last = 262143;
    double value = 0;
    int length = 8;
    QCOMPARE(m_client.OpcUaGetArrayValue(node, &last, 1, &value, length), 0);
    QCOMPARE(value, 262143.0);
    value = -1.5;
    QCOMPARE(m_client.OpcUaSetArrayValue(node, &last, 1, &value, length), 0);
    // Cleared so that the -1.5 compared below must come from the server and not from the variable
    // just sent.
    value = 0;
    QCOMPARE(m_client.OpcUaGetArrayValue(node, &last, 1, &value, length), 0);
    QCOMPARE(value, -1.5);
}

// An answer too large fails only its own read, with 7. The session has to survive it, which the
// second read and the status check show.
void tst_OpcUaClientValues::answerTooLargeThenReadsGoOn()
{
    OpcUaNode *huge = m_client.OpcUaGetUaNode("ns=1;s=Demo.Huge", OpcUaType_String);
    QByteArray buffer(64, '\0');
    int length = buffer.size();
    QCOMPARE(m_client.OpcUaGetValue(huge, buffer.data(), length), 7);
    OpcUaNode *node = m_client.OpcUaGetUaNode("ns=1;s=Demo.Wide", OpcUaType_Int16);
    length = 2;
    QCOMPARE(m_client.OpcUaGetValue(node, buffer.data(), length), 0);
    QCOMPARE(m_client.OpcUaGetConnectStatus(), 1);
}

// The text lacks the type prefix before the identifier, such as "s=". Both reading and writing
// then report 5.
void tst_OpcUaClientValues::unparsableNodeIdHasNoNode()
{
    OpcUaNode *node = m_client.OpcUaGetUaNode("ns=1;Demo.Double", OpcUaType_Double);
    double value = 0;
    int length = 8;
    QCOMPARE(m_client.OpcUaGetValue(node, &value, length), 5);
    QCOMPARE(m_client.OpcUaSetValue(node, &value, length), 5);
}

void tst_OpcUaClientValues::disconnectedMarksEveryNode()
{
    COpcUaClientInterface client;
    OpcUaNode *node = client.OpcUaGetUaNode("ns=1;s=Demo.Double", OpcUaType_Double);
    double values[3] = {};
    OpcUa_ReadNode reads[3] = { { node, &values[0], 8 }, { node, &values[1], 8 }, { node, &values[2], 8 } };
    // Reset before each call so that a 3 found afterwards was set by that call. The three reads
    // share this one record.
    node->result = -1;
    // Returns 0 although nothing was read, so a caller has to look at each node's result as well
    // as at the return value.
    QCOMPARE(client.OpcUaGetMultiValue(reads, 3), 0);   // no session at all
    QCOMPARE(node->result, 3);
    _OpcUaClientConfig config = m_bed.config();
    QCOMPARE(client.OpcUaConnect(config), 0);
    QVERIFY(m_bed.server.stopServing());
    // The client needs time to notice that the server is gone; status 3 is the sign that it has,
    // and the reads below depend on it.
    QTRY_COMPARE_WITH_TIMEOUT(client.OpcUaGetConnectStatus(), 3, 15000);
    node->result = -1;
    QCOMPARE(client.OpcUaGetMultiValue(reads, 3), 3);   // a session that lost its server
    QCOMPARE(node->result, 3);
    int length = 8;
    QCOMPARE(client.OpcUaGetValue(node, &values[0], length), 3);
    QCOMPARE(BridgeBed::errorText(client), QString::fromUtf8(OpcUaResult::TextNotConnected));
    // Starts serving again so that the shared server is left as this test found it.
    QVERIFY(m_bed.server.startServing());
}

QTEST_GUILESS_MAIN(tst_OpcUaClientValues)
#include "tst_OpcUaClientValues.moc"
