/*
 * Checks the client's connection states, error texts, node tree and discovery. Most tests talk to
 * the one node-opcua server that initTestCase() starts. Two use a UaScriptedServer instead, whose
 * handler writes the answers field by field, for cases such as split browse results or too many
 * servers. All tests share one program folder and connect without security: a secured connection
 * in any of them could leave a pkiclient folder and break noneConnectsWithoutCertificate. Result
 * codes are compared as plain numbers, with 0 for success and 3 for a call that needs a connection
 * and has none.
 */
#include "BridgeBed.h"
#include "FreePort.h"
#include "OpcUaResult.h"
#include "RequirePeer.h"
#include "UaScriptedServer.h"

#include <QtTest>

#include <cstring>

namespace {

// The children form a list: node->child is the first and next leads on to its siblings. A null
// node gives an empty list, so a tree without a root shows up as a failed comparison.
QStringList childIds(const OpcUaNode *node)
{
    QStringList ids;
    for (const OpcUaNode *c = node ? node->child : nullptr; c; c = c->next)
        ids << QString::fromUtf8(c->nodeId);
    return ids;
}

// Gives the first match or null; node itself must not be null.
const OpcUaNode *childNamed(const OpcUaNode *node, const char *displayName)
{
    for (const OpcUaNode *c = node->child; c; c = c->next) {
        if (std::strcmp(c->displayName, displayName) == 0)
            return c;
    }
    return nullptr;
}

} // namespace

// Sessions, error texts, browsing and discovery of the client library, on
// node-opcua and on a server with scripted answers.
class tst_OpcUaClientSessions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void errorTextKeptPastSuccess();
    void emptyCallbackRefused();
    void unreachableServer();
    void noneConnectsWithoutCertificate();
    void connectAgainReplacesSession();
    void browseRootAndChildren();
    void browseNodeNotInTree_data();
    void browseNodeNotInTree();
    void browseFollowsContinuationPoints();
    void discoverNodeOpcua();
    void discoverKeepsTenServersAndTcpEndpoints();
    void schemeFilter_data();
    void schemeFilter();

private:
    BridgeBed m_bed;
};

void tst_OpcUaClientSessions::initTestCase()
{
    QString why;
    // Asked for separately from start(), so that a missing peer is reported as missing and not as
    // a failed start.
    if (!OpcUaTestServer::available(&why))
        PANEL_MISSING_PEER(why);
    QVERIFY2(m_bed.start(&why), qPrintable(why));
}

void tst_OpcUaClientSessions::errorTextKeptPastSuccess()
{
    COpcUaClientInterface client;
    QCOMPARE(BridgeBed::errorText(client), QString());
    QCOMPARE(client.OpcUaGetConnectStatus(), 0);
    QCOMPARE(client.OpcUaDisConnect(), 3);
    QCOMPARE(BridgeBed::errorText(client), QString::fromUtf8(OpcUaResult::TextNotConnected));
    // A call that succeeds must leave the last error text in place. This one needs no connection,
    // so it can succeed right after the failed disconnect.
    QVERIFY(client.OpcUaGetUaNode("ns=1;s=Demo.Double", OpcUaType_Double));
    QCOMPARE(BridgeBed::errorText(client), QString::fromUtf8(OpcUaResult::TextNotConnected));
    // A buffer too short takes the text cut, without a terminator.
    char shortBuffer[5] = { 'x', 'x', 'x', 'x', 'x' };
    // The length given is 4 though the array has 5, so the last 'x' shows whether anything is
    // written past the stated length. Bytes are compared, because the cut counts bytes and not
    // characters.
    client.GetErrorMsg(shortBuffer, 4);
    QCOMPARE(QByteArray(shortBuffer, 5), QByteArray(OpcUaResult::TextNotConnected, 4) + 'x');
}

void tst_OpcUaClientSessions::emptyCallbackRefused()
{
    COpcUaClientInterface client;
    QCOMPARE(client.installOpcUaCallBack(nullptr), 29);
    QCOMPARE(BridgeBed::errorText(client), QString::fromUtf8(OpcUaResult::TextInvalidArgument));
    QCOMPARE(client.OpcUaGetUaNode("", OpcUaType_Double), nullptr);
}

