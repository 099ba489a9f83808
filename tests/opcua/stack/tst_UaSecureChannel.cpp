/*
 * Runs the OPC UA client stack against one test server that initTestCase() starts and the tests
 * share. That step also makes the client's key and certificate and fetches the server's
 * certificate by discovery, so settings() gives usable results only after it. The session tests
 * connect with what settings() returns and read one Double node through readSpeed(); the key
 * derivation test opens no session and compares its keys with a script's output. The last test
 * stops the shared server and starts it again, so whatever runs after it depends on that restart.
 */
#include "FreePort.h"
#include "OpcUaTestServer.h"
#include "RequirePeer.h"
#include "UaDiscoveryClient.h"
#include "UaSession.h"
#include "UaStatusCodes.h"
#include "UaText.h"

#include <QtTest>

#include <atomic>

namespace {

// These names go to the script and also label the test rows. The longest, Aes128_Sha256_RsaOaep,
// takes 21 characters and its terminator, which fits the 24.
const char kPolicies[][24] = { "Basic256Sha256", "Aes128_Sha256_RsaOaep", "Aes256_Sha256_RsaPss" };
// Kept in the order of kPolicies: one index picks the name the script gets and the id used here,
// so an entry moved in one table alone would compare the keys of two different policies.
const UaSecurityPolicy::Id kPolicyIds[] = { UaSecurityPolicy::Id::Basic256Sha256,
                                            UaSecurityPolicy::Id::Aes128Sha256RsaOaep,
                                            UaSecurityPolicy::Id::Aes256Sha256RsaPss };

// The script takes its nonces and returns its keys as hex text, so keys are compared in that form.
QString hexOf(const std::vector<uint8_t> &v)
{
    return QString::fromStdString(UaText::toHex(v, false));
}

} // namespace

// The secure channel against node-opcua: the keys both sides derive, the
// token renewed while reads go on, a password that never shows on the wire,
// and a server that goes away.
class tst_UaSecureChannel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void derivedKeysMatchNodeOpcua_data();
    void derivedKeysMatchNodeOpcua();
    void readsGoOnAcrossRenewals();
    void passwordNeverOnTheWire_data();
    void passwordNeverOnTheWire();
    void stoppedServerEndsSession();

private:
    // An empty url means the test server's own endpoint; the relay test passes another one to put
    // itself in between.
    UaSessionSettings settings(UaSecurityPolicy::Id policy, UaSecurityMode mode, const QString &url = QString());
    double readSpeed(UaSession &session, uint32_t *status);

    OpcUaTestServer m_server;
    UaCertificate m_clientCertificate;
    UaPrivateKey m_clientKey;
    UaCertificate m_serverCertificate;
};

void tst_UaSecureChannel::initTestCase()
{
    QString why;
    if (!OpcUaTestServer::available(&why))
        PANEL_MISSING_PEER(why);
    // The tests repeat this user, password, node id and value as literals, so a change here has to
    // be made there too.
    const QJsonObject space{ { "users", QJsonArray{ QJsonObject{ { "user", "operator" }, { "password", "Tr0ub4dor" } } } },
                             { "nodes", QJsonArray{ QJsonObject{ { "id", "ns=1;s=Demo.Speed" }, { "type", "Double" },
                                                                 { "value", 1.5 } } } } };
    QVERIFY2(m_server.start(space), qPrintable(m_server.errorString()));
    m_clientKey = UaPrivateKey::generateRsa(2048);
    UaCertificateRequest request;
    request.subject.commonName = "tst_UaSecureChannel";
    // settings() sends the same URI: OPC UA has the server compare the URI in the client's
    // certificate with the one the client declares.
    request.applicationUri = "urn:panel-test:client";
    request.validSeconds = 3600;
    m_clientCertificate = UaCertificate::createSelfSigned(request, m_clientKey);
    std::vector<UaEndpointDescription> endpoints;
    QCOMPARE(UaDiscoveryClient::getEndpoints(m_server.endpointUrl().toStdString(), 10000, endpoints), UaStatus::Good);
    QVERIFY(!endpoints.empty());
    // One certificate, taken from the first endpoint, serves the sessions of all policies and
    // modes.
    m_serverCertificate = UaCertificate::fromDer(endpoints.front().serverCertificate);
    QVERIFY(!m_serverCertificate.isNull());
}

void tst_UaSecureChannel::cleanupTestCase()
{
    m_server.stop();
}

