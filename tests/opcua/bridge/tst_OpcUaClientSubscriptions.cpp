/*
 * Checks how the client library creates and replaces subscriptions, adds and removes monitored
 * items, and delivers data changes. Each test gets a fresh client connected to the one server in
 * m_bed; values arrive on the library's receive thread in m_changes, where the test thread polls
 * for them. m_changes is not cleared between tests, so a test that counts changes needs a node no
 * earlier test has watched with the callback installed. The last two tests use a second client
 * against a scripted server built by itemServer(), which makes item numbers and publish timing
 * predictable.
 */
#include "BridgeBed.h"
#include "OpcUaResult.h"
#include "RequirePeer.h"
#include "TestTimeScale.h"
#include "UaScriptedServer.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QtTest>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

namespace {

// Keeps every data change the library delivers (on its receive thread).
class Changes : public COpcUaClientInterface::OpcUaCallBack
{
public:
    int DataChangeCallBack(_OpcUaDataChangeMsg message) override
    {
        // The test thread reads the same vector while the receive thread appends to it.
        QMutexLocker lock(&m_lock);
        m_messages.push_back(message);
        return 0;
    }
    int ServerCertCallBack(_OpcUaCertificateMsg) override { return 2; }

    // Returns copies in order of arrival, so the caller can go on using them after the lock is
    // released, whatever is appended meanwhile.
    std::vector<_OpcUaDataChangeMsg> of(const QByteArray &nodeId)
    {
        QMutexLocker lock(&m_lock);
        std::vector<_OpcUaDataChangeMsg> found;
        for (const _OpcUaDataChangeMsg &m : m_messages) {
            if (nodeId == m.nodeId)
                found.push_back(m);
        }
        return found;
    }
    // Takes no lock itself: of() does, and a plain QMutex locked twice by one thread would
    // deadlock. The same holds for lastInt().
    int count(const QByteArray &nodeId) { return int(of(nodeId).size()); }
    qint32 lastInt(const QByteArray &nodeId)
    {
        const auto all = of(nodeId);
        // Zero stands for "nothing arrived yet", so a test should wait for a value other than 0.
        // Four bytes are copied whatever the item's type, which suits 32-bit integers only.
        qint32 v = 0;
        if (!all.empty())
            std::memcpy(&v, all.back().value, 4);
        return v;
    }

private:
    QMutex m_lock;
    std::vector<_OpcUaDataChangeMsg> m_messages;
};

// Takes the client's own list of monitored items. An empty map means that the client keeps none,
// whatever the server still holds.
std::map<uint32_t, _monitItemMsg> itemsOf(COpcUaClientInterface &client)
{
    std::map<uint32_t, _monitItemMsg> items;
    client.client()->ReturnMonitorItemMsg(items);
    return items;
}

// A server that takes every item at once and answers the subscription
// calls; publish requests stay unanswered. nextId gives the items' ids.
UaScriptedServer::Handler itemServer(uint32_t *nextId, double interval)
{
    // The counter is captured by pointer, so item ids run on from one request to the next and the
    // caller's variable has to live as long as requests come in.
    return [nextId, interval](uint32_t type, uint32_t handle, UaBinaryDecoder &request, UaBinaryEncoder &e) {
        // Session calls are answered first; the switch sees only what answerSession() did not
        // take.
        if (UaScriptedServer::answerSession(type, handle, e))
            return true;
        switch (type) {
        case UaEncodingId::CreateSubscriptionRequest:
            UaScriptedServer::writeAnswerHeader(e, UaEncodingId::CreateSubscriptionResponse, handle);
            // The fields follow the order of the standard's response: subscription id, revised
            // publishing interval, lifetime count, keep-alive count. The interval is the server's
            // choice and may differ from the one the client asked for.
            e.writeUInt32(7);
            e.writeDouble(interval);
            e.writeUInt32(100000);
            e.writeUInt32(5);
            return true;
        case UaEncodingId::CreateMonitoredItemsRequest: {
            // The subscription id and the timestamps setting come before the item array; both are
            // read only to reach its length. The items themselves are not decoded, so any node is
            // accepted.
            request.readUInt32();
            request.readInt32();
            const int32_t count = request.readArrayLength(1);
            UaScriptedServer::writeAnswerHeader(e, UaEncodingId::CreateMonitoredItemsResponse, handle);
            e.writeInt32(count);
            for (int32_t i = 0; i < count; ++i) {
                // One result per requested item: status, item id, revised sampling interval, queue
                // size and an empty filter result. Leaving one out would shift everything the
                // client decodes after it.
                e.writeStatusCode(0);
                e.writeUInt32((*nextId)++);
                e.writeDouble(100);
                e.writeUInt32(1);
                e.writeNullExtensionObject();
            }
            // An empty array of diagnostics closes the response; the delete answers below end the
            // same way.
            e.writeInt32(0);
            return true;
        }
        case UaEncodingId::DeleteMonitoredItemsRequest:
        case UaEncodingId::DeleteSubscriptionsRequest: {
            // Only the request for items has a subscription id before its array of ids. Without
            // this read, that id would be taken for the array length.
            if (type == UaEncodingId::DeleteMonitoredItemsRequest)
                request.readUInt32();
            const int32_t count = request.readArrayLength(4);
            // In the binary encoding the response's type id is three above the request's for both
            // of these calls, so one expression serves both.
            UaScriptedServer::writeAnswerHeader(e, type + 3, handle);
            e.writeInt32(count);
            for (int32_t i = 0; i < count; ++i)
                e.writeStatusCode(0);
            e.writeInt32(0);
            return true;
        }
        case UaEncodingId::CloseSessionRequest:
            UaScriptedServer::writeAnswerHeader(e, UaEncodingId::CloseSessionResponse, handle);
            return true;
        default:
            // Publish requests end here and get no answer, yet they still show up in the server's
            // list of requests.
            return false;
        }
    };
}

} // namespace