void tst_OpcUaClientSessions::unreachableServer()
{
    COpcUaClientInterface client;
    _OpcUaClientConfig config = m_bed.config();
    // A port just found free has nobody listening, so the connection fails; the shorter timeout
    // limits the wait should no refusal come back.
    std::snprintf(config.endpointUrl, sizeof config.endpointUrl, "opc.tcp://127.0.0.1:%u", unsigned(freePort()));
    config.timeout = 1000;
    QCOMPARE(client.OpcUaConnect(config), 1);
    QCOMPARE(BridgeBed::errorText(client), QString::fromUtf8(OpcUaResult::TextConnectFailed));
    QVERIFY(client.OpcUaGetConnectStatus() != 1);
    // The failed attempt leaves nothing to close, so disconnecting gives the same 3 as on a client
    // that never connected.
    QCOMPARE(client.OpcUaDisConnect(), 3);
}

void tst_OpcUaClientSessions::noneConnectsWithoutCertificate()
{
    COpcUaClientInterface client;
    _OpcUaClientConfig config = m_bed.config();
    QCOMPARE(client.OpcUaConnect(config), 0);
    QCOMPARE(client.OpcUaGetConnectStatus(), 1);
    // Without security no certificate is needed, so the client must not have made its folder.
    QVERIFY(!QFileInfo::exists(m_bed.appFolder.filePath(QStringLiteral("pkiclient"))));
    QCOMPARE(client.OpcUaDisConnect(), 0);
    QCOMPARE(client.OpcUaGetConnectStatus(), 0);
}

void tst_OpcUaClientSessions::connectAgainReplacesSession()
{
    COpcUaClientInterface client;
    _OpcUaClientConfig config = m_bed.config();
    QCOMPARE(client.OpcUaConnect(config), 0);
    // Reset after the first connection, so the counts below belong to the second alone: one
    // session closed, the old one, and one activated, the new one.
    QVERIFY(m_bed.server.resetStats());
    QCOMPARE(client.OpcUaConnect(config), 0);
    QCOMPARE(client.OpcUaGetConnectStatus(), 1);
    const QJsonObject stats = m_bed.server.stats();
    QCOMPARE(stats.value("closeSession").toArray().size(), 1);
    QCOMPARE(stats.value("activateSession").toArray().size(), 1);
}

void tst_OpcUaClientSessions::browseRootAndChildren()
{
    COpcUaClientInterface client;
    // Without a connection browsing gives 3. After connecting, a null node stands for the root,
    // which OpcUaReadRootNode() then returns.
    QCOMPARE(client.OpcUaBrowse(nullptr), 3);
    _OpcUaClientConfig config = m_bed.config();
    QCOMPARE(client.OpcUaConnect(config), 0);
    QCOMPARE(client.OpcUaBrowse(nullptr), 0);
    OpcUaNode *root = client.OpcUaReadRootNode();
    QVERIFY(root);
    QCOMPARE(QString::fromUtf8(root->browseName), QStringLiteral("Root"));
    QCOMPARE(QString::fromUtf8(root->nodeId), QStringLiteral("i=84"));
    QCOMPARE(QString::fromUtf8(root->locale), QStringLiteral("CH"));
    // Node class 1 is an object and 2 a variable, as OPC UA numbers them.
    QCOMPARE(root->nodeClass, 1);
    QCOMPARE(childIds(root), (QStringList{ "i=85", "i=86", "i=87" }));
    const OpcUaNode *objects = childNamed(root, "Objects");
    QVERIFY(objects && objects->parent == root);

    // childNamed() returns const nodes while OpcUaBrowse fills the node it is given, hence the
    // cast. The node has to be the one in the client's tree, not a copy.
    QCOMPARE(client.OpcUaBrowse(const_cast<OpcUaNode *>(objects)), 0);
    const OpcUaNode *levels = childNamed(objects, "Demo.Levels");
    const OpcUaNode *matrix = childNamed(objects, "Demo.Matrix");
    const OpcUaNode *speed = childNamed(objects, "Demo.Double");
    QVERIFY(levels && matrix && speed);
    QCOMPARE(QString::fromUtf8(speed->nodeId), QStringLiteral("ns=1;s=Demo.Double"));
    QCOMPARE(speed->nodeClass, 2);
    // The data types follow OPC UA's built-in numbers: 11 is Double and 4 is Int16. The Server
    // object further down has no value of its own and gives 0.
    QCOMPARE(speed->dataType, 11);
    QCOMPARE(speed->arrayType.isArray, 0);
    QCOMPARE(QString::fromUtf8(speed->browseName), QStringLiteral("1:Demo.Double"));
    QCOMPARE(levels->dataType, 4);
    QCOMPARE(levels->arrayType.isArray, 1);
    QCOMPARE(levels->arrayType.dimensionCount, 1);
    QCOMPARE(levels->arrayType.dimensions[0], 5u);
    QCOMPARE(matrix->arrayType.dimensionCount, 2);
    QCOMPARE(matrix->arrayType.dimensions[0], 2u);
    QCOMPARE(matrix->arrayType.dimensions[1], 3u);
    QCOMPARE(childNamed(objects, "Server")->dataType, 0);

    // Browsed again, its children are replaced, not added to.
    const QStringList before = childIds(objects);
    // levels, matrix and speed point into the list that this call replaces, so they must not be
    // used after it; objects itself stays in the tree.
    QCOMPARE(client.OpcUaBrowse(const_cast<OpcUaNode *>(objects)), 0);
    QCOMPARE(childIds(objects), before);
}