UaSessionSettings tst_UaSecureChannel::settings(UaSecurityPolicy::Id policy, UaSecurityMode mode, const QString &url)
{
    UaSessionSettings s;
    s.endpointUrl = (url.isEmpty() ? m_server.endpointUrl() : url).toStdString();
    s.applicationUri = "urn:panel-test:client";
    s.applicationName = "tst_UaSecureChannel";
    s.sessionName = "tst_UaSecureChannel";
    s.policy = policy;
    s.mode = mode;
    s.clientCertificate = m_clientCertificate;
    s.clientKey = m_clientKey;
    s.serverCertificate = m_serverCertificate;
    return s;
}

// Two results end up in status: first that of the read call, then, if the call went through, that
// of the value itself. On a bad call it returns 0 before touching results, which may then be
// empty.
double tst_UaSecureChannel::readSpeed(UaSession &session, uint32_t *status)
{
    UaReadValueId read;
    UaNodeId::parse("ns=1;s=Demo.Speed", read.nodeId);
    std::vector<UaDataValue> results;
    *status = session.read(&read, 1, 0, UaTimestamps::Both, results, 5000);
    if (UaStatus::isBad(*status))
        return 0;
    *status = results.front().status;
    return results.front().value.valueAt<double>(0);
}

// The row carries the index and not the policy id, because both tables are looked up with it. The
// bound has to grow with the tables.
void tst_UaSecureChannel::derivedKeysMatchNodeOpcua_data()
{
    QTest::addColumn<int>("policy");
    for (int i = 0; i < 3; ++i)
        QTest::newRow(kPolicies[i]) << i;
}

void tst_UaSecureChannel::derivedKeysMatchNodeOpcua()
{
    QFETCH(int, policy);
    // These three policies use nonces of 32 bytes. Fresh ones on each run keep the comparison from
    // resting on one fixed pair.
    const std::vector<uint8_t> serverNonce = UaCrypto::randomBytes(32);
    const std::vector<uint8_t> clientNonce = UaCrypto::randomBytes(32);
    QString why;
    const QByteArray output = OpcUaTestServer::runScript(
        QStringLiteral("opcua_client_check.js"),
        { QStringLiteral("derive"), kPolicies[policy], hexOf(serverNonce), hexOf(clientNonce) }, &why);
    QVERIFY2(!output.isEmpty(), qPrintable(why));
    // Only the last line is parsed, so the script may print other lines before it. Without
    // trimmed(), a closing line break would make that last piece empty.
    const QJsonObject theirs = QJsonDocument::fromJson(output.trimmed().split('\n').last()).object();
    const UaSecurityPolicy &ours = UaSecurityPolicy::byId(kPolicyIds[policy]);
    // OPC UA derives the client's keys with the server's nonce as secret and the client's as seed,
    // and the server's keys the other way round. Swapping the arguments in one of these calls
    // would give both sides the same keys.
    const UaChannelKeys client = ours.deriveKeys(serverNonce, clientNonce);
    const UaChannelKeys server = ours.deriveKeys(clientNonce, serverNonce);
    for (const auto &side : { std::make_pair("client", &client), std::make_pair("server", &server) }) {
        const QJsonObject keys = theirs.value(side.first).toObject();
        QCOMPARE(hexOf(side.second->signingKey), keys.value("signingKey").toString());
        QCOMPARE(hexOf(side.second->encryptingKey), keys.value("encryptingKey").toString());
        QCOMPARE(hexOf(side.second->iv), keys.value("iv").toString());
    }
}

void tst_UaSecureChannel::readsGoOnAcrossRenewals()
{
    UaSessionSettings s = settings(UaSecurityPolicy::Id::Basic256Sha256, UaSecurityMode::SignAndEncrypt);
    // Short enough for three renewals in the loop's 30 s: even if each came only at the end of its
    // 5 s, they would take 15 s.
    s.channelLifetimeMs = 5000;
    UaSession session;
    QCOMPARE(session.connect(s, nullptr), UaStatus::Good);
    QElapsedTimer clock;
    clock.start();
    int reads = 0;
    while (session.channel().renewals() < 3 && clock.elapsed() < 30000) {
        uint32_t status = 0;
        // Checked on each pass, so a single read that fails while the token changes fails the
        // test.
        QCOMPARE(readSpeed(session, &status), 1.5);
        QCOMPARE(status, UaStatus::Good);
        ++reads;
        QTest::qWait(100);
    }
    QVERIFY2(session.channel().renewals() >= 3, qPrintable(QStringLiteral("%1 renewals in %2 ms")
                                                               .arg(session.channel().renewals())
                                                               .arg(clock.elapsed())));
    QVERIFY(session.isConnected());
    // Reads are at least about 100 ms apart, so more than 30 of them mean some 3 s of traffic;
    // renewals that all came in a quick burst would not pass.
    QVERIFY(reads > 30);
    QCOMPARE(session.disconnect(true, 5000), UaStatus::Good);
}