// Subscriptions and monitored items of the client library on node-opcua.
class tst_OpcUaClientSubscriptions : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the slots in the order of declaration: initTestCase() once, then init() and
    // cleanup() around each test function, and around each data row where there are rows.
    void initTestCase();
    void init();
    void cleanup();
    void itemsNeedASubscription();
    void secondSubscriptionReplacesFirst();
    void longTextCutTo255();
    void arrayAndMatrixElements();
    void uncertainAndBadNotDelivered();
    void removalTakesTheWholeNodeId();
    void noCallbackConsumesChanges();
    void twentyThousandItemsAndFreedHandles();
    void publishRequestsWaitForTheFirstItems_data();
    void publishRequestsWaitForTheFirstItems();

private:
    BridgeBed m_bed;
    // Reset in cleanup() while m_changes still exists. As m_changes is declared later it would be
    // destroyed first, and a client still alive could then call into a dead object.
    std::unique_ptr<COpcUaClientInterface> m_client;
    Changes m_changes;
};

void tst_OpcUaClientSubscriptions::initTestCase()
{
    QString why;
    if (!OpcUaTestServer::available(&why))
        PANEL_MISSING_PEER(why);
    // A failure here makes Qt Test skip the test functions, so none of them has to check for the
    // server again.
    QVERIFY2(m_bed.start(&why), qPrintable(why));
}

void tst_OpcUaClientSubscriptions::init()
{
    // A new client for each test starts without subscription, items or callback, so nothing of
    // that kind carries over. Values set on the server do.
    m_client.reset(new COpcUaClientInterface);
    _OpcUaClientConfig config = m_bed.config();
    QCOMPARE(m_client->OpcUaConnect(config), 0);
}

void tst_OpcUaClientSubscriptions::cleanup()
{
    m_client.reset();
}

// Before a subscription exists, adding, removing, clearing and deleting all answer 11. Once there
// is one, the same removal answers 15, because then only the item is missing.
void tst_OpcUaClientSubscriptions::itemsNeedASubscription()
{
    OpcUaNode *node = m_client->OpcUaGetUaNode("ns=1;s=Demo.Double", OpcUaType_Double);
    QCOMPARE(m_client->OpcUaAddMonitNode(node, nullptr, 0), 11);
    QCOMPARE(BridgeBed::errorText(*m_client), QString::fromUtf8(OpcUaResult::TextNoSubscription));
    QCOMPARE(m_client->OpcUaRemoveMonitNode(node, nullptr, 0), 11);
    QCOMPARE(m_client->OpcUaClearMonitNode(), 11);
    QCOMPARE(m_client->OpcUaDeleteSubScription(), 11);
    // A null node gives 29 even though there is no subscription yet, so the arguments are checked
    // before the subscription.
    QCOMPARE(m_client->OpcUaAddMonitNode(nullptr, nullptr, 0), 29);
    QCOMPARE(m_client->OpcUaCreateSubScription(100), 0);
    // The values are all zero, so it is the number of indexes that gets the call refused.
    const uint32_t seventeen[17] = {};
    QCOMPARE(m_client->OpcUaAddMonitNode(node, seventeen, 17), 29);
    QCOMPARE(m_client->OpcUaRemoveMonitNode(node, nullptr, 0), 15);
    QCOMPARE(BridgeBed::errorText(*m_client), QString::fromUtf8(OpcUaResult::TextMonitorNotFound));
}