void tst_OpcUaClientSessions::browseNodeNotInTree_data()
{
    QTest::addColumn<QString>("nodeId");
    QTest::newRow("unknown") << "ns=1;s=Nowhere";
    // i=8 begins like i=85, i=86 and i=87, so a lookup that compared only the length of the wanted
    // id would take one of them for it.
    QTest::newRow("a prefix of Objects (i=85)") << "i=8";
}

void tst_OpcUaClientSessions::browseNodeNotInTree()
{
    QFETCH(QString, nodeId);
    COpcUaClientInterface client;
    _OpcUaClientConfig config = m_bed.config();
    QCOMPARE(client.OpcUaConnect(config), 0);
    QCOMPARE(client.OpcUaBrowse(nullptr), 0);
    // Made from its id alone, this node has no place in the browsed tree. Browsing it gives 6, and
    // the root keeps the children it had.
    OpcUaNode *stray = client.OpcUaGetUaNode(nodeId.toLatin1().constData(), OpcUaType_None);
    QCOMPARE(client.OpcUaBrowse(stray), 6);
    QCOMPARE(BridgeBed::errorText(client), QString::fromUtf8(OpcUaResult::TextNodeNotInTree));
    QCOMPARE(childIds(client.OpcUaReadRootNode()), (QStringList{ "i=85", "i=86", "i=87" }));
}

void tst_OpcUaClientSessions::browseFollowsContinuationPoints()
{
    // Root answers two references and a continuation point, then three more.
    UaScriptedServer server;
    QVERIFY(server.start([](uint32_t type, uint32_t handle, UaBinaryDecoder &request, UaBinaryEncoder &e) {
        // Writes one browse result: status good, a continuation point or an empty one, the
        // references, then no diagnostics. An empty continuation point tells the client that
        // nothing is left to fetch.
        auto references = [&](int first, int count, bool more) {
            e.writeInt32(1);
            e.writeStatusCode(0);
            if (more)
                e.writeByteString(std::vector<uint8_t>{ 7, 7 });
            else
                e.writeByteString(nullptr, 0);
            e.writeInt32(count);
            for (int i = first; i < first + count; ++i) {
                // Each reference is a forward Organizes (i=35) to a variable of ns=2 whose type is
                // BaseDataVariableType (i=63). Fields are read by position, so their order here
                // must stay as it is.
                e.writeNodeId(UaNodeId(0, 35));
                e.writeBoolean(true);
                e.writeExpandedNodeId({ UaNodeId(2, "Child" + std::to_string(i)), std::string(), 0 });
                e.writeQualifiedName({ 2, "Child" + std::to_string(i) });
                e.writeLocalizedText({ "en", "Child " + std::to_string(i) });
                e.writeInt32(2);
                e.writeExpandedNodeId({ UaNodeId(0, 63), std::string(), 0 });
            }
            e.writeInt32(0);
        };
        // Session requests are answered by the server class, so the script deals only with what
        // follows.
        if (UaScriptedServer::answerSession(type, handle, e))
            return true;
        switch (type) {
        case UaEncodingId::BrowseRequest:
            UaScriptedServer::writeAnswerHeader(e, UaEncodingId::BrowseResponse, handle);
            // Child0 and Child1 come here with a continuation point, Child2 to Child4 with
            // BrowseNext and none. The client has to join them into five children, in order, with
            // a single BrowseNext request.
            references(0, 2, true);
            return true;
        case UaEncodingId::BrowseNextRequest:
            request.readBoolean();
            UaScriptedServer::writeAnswerHeader(e, UaEncodingId::BrowseNextResponse, handle);
            references(2, 3, false);
            return true;
        case UaEncodingId::ReadRequest:
            UaScriptedServer::writeAnswerHeader(e, UaEncodingId::ReadResponse, handle);
            // One value: mask 0x01 says that only the value is present, type 6 is Int32, then 42
            // and no diagnostics. The dataType 6 checked on the first child comes from this
            // answer.
            e.writeInt32(1);
            e.writeByte(0x01);
            e.writeByte(6);
            e.writeInt32(42);
            e.writeInt32(0);
            return true;
        default:
            // Anything not scripted gets a fault with the status BadServiceUnsupported.
            UaScriptedServer::writeAnswerHeader(e, UaEncodingId::ServiceFault, handle, 0x800B0000);
            return true;
        }
    }));
    COpcUaClientInterface client;
    _OpcUaClientConfig config = m_bed.config();
    std::snprintf(config.endpointUrl, sizeof config.endpointUrl, "%s", server.url().c_str());
    QCOMPARE(client.OpcUaConnect(config), 0);
    QCOMPARE(client.OpcUaBrowse(nullptr), 0);
    QCOMPARE(childIds(client.OpcUaReadRootNode()),
             (QStringList{ "ns=2;s=Child0", "ns=2;s=Child1", "ns=2;s=Child2", "ns=2;s=Child3", "ns=2;s=Child4" }));
    QCOMPARE(client.OpcUaReadRootNode()->child->dataType, 6);
    const std::vector<uint32_t> requests = server.requests();
    QCOMPARE(std::count(requests.begin(), requests.end(), UaEncodingId::BrowseNextRequest), 1);
}