void tst_UaSecureChannel::passwordNeverOnTheWire_data()
{
    QTest::addColumn<int>("policy");
    QTest::addColumn<int>("mode");
    // Neither row encrypts its messages, so only the encryption of the password itself can hide
    // it. A SignAndEncrypt row would hide it in any case and prove nothing.
    QTest::newRow("None channel") << int(UaSecurityPolicy::Id::None) << int(UaSecurityMode::None);
    QTest::newRow("signed channel") << int(UaSecurityPolicy::Id::Aes256Sha256RsaPss) << int(UaSecurityMode::Sign);
}

void tst_UaSecureChannel::passwordNeverOnTheWire()
{
    QFETCH(int, policy);
    QFETCH(int, mode);
    PANEL_REQUIRE_PROGRAM("socat", "socat");
    // socat relays the exchange and dumps every byte it carries.
    const quint16 port = freePort();
    QTemporaryDir folder;
    // Declared after the folder and so destroyed before it: when a check fails and returns early,
    // the process is killed before its dump file is removed.
    QProcess relay;
    relay.setStandardErrorFile(folder.filePath(QStringLiteral("dump.txt")));
    relay.start(QStringLiteral("socat"),
                { QStringLiteral("-x"), QStringLiteral("TCP-LISTEN:%1,bind=127.0.0.1,reuseaddr,fork").arg(port),
                  QStringLiteral("TCP:127.0.0.1:%1").arg(m_server.port()) });
    QVERIFY(relay.waitForStarted());
    // waitForStarted() only tells that the program runs, not that it listens yet.
    QTest::qWait(300);

    UaSessionSettings s = settings(UaSecurityPolicy::Id(policy), UaSecurityMode(mode),
                                   QStringLiteral("opc.tcp://127.0.0.1:%1").arg(port));
    s.identity.kind = UaIdentity::Kind::UserName;
    s.identity.userName = "operator";
    s.identity.password = "Tr0ub4dor";
    UaSession session;
    QCOMPARE(UaText::statusText(session.connect(s, nullptr)), UaText::statusText(UaStatus::Good));
    uint32_t status = 0;
    QCOMPARE(readSpeed(session, &status), 1.5);
    QCOMPARE(session.disconnect(true, 5000), UaStatus::Good);
    // The relay ends before the dump is opened; reading earlier could search an incomplete file.
    relay.terminate();
    relay.waitForFinished();

    QFile dump(folder.filePath(QStringLiteral("dump.txt")));
    QVERIFY(dump.open(QIODevice::ReadOnly));
    const QByteArray bytes = dump.readAll();
    // An empty dump would pass the two searches below, so the exchange has to be seen in it first.
    QVERIFY2(bytes.contains("4f 50 4e"), "the relay dumped no exchange");   // "OPN"
    const QByteArray password("Tr0ub4dor");
    QVERIFY(!bytes.contains(password));
    // Written the way the dump shows bytes, lower case with spaces between: "Tr0" would read 54 72
    // 30.
    QVERIFY(!bytes.contains(password.toHex(' ')));
    // The wrong password is refused.
    s.identity.password = "wrong";
    UaSession refused;
    QVERIFY(UaStatus::isBad(refused.connect(s, nullptr)));
}

void tst_UaSecureChannel::stoppedServerEndsSession()
{
    UaSession session;
    // Written by the status callback and read here; atomic, so the test need not know which thread
    // the callback runs on.
    std::atomic<int> last{ -1 };
    QCOMPARE(session.connect(settings(UaSecurityPolicy::Id::None, UaSecurityMode::None),
                             [&](UaConnectionStatus s) { last = int(s); }),
             UaStatus::Good);
    // Compared without waiting: Connected has to be reported by the time connect() returns.
    QCOMPARE(last.load(), int(UaConnectionStatus::Connected));
    QVERIFY2(m_server.stopServing(), qPrintable(m_server.errorString()));
    // No read is made while waiting, so the session has to notice the loss by itself.
    QTRY_COMPARE_WITH_TIMEOUT(last.load(), int(UaConnectionStatus::ConnectionErrorApiReconnect), 15000);
    uint32_t status = 0;
    readSpeed(session, &status);
    QVERIFY(UaStatus::isBad(status));
    // The server comes back for whatever runs next. No reconnect is awaited, so disconnect() must
    // return Good whether or not one has happened by then.
    QVERIFY2(m_server.startServing(), qPrintable(m_server.errorString()));
    QCOMPARE(session.disconnect(true, 2000), UaStatus::Good);
    QCOMPARE(last.load(), int(UaConnectionStatus::Disconnected));
}

QTEST_GUILESS_MAIN(tst_UaSecureChannel)
#include "tst_UaSecureChannel.moc"