// Creating a subscription while one exists deletes the old one on the server and drops its items.
// They are not carried over, so the node has to be added again.
void tst_OpcUaClientSubscriptions::secondSubscriptionReplacesFirst()
{
    m_client->installOpcUaCallBack(&m_changes);
    OpcUaNode *node = m_client->OpcUaGetUaNode("ns=1;s=Demo.Int32", OpcUaType_Int32);
    QCOMPARE(m_client->OpcUaCreateSubScription(100), 0);
    QCOMPARE(m_client->OpcUaAddMonitNode(node, nullptr, 0), 0);
    QCOMPARE(itemsOf(*m_client).size(), size_t(1));
    // Clears the call counts so that the single delete found below can only come from the second
    // create call.
    QVERIFY(m_bed.server.resetStats());
    QCOMPARE(m_client->OpcUaCreateSubScription(200), 0);
    QVERIFY(itemsOf(*m_client).empty());
    QCOMPARE(m_bed.server.stats().value("deleteSubscriptions").toArray().size(), 1);
    QCOMPARE(m_client->OpcUaAddMonitNode(node, nullptr, 0), 0);
    // Set after the node was added again, so 4242 has to come through the second subscription.
    QVERIFY(m_bed.server.set("ns=1;s=Demo.Int32", 4242));
    QTRY_COMPARE(m_changes.lastInt("ns=1;s=Demo.Int32"), 4242);
}

void tst_OpcUaClientSubscriptions::longTextCutTo255()
{
    m_client->installOpcUaCallBack(&m_changes);
    // Set before the item is created, so the first value delivered may already be the long text.
    QVERIFY(m_bed.server.set("ns=1;s=Demo.String", QString(300, QLatin1Char('y'))));
    OpcUaNode *node = m_client->OpcUaGetUaNode("ns=1;s=Demo.String", OpcUaType_String);
    QCOMPARE(m_client->OpcUaCreateSubScription(100), 0);
    QCOMPARE(m_client->OpcUaAddMonitNode(node, nullptr, 0), 0);
    QTRY_VERIFY(m_changes.count("ns=1;s=Demo.String") > 0);
    const _OpcUaDataChangeMsg m = m_changes.of("ns=1;s=Demo.String").back();
    QCOMPARE(m.dataType, 12);
    QCOMPARE(m.length, 255);
    // 300 characters become 255 and a terminating zero, 256 bytes in all; length counts the text
    // without the terminator.
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(m.value), 256), QByteArray(255, 'y') + '\0');
}