void tst_OpcUaClientSessions::discoverNodeOpcua()
{
    COpcUaClientInterface client;
    auto found = std::make_unique<_OpcUa_ServerConfigMsg>();
    std::memset(found.get(), 0, sizeof *found);
    QCOMPARE(client.OpcUaDiscover(m_bed.server.endpointUrl().toLatin1().constData(), *found), 0);
    QCOMPARE(found->serverCount, 1);
    QCOMPARE(QString::fromUtf8(found->servers[0].applicationUri), QStringLiteral("urn:panel-test:opcua-server"));
    QVERIFY(found->servers[0].discoveryUrlCount >= 1);
    const _OpcUaDiscoveryUrlMsg &url = found->servers[0].discoveryUrls[0];
    // One endpoint without security and three policies in two modes each make 1 + 3 × 2 = 7. The
    // count together with the set rules out duplicates; only the first endpoint's place is fixed.
    QCOMPARE(url.endpointCount, 7);
    QCOMPARE(url.endpoints[0].securityPolicy, 0);
    QCOMPARE(url.endpoints[0].securityMode, 0);
    QSet<QPair<int, int>> offered;
    for (int i = 0; i < url.endpointCount; ++i)
        offered << qMakePair(url.endpoints[i].securityPolicy, url.endpoints[i].securityMode);
    QCOMPARE(offered, (QSet<QPair<int, int>>{ { 0, 0 }, { 3, 1 }, { 3, 2 }, { 4, 1 }, { 4, 2 }, { 5, 1 }, { 5, 2 } }));
}