void tst_OpcUaClientSubscriptions::arrayAndMatrixElements()
{
    m_client->installOpcUaCallBack(&m_changes);
    QCOMPARE(m_client->OpcUaCreateSubScription(100), 0);
    // Indexes count from zero: { 1, 2 } is the second row, third column, and third = 2 is the
    // third element of the array.
    const uint32_t element[2] = { 1, 2 };
    const uint32_t third = 2;
    OpcUaNode *matrix = m_client->OpcUaGetUaNode("ns=1;s=Demo.Matrix", OpcUaType_Int32);
    OpcUaNode *cube = m_client->OpcUaGetUaNode("ns=1;s=Demo.Cube", OpcUaType_Int32);
    OpcUaNode *levels = m_client->OpcUaGetUaNode("ns=1;s=Demo.Levels", OpcUaType_Int16);
    QCOMPARE(m_client->OpcUaAddMonitNode(matrix, element, 2), 0);
    // Adding the cube succeeds although two indexes cannot address it. The mismatch shows only in
    // the absence of values, checked at the end.
    QCOMPARE(m_client->OpcUaAddMonitNode(cube, element, 2), 0);
    QCOMPARE(m_client->OpcUaAddMonitNode(levels, &third, 1), 0);
    QTRY_COMPARE(m_changes.count("ns=1;s=Demo.Matrix"), 1);
    QTRY_COMPARE(m_changes.count("ns=1;s=Demo.Levels"), 1);
    const _OpcUaDataChangeMsg m = m_changes.of("ns=1;s=Demo.Matrix").front();
    QCOMPARE(m.isArrayElement, 1);
    QCOMPARE(m.indexCount, 2);
    QCOMPARE(m.index[0], 1u);
    QCOMPARE(m.index[1], 2u);
    QCOMPARE(m.dataType, 6);
    QCOMPARE(m_changes.lastInt("ns=1;s=Demo.Matrix"), 5);
    const _OpcUaDataChangeMsg l = m_changes.of("ns=1;s=Demo.Levels").front();
    QCOMPARE(l.length, 2);
    // The third element is 3, and as a little-endian Int16 that is the bytes 03 00.
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(l.value), 2), QByteArray::fromHex("0300"));
    // A matrix of three dimensions does not fit two indexes: nothing comes.
    QTest::qWait(500);
    QCOMPARE(m_changes.count("ns=1;s=Demo.Cube"), 0);
}

void tst_OpcUaClientSubscriptions::uncertainAndBadNotDelivered()
{
    m_client->installOpcUaCallBack(&m_changes);
    // A good value comes first, so the count starts from one delivered change.
    QVERIFY(m_bed.server.set("ns=1;s=Demo.UInt16", 1000));
    OpcUaNode *node = m_client->OpcUaGetUaNode("ns=1;s=Demo.UInt16", OpcUaType_UInt16);
    QCOMPARE(m_client->OpcUaCreateSubScription(100), 0);
    QCOMPARE(m_client->OpcUaAddMonitNode(node, nullptr, 0), 0);
    QTRY_COMPARE(m_changes.count("ns=1;s=Demo.UInt16"), 1);
    QVERIFY(m_bed.server.setStatus("ns=1;s=Demo.UInt16", "UncertainLastUsableValue"));
    QVERIFY(m_bed.server.setStatus("ns=1;s=Demo.UInt16", "BadSensorFailure"));
    // Several publishing intervals of 100 ms pass, enough for either status to arrive if it were
    // delivered.
    QTest::qWait(600);
    QCOMPARE(m_changes.count("ns=1;s=Demo.UInt16"), 1);
    // A good value still gets through, which shows that the silence before came from the status
    // and not from a dead item.
    QVERIFY(m_bed.server.set("ns=1;s=Demo.UInt16", 2000));
    QTRY_COMPARE(m_changes.count("ns=1;s=Demo.UInt16"), 2);
}

// "Tag1" is the beginning of "Tag10", and Tag10 is added first. A comparison by prefix, or one
// stopping at the shorter text, would remove the wrong item.
void tst_OpcUaClientSubscriptions::removalTakesTheWholeNodeId()
{
    m_client->installOpcUaCallBack(&m_changes);
    OpcUaNode *tag1 = m_client->OpcUaGetUaNode("ns=2;s=Tag1", OpcUaType_Int32);
    OpcUaNode *tag10 = m_client->OpcUaGetUaNode("ns=2;s=Tag10", OpcUaType_Int32);
    QCOMPARE(m_client->OpcUaCreateSubScription(100), 0);
    QCOMPARE(m_client->OpcUaAddMonitNode(tag10, nullptr, 0), 0);
    QCOMPARE(m_client->OpcUaAddMonitNode(tag1, nullptr, 0), 0);
    QCOMPARE(m_client->OpcUaRemoveMonitNode(tag1, nullptr, 0), 0);
    const auto items = itemsOf(*m_client);
    QCOMPARE(items.size(), size_t(1));
    QCOMPARE(QByteArray(items.begin()->second.node->nodeId), QByteArray("ns=2;s=Tag10"));
    QVERIFY(m_bed.server.set("ns=2;s=Tag10", 1010));
    QTRY_COMPARE(m_changes.lastInt("ns=2;s=Tag10"), 1010);
    // Tag1 is already gone, so a second removal answers 15 and must leave Tag10 alone.
    QCOMPARE(m_client->OpcUaRemoveMonitNode(tag1, nullptr, 0), 15);
    QCOMPARE(m_client->OpcUaClearMonitNode(), 0);
    QVERIFY(itemsOf(*m_client).empty());
}

// No callback is installed on this client. The changes have to be dropped without upsetting the
// connection, hence the check for status 1 after about four publishing intervals.
void tst_OpcUaClientSubscriptions::noCallbackConsumesChanges()
{
    OpcUaNode *node = m_client->OpcUaGetUaNode("ns=1;s=Demo.Byte", OpcUaType_Byte);
    QCOMPARE(m_client->OpcUaCreateSubScription(100), 0);
    QCOMPARE(m_client->OpcUaAddMonitNode(node, nullptr, 0), 0);
    QVERIFY(m_bed.server.set("ns=1;s=Demo.Byte", 17));
    QTest::qWait(400);
    QCOMPARE(m_client->OpcUaGetConnectStatus(), 1);
    QCOMPARE(m_changes.count("ns=1;s=Demo.Byte"), 0);
}

void tst_OpcUaClientSubscriptions::twentyThousandItemsAndFreedHandles()
{
    // A server that takes every item at once (node-opcua would sample 20,000
    // items for minutes); publish requests stay unanswered.
    UaScriptedServer server;
    uint32_t nextId = 1;
    QVERIFY(server.start(itemServer(&nextId, 1000)));
    COpcUaClientInterface client;
    _OpcUaClientConfig config = m_bed.config();
    // Everything but the address comes from the shared configuration; snprintf cuts to the field's
    // size and always terminates the text.
    std::snprintf(config.endpointUrl, sizeof config.endpointUrl, "%s", server.url().c_str());
    QCOMPARE(client.OpcUaConnect(config), 0);
    QCOMPARE(client.OpcUaCreateSubScription(1000), 0);
    std::vector<OpcUaNode> records(20000);
    OpcUaNode *node = client.OpcUaGetUaNode("ns=1;s=Demo.SByte", OpcUaType_SByte);
    // Every record is a copy of the same node. The -1 lets the check after the call tell a result
    // that was written from one left alone. Later the node is removed through the client's own
    // record, not through one of these copies, so the match cannot rest on the pointer.
    for (OpcUaNode &r : records) {
        r = *node;
        r.result = -1;
    }
    QCOMPARE(client.OpcUaAddMultiMonitNode(records.data(), int(records.size())), 0);
    QVERIFY(std::all_of(records.begin(), records.end(), [](const OpcUaNode &r) { return r.result == 0; }));
    OpcUaNode *other = client.OpcUaGetUaNode("ns=1;s=Demo.Int16", OpcUaType_Int16);
    // The 20,001st item is refused with 12: the client holds 20,000 at most.
    QCOMPARE(client.OpcUaAddMonitNode(other, nullptr, 0), 12);
    QCOMPARE(BridgeBed::errorText(client), QString::fromUtf8(OpcUaResult::TextMonitorFailed));

    // The first item of the node goes (handle 1); a new one takes that
    // handle, and no live item's handle is given twice.
    QCOMPARE(client.OpcUaRemoveMonitNode(node, nullptr, 0), 0);
    QCOMPARE(client.OpcUaAddMonitNode(other, nullptr, 0), 0);
    const auto items = itemsOf(client);
    // One removed and one added: 20,000 - 1 + 1.
    QCOMPARE(items.size(), size_t(20000));
    std::set<uint32_t> handles;
    uint32_t otherHandle = 0;
    for (const auto &entry : items) {
        handles.insert(entry.second.clientHandle);
        if (QByteArray(entry.second.node->nodeId) == "ns=1;s=Demo.Int16")
            otherHandle = entry.second.clientHandle;
    }
    // 20,000 different handles with lowest 1 and highest 20,000 leave no gap and no duplicate.
    QCOMPARE(handles.size(), size_t(20000));
    QCOMPARE(*handles.begin(), 1u);
    QCOMPARE(*handles.rbegin(), 20000u);
    QCOMPARE(otherHandle, 1u);
    QCOMPARE(client.OpcUaDeleteSubScription(), 0);
    QVERIFY(itemsOf(client).empty());
}