void tst_OpcUaClientSessions::discoverKeepsTenServersAndTcpEndpoints()
{
    UaScriptedServer server;
    std::string url;
    // The address is known only once the server runs, so url is taken by reference and filled in
    // after start(), before the client sends its first request.
    QVERIFY(server.start([&url](uint32_t type, uint32_t handle, UaBinaryDecoder &, UaBinaryEncoder &e) {
        if (type == UaEncodingId::FindServersRequest) {
            UaScriptedServer::writeAnswerHeader(e, UaEncodingId::FindServersResponse, handle);
            // Twelve servers are offered and the message keeps ten, urn:server:0 to urn:server:9;
            // the rest are dropped without an error.
            e.writeInt32(12);
            for (int i = 0; i < 12; ++i) {
                UaApplicationDescription d;
                d.applicationUri = "urn:server:" + std::to_string(i);
                d.applicationName.text = "Server " + std::to_string(i);
                d.discoveryUrls = { url, "http://127.0.0.1:1/none" };
                d.encode(e);
            }
            return true;
        }
        if (type == UaEncodingId::GetEndpointsRequest) {
            UaScriptedServer::writeAnswerHeader(e, UaEncodingId::GetEndpointsResponse, handle);
            // Of the four endpoints only the second and the fourth use the TCP profile. For an
            // opc.tcp address the client has to keep those two, in this order.
            const char *profiles[] = { UaTransportProfile::HttpsUaBinary, UaTransportProfile::UaTcp,
                                       UaTransportProfile::SoapHttpUaXml, UaTransportProfile::UaTcp };
            const char *policies[] = { "None", "Basic256Sha256", "None", "Aes256_Sha256_RsaPss" };
            e.writeInt32(4);
            for (int i = 0; i < 4; ++i) {
                e.writeString(url);
                UaApplicationDescription().encode(e);
                e.writeByteString(nullptr, 0);
                // On the wire Sign is 2 and SignAndEncrypt 3, while the client counts them as 1
                // and 2: the kept endpoints, sent as 2 and 3, are expected below as 1 and 2.
                e.writeInt32(i == 3 ? 3 : 2);
                e.writeString(std::string("http://opcfoundation.org/UA/SecurityPolicy#") + policies[i]);
                e.writeInt32(0);
                e.writeString(profiles[i]);
                e.writeByte(0);
            }
            return true;
        }
        return false;
    }));
    url = server.url();
    COpcUaClientInterface client;
    auto found = std::make_unique<_OpcUa_ServerConfigMsg>();
    // The counts start at 0, so an address that could not be asked shows no endpoints rather than
    // chance values.
    std::memset(found.get(), 0, sizeof *found);
    QCOMPARE(client.OpcUaDiscover(url.c_str(), *found), 0);
    QCOMPARE(found->serverCount, 10);
    QCOMPARE(QString::fromUtf8(found->servers[9].applicationUri), QStringLiteral("urn:server:9"));
    QCOMPARE(QString::fromUtf8(found->servers[9].applicationName), QStringLiteral("Server 9"));
    QCOMPARE(found->servers[0].discoveryUrlCount, 2);
    const _OpcUaDiscoveryUrlMsg &tcp = found->servers[0].discoveryUrls[0];
    QCOMPARE(tcp.endpointCount, 2);
    QCOMPARE(tcp.endpoints[0].securityPolicy, 3);
    QCOMPARE(tcp.endpoints[0].securityMode, 1);
    QCOMPARE(tcp.endpoints[1].securityPolicy, 5);
    QCOMPARE(tcp.endpoints[1].securityMode, 2);
    QCOMPARE(QByteArray(tcp.endpoints[1].endpointUrl), QByteArray(url.c_str()));
    // The http URL cannot be asked over TCP: its endpoints stay as they were.
    QCOMPARE(found->servers[0].discoveryUrls[1].endpointCount, 0);
}

void tst_OpcUaClientSessions::schemeFilter_data()
{
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QString>("profile");
    QTest::addColumn<bool>("kept");
    // Each scheme takes only the profiles of its own transport, so a SOAP over HTTP profile is
    // refused on https. An empty scheme filters nothing.
    QTest::newRow("tcp on opc.tcp") << "opc.tcp" << UaTransportProfile::UaTcp << true;
    QTest::newRow("https on opc.tcp") << "opc.tcp" << UaTransportProfile::HttpsUaBinary << false;
    QTest::newRow("soap on http") << "http" << UaTransportProfile::SoapHttpUaBinary << true;
    QTest::newRow("tcp on http") << "http" << UaTransportProfile::UaTcp << false;
    QTest::newRow("https on https") << "https" << UaTransportProfile::HttpsUaSoapXml << true;
    QTest::newRow("soap on https") << "https" << UaTransportProfile::SoapHttpUaXml << false;
    QTest::newRow("no scheme keeps all") << "" << UaTransportProfile::HttpsUaBinary << true;
}

void tst_OpcUaClientSessions::schemeFilter()
{
    QFETCH(QString, scheme);
    QFETCH(QString, profile);
    QFETCH(bool, kept);
    QCOMPARE(COpcUaClient::schemeTakesProfile(scheme.toStdString(), profile.toStdString()), kept);
}

QTEST_GUILESS_MAIN(tst_OpcUaClientSessions)
#include "tst_OpcUaClientSessions.moc"