void tst_OpcUaClientSubscriptions::publishRequestsWaitForTheFirstItems_data()
{
    // A single added item does not start publishing early; only the row that adds its items in one
    // multi-item call expects that.
    QTest::addColumn<int>("items");
    QTest::addColumn<bool>("atOnce");
    QTest::newRow("none: one publishing interval") << 0 << false;
    QTest::newRow("one item: one publishing interval") << 1 << false;
    QTest::newRow("45 items in three requests: at once") << 45 << true;
}

void tst_OpcUaClientSubscriptions::publishRequestsWaitForTheFirstItems()
{
    // A server holding publish requests sends the first values while the items
    // are still being made: a new subscription's publish requests follow
    // items made in batches at once, else its publishing interval (5 s here).
    QFETCH(int, items);
    QFETCH(bool, atOnce);
    // The client asks for 1000 ms below, but the server's answer says 5000. The delay has to
    // follow the answer, so a client using its own figure would publish too early.
    constexpr qint64 IntervalMs = 5000;
    UaScriptedServer server;
    uint32_t nextId = 1;
    QVERIFY(server.start(itemServer(&nextId, double(IntervalMs))));
    const auto count = [&server](uint32_t type) {
        const std::vector<uint32_t> sent = server.requests();
        return std::count(sent.begin(), sent.end(), type);
    };
    COpcUaClientInterface client;
    _OpcUaClientConfig config = m_bed.config();
    std::snprintf(config.endpointUrl, sizeof config.endpointUrl, "%s", server.url().c_str());
    QCOMPARE(client.OpcUaConnect(config), 0);
    // Started before the subscription is created, so the measured time is never shorter than the
    // client's own wait.
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(client.OpcUaCreateSubScription(1000), 0);
    OpcUaNode *node = client.OpcUaGetUaNode("ns=1;s=Demo.SByte", OpcUaType_SByte);
    if (items == 1) {
        QCOMPARE(client.OpcUaAddMonitNode(node, nullptr, 0), 0);
    } else if (items > 1) {
        std::vector<OpcUaNode> records(size_t(items), *node);
        QCOMPARE(client.OpcUaAddMultiMonitNode(records.data(), items), 0);
        QVERIFY(std::all_of(records.begin(), records.end(), [](const OpcUaNode &r) { return r.result == 0; }));
    }
    // Rounds up to batches of 20: (45 + 19) / 20 = 3, (1 + 19) / 20 = 1 and (0 + 19) / 20 = 0.
    QCOMPARE(count(UaEncodingId::CreateMonitoredItemsRequest), long((items + 19) / 20));
    // Requests in the order the server took them: none for publishing before the last one for items.
    const std::vector<uint32_t> sent = server.requests();
    const auto firstPublish = std::find(sent.begin(), sent.end(), UaEncodingId::PublishRequest);
    const auto lastItems = std::find(sent.rbegin(), sent.rend(), UaEncodingId::CreateMonitoredItemsRequest);
    // base() of a reverse iterator points one past the element found, so base() - 1 is the last
    // request for items. The check also passes if there were no such requests or no publish
    // request has come yet.
    QVERIFY(lastItems == sent.rend() || firstPublish == sent.end() || firstPublish > lastItems.base() - 1);
    if (!atOnce)
        QCOMPARE(firstPublish, sent.end());
    // Three publish requests are expected to be outstanding at once, as none is ever answered. The
    // timeout allows a full interval and ten seconds more, scaled for slow machines.
    QTRY_COMPARE_WITH_TIMEOUT(count(UaEncodingId::PublishRequest), 3L, scaledMs(int(IntervalMs) + 10000));
    if (atOnce)
        QVERIFY2(clock.elapsed() < IntervalMs, qPrintable(QString::number(clock.elapsed())));
    else
        QVERIFY2(clock.elapsed() >= IntervalMs, qPrintable(QString::number(clock.elapsed())));
    // Deleting has to work while the three publish requests still wait for an answer.
    QCOMPARE(client.OpcUaDeleteSubScription(), 0);
}

QTEST_GUILESS_MAIN(tst_OpcUaClientSubscriptions)
#include "tst_OpcUaClientSubscriptions.moc"
