/*
 * Checks how the client library makes its own certificates, decides on a server's certificate and
 * logs a user in, against real node-opcua servers. Before each test, and each row of a data table,
 * init() gives the client an empty program folder, so no certificate, trust entry or pin carries
 * over. A test then connects with a CertificateAnswer installed and compares three things: the
 * result code, how often the question was asked, and the files left below pkiclient or pkiuser.
 * The pinning tests also swap two servers at one port and read the log lines through OperatorLog.
 */
#include "BridgeBed.h"
#include "Configuration.h"
#include "OpcUaResult.h"
#include "RequirePeer.h"
#include "UaDiscoveryClient.h"
#include "UaTrace.h"

#include <QDateTime>
#include <QProcess>
#include <QtTest>

#include <sys/stat.h>

namespace {

// Answers the certificate question as told and counts the questions.
class CertificateAnswer : public COpcUaClientInterface::OpcUaCallBack
{
public:
    // The answers, as untrustedServerCertificate uses them: 0 accepts for this connection only, 1
    // accepts and stores the certificate in the trust list, 2 refuses.
    explicit CertificateAnswer(int answer) : m_answer(answer) {}
    int DataChangeCallBack(_OpcUaDataChangeMsg) override { return 0; }
    int ServerCertCallBack(_OpcUaCertificateMsg certificate) override
    {
        // Recorded before the answer is given, so a refused certificate can be looked up too. A
        // later question overwrites thumbprint and uri; asked keeps counting.
        ++asked;
        thumbprint = QString::fromStdString(certificate.thumbprint);
        uri = QString::fromStdString(certificate.applicationUri);
        return m_answer;
    }
    int asked = 0;
    QString thumbprint;
    QString uri;

private:
    int m_answer;
};

// The exit status is not passed on: callers judge by the text or by the files the program leaves.
// A program that cannot be started gives an empty text.
QString run(const QString &program, const QStringList &arguments, const QString &folder = QString())
{
    QProcess p;
    if (!folder.isEmpty())
        p.setWorkingDirectory(folder);
    // Error output is merged in, so a failed openssl call shows its reason where the text is
    // printed with a failed check.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, arguments);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAll());
}

QString certificateText(const QString &der)
{
    // -dates adds the notBefore= and notAfter= lines, which are easier to parse than the validity
    // block of -text; -noout leaves out the encoded certificate.
    return run(QStringLiteral("openssl"), { "x509", "-inform", "DER", "-in", der, "-noout", "-text", "-dates" });
}

int modeOf(const QString &path)
{
    struct stat st;
    // The mask drops the file type bits, so a regular file with mode 0100600 gives 0600. A path
    // that cannot be read gives -1, which equals no real mode.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

QStringList trustedFiles(const QString &appFolder)
{
    // A missing folder gives an empty list, the same as an empty one, so a test can expect
    // "nothing stored" without caring whether the client made the folder.
    return QDir(appFolder + QStringLiteral("/pkiclient/trusted/certs")).entryList(QDir::Files);
}

// The certificate a server offers, as its endpoints give it.
QByteArray offeredCertificate(const OpcUaTestServer &server)
{
    std::vector<UaEndpointDescription> endpoints;
    UaDiscoveryClient::getEndpoints(server.endpointUrl().toStdString(), 10000, endpoints);
    // The bytes are copied, because endpoints is gone on return. No endpoints give an empty array,
    // which is why the tests check the second certificate for being non-empty before they compare
    // it with the first.
    return endpoints.empty() ? QByteArray()
                             : QByteArray(reinterpret_cast<const char *>(endpoints.front().serverCertificate.data()),
                                          int(endpoints.front().serverCertificate.size()));
}

QString thumbprintOf(const QByteArray &der)
{
    // SHA-1 over the DER bytes in upper-case hex, 40 characters: the form the client uses for file
    // names in the trust list and in its log, so it can be compared directly.
    return QString::fromLatin1(QCryptographicHash::hash(der, QCryptographicHash::Sha1).toHex().toUpper());
}

QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    // A missing file and an empty file both give an empty array; firstUseElsewhereIsNoPass relies
    // on this to expect no pin at all.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The lines of the client's trace that reach the operator's log, while it lives.
class OperatorLog
{
public:
    OperatorLog()
    {
        // The hook holds this object's address, so the object must stay where it was made. Lower
        // numbers are the more severe levels here: Warning and below are kept, anything above is
        // dropped.
        UaTrace::setHook([this](int level, const std::string &line) {
            if (level <= UaTrace::Warning)
                lines << QString::fromStdString(line);
        });
    }
    // The hook is cleared, not set back to an earlier one, so two of these must not overlap in
    // time.
    ~OperatorLog() { UaTrace::setHook(nullptr); }
    QStringList lines;
};

} // namespace

// The client library's certificates and security: its own certificate made on
// first use, each policy and mode, the trust decision on a server certificate
// (the user's answer, CA chains and revocation), user names and user
// certificates.
class tst_OpcUaClientSecurity : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void markerExpansion_data();
    void markerExpansion();
    void firstSecuredConnectMakesCertificate();
    void eachPolicyAndModeReads_data();
    void eachPolicyAndModeReads();
    void withdrawnPoliciesRefused_data();
    void withdrawnPoliciesRefused();
    void untrustedServerCertificate_data();
    void untrustedServerCertificate();
    void pinnedServerCertificate_data();
    void pinnedServerCertificate();
    void firstUseElsewhereIsNoPass_data();
    void firstUseElsewhereIsNoPass();
    void certificateAuthorityAndRevocation();
    void userNames_data();
    void userNames();
    void userCertificate();

private:
    // A client of its own program folder (own certificate store).
    void freshProgramFolder();
    bool readsSpeed(COpcUaClientInterface &client);
    // The first and the second server of the pinning test take turns at one
    // address, each with its own key and the same application URI.
    bool serveAtPinnedAddress(OpcUaTestServer &server);

    BridgeBed m_bed;
    OpcUaTestServer m_firstServer;
    OpcUaTestServer m_secondServer;
    // The server now listening at the shared port, null until the first switch. It outlasts a
    // single test, so each pinning test begins by asking for the first server again.
    OpcUaTestServer *m_serving = nullptr;
    std::unique_ptr<QTemporaryDir> m_folder;
};

void tst_OpcUaClientSecurity::initTestCase()
{
    QString why;
    // openssl and the node-opcua peer are looked for before the start, so that a missing one is
    // reported as missing and not as a server that failed to start.
    PANEL_REQUIRE_PROGRAM("openssl", "openssl");
    if (!OpcUaTestServer::available(&why))
        PANEL_MISSING_PEER(why);
    QVERIFY2(m_bed.start(&why), qPrintable(why));
}

void tst_OpcUaClientSecurity::init()
{
    freshProgramFolder();
}

void tst_OpcUaClientSecurity::freshProgramFolder()
{
    // The new folder is made before reset() deletes the old one, so the two paths differ and
    // nothing of the last test can be found again.
    m_folder.reset(new QTemporaryDir);
    COpcUaClient::setAppPathForTesting(m_folder->path().toStdString());
}

bool tst_OpcUaClientSecurity::readsSpeed(COpcUaClientInterface &client)
{
    // The node is only a description and can be had without a connection, so on a refused client
    // it is the read that fails and makes this false; userNames counts on that.
    OpcUaNode *node = client.OpcUaGetUaNode("ns=1;s=Demo.Double", OpcUaType_Double);
    double value = 0;
    // Goes in as the room in value and comes back as the length read; a double has to give 8.
    int length = 8;
    return client.OpcUaGetValue(node, &value, length) == 0 && length == 8;
}

void tst_OpcUaClientSecurity::markerExpansion_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("expanded");
    QTest::newRow("config path") << "[ConfigPath]/pkiclient/own" << "/opt/panel" << "/opt/panel/pkiclient/own";
    QTest::newRow("no double slash") << "[ConfigPath]/pkiclient/own" << "/opt/panel/" << "/opt/panel/pkiclient/own";
    QTest::newRow("text before dropped") << "/somewhere/[ConfigPath]/x.der" << "/opt/panel" << "/opt/panel/x.der";
    QTest::newRow("application path") << "[ApplicationPath]/y.pem" << "/opt/panel" << "/opt/panel/y.pem";
    QTest::newRow("no marker") << "/etc/pki/z.der" << "/opt/panel" << "/etc/pki/z.der";
}

void tst_OpcUaClientSecurity::markerExpansion()
{
    QFETCH(QString, text);
    QFETCH(QString, folder);
    QFETCH(QString, expanded);
    // Both replacements run on each row, though a row has at most one marker: the one that finds
    // no marker of its own must leave the text alone. "/somewhere/[ConfigPath]/x.der" passes the
    // first unchanged and becomes "/opt/panel/x.der" in the second.
    const std::string once = Configuration::replaceApplicationPath(text.toStdString(), folder.toStdString());
    QCOMPARE(QString::fromStdString(Configuration::replaceConfigPath(once, folder.toStdString())), expanded);
}

void tst_OpcUaClientSecurity::firstSecuredConnectMakesCertificate()
{
    // Declared before the client, here and in the other tests, so that it is destroyed after it:
    // the client holds a pointer to the callback.
    CertificateAnswer trust(1);
    COpcUaClientInterface client;
    client.installOpcUaCallBack(&trust);
    _OpcUaClientConfig config = m_bed.config(3, 2);
    QCOMPARE(client.OpcUaConnect(config), 0);
    QVERIFY(readsSpeed(client));
    const QString der = m_folder->filePath(QStringLiteral("pkiclient/own/certs/HMIClient.der"));
    const QString key = m_folder->filePath(QStringLiteral("pkiclient/own/private/HMIClient.pem"));
    QVERIFY(QFile::exists(der));
    const QString text = certificateText(der);
    QVERIFY2(text.contains(QStringLiteral("Public-Key: (2048 bit)")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("CN = HMI_KR5500")));
    QVERIFY(text.contains(QStringLiteral("ST = Province")));
    QVERIFY(text.contains(QStringLiteral("C = CN")));
    QVERIFY(text.contains(QStringLiteral("URI:urn:HMI:Velantra::KR5500")));
    QVERIFY(text.contains(QStringLiteral("DNS:HMI_Client")));
    QVERIFY(text.contains(QStringLiteral("sha256WithRSAEncryption")));
    // The dot does not match a line break, so each capture ends with its own line.
    const QRegularExpression dates(QStringLiteral("notBefore=(.*)\\nnotAfter=(.*)\\n"));
    const QRegularExpressionMatch m = dates.match(text);
    QVERIFY(m.hasMatch());
    // simplified() turns the double space openssl puts before a one-digit day into one, as this
    // format needs. The C locale is named because the month names are English whatever the
    // machine's language.
    const QString format = QStringLiteral("MMM d HH:mm:ss yyyy 'GMT'");
    const QDateTime from = QLocale::c().toDateTime(m.captured(1).simplified(), format);
    const QDateTime to = QLocale::c().toDateTime(m.captured(2).simplified(), format);
    QVERIFY(from.isValid() && to.isValid());
    // 157680000 seconds are 5 × 365 days of 86400 seconds, so leap days are not added. Two minutes
    // either way are allowed.
    QVERIFY(qAbs(from.secsTo(to) - 157680000) < 120);
    // The private key may be read and written by its owner alone, and the folder around it opened
    // by its owner alone.
    QCOMPARE(modeOf(key), 0600);
    QCOMPARE(modeOf(QFileInfo(key).path()), 0700);
    QCOMPARE(trust.asked, 1);
    QVERIFY(trustedFiles(m_folder->path()).contains(trust.thumbprint + QStringLiteral(".der")));
    QCOMPARE(trust.uri, QStringLiteral("urn:panel-test:opcua-server"));

    // The next connection takes the same certificate and, now trusted, asks nothing.
    QFile first(der);
    QVERIFY(first.open(QIODevice::ReadOnly));
    const QByteArray before = first.readAll();
    COpcUaClientInterface again;
    again.installOpcUaCallBack(&trust);
    QCOMPARE(again.OpcUaConnect(config), 0);
    QCOMPARE(trust.asked, 1);
    QFile second(der);
    QVERIFY(second.open(QIODevice::ReadOnly));
    QCOMPARE(second.readAll(), before);
}

void tst_OpcUaClientSecurity::eachPolicyAndModeReads_data()
{
    QTest::addColumn<int>("policy");
    QTest::addColumn<int>("mode");
    // Indexed by the client's policy number. The first three are blank because the loop starts at
    // 3; policies 1 and 2 have their own test, where they are refused.
    const char *names[] = { "", "", "", "Basic256Sha256", "Aes128_Sha256_RsaOaep", "Aes256_Sha256_RsaPss" };
    for (int policy = 3; policy <= 5; ++policy) {
        QTest::newRow(qPrintable(QStringLiteral("%1 Sign").arg(names[policy]))) << policy << 1;
        QTest::newRow(qPrintable(QStringLiteral("%1 SignAndEncrypt").arg(names[policy]))) << policy << 2;
    }
}

void tst_OpcUaClientSecurity::eachPolicyAndModeReads()
{
    QFETCH(int, policy);
    QFETCH(int, mode);
    // Answer 0 is enough for a connection and stores nothing. The program folder is new for each
    // row, so the client has to make its own certificate for each policy and mode.
    CertificateAnswer trust(0);
    COpcUaClientInterface client;
    client.installOpcUaCallBack(&trust);
    _OpcUaClientConfig config = m_bed.config(policy, mode);
    QCOMPARE(client.OpcUaConnect(config), 0);
    QVERIFY(readsSpeed(client));
    QCOMPARE(client.OpcUaDisConnect(), 0);
}

void tst_OpcUaClientSecurity::withdrawnPoliciesRefused_data()
{
    QTest::addColumn<int>("policy");
    QTest::newRow("Basic128Rsa15") << 1;
    QTest::newRow("Basic256") << 2;
}

void tst_OpcUaClientSecurity::withdrawnPoliciesRefused()
{
    QFETCH(int, policy);
    QStringList lines;
    UaTrace::setHook([&lines](int, const std::string &line) { lines << QString::fromStdString(line); });
    COpcUaClientInterface client;
    _OpcUaClientConfig config = m_bed.config(policy, 2);
    QCOMPARE(client.OpcUaConnect(config), 1);
    UaTrace::setHook(nullptr);
    // Exactly one line has to name the reason: the result 1 alone would also fit a server that
    // could not be reached.
    QCOMPARE(lines.filter(QStringLiteral("refused (SHA-1, withdrawn)")).size(), 1);
    // No pkiclient folder means the policy was turned down before the client made a certificate
    // for itself.
    QVERIFY(!QFileInfo::exists(m_folder->filePath(QStringLiteral("pkiclient"))));
}

void tst_OpcUaClientSecurity::untrustedServerCertificate_data()
{
    QTest::addColumn<int>("answer");   // -1: no callback
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("stored");
    QTest::newRow("no callback") << -1 << 23 << false;
    QTest::newRow("this connection only") << 0 << 0 << false;
    QTest::newRow("trust and store") << 1 << 0 << true;
    QTest::newRow("refuse") << 2 << 23 << false;
}

void tst_OpcUaClientSecurity::untrustedServerCertificate()
{
    QFETCH(int, answer);
    QFETCH(int, result);
    QFETCH(bool, stored);
    CertificateAnswer callback(answer);
    COpcUaClientInterface client;
    // For -1 no callback is installed, and the client has to refuse by itself, with the same
    // result 23 and text as when the user refuses.
    if (answer >= 0)
        client.installOpcUaCallBack(&callback);
    _OpcUaClientConfig config = m_bed.config(4, 2);
    QCOMPARE(client.OpcUaConnect(config), result);
    if (result != 0)
        QCOMPARE(BridgeBed::errorText(client), QString::fromUtf8(OpcUaResult::TextServerCertificate));
    QCOMPARE(client.OpcUaGetConnectStatus() == 1, result == 0);
    // The whole list is compared, so a certificate accepted for one connection only must leave no
    // file behind, and a stored one exactly one, named by its thumbprint.
    QCOMPARE(trustedFiles(m_folder->path()),
             stored ? QStringList{ callback.thumbprint + QStringLiteral(".der") } : QStringList());
}

bool tst_OpcUaClientSecurity::serveAtPinnedAddress(OpcUaTestServer &server)
{
    // Port 0 means neither server was started yet. The first picks a port and stops listening,
    // then the second is started on that same port and stopped as well. Both now exist with their
    // keys, and neither listens.
    if (m_firstServer.port() == 0) {
        if (!m_firstServer.start(BridgeBed::space()) || !m_firstServer.stopServing()
            || !m_secondServer.start(BridgeBed::space(), {}, m_firstServer.port()) || !m_secondServer.stopServing())
            return false;
    }
    if (m_serving == &server)
        return true;
    OpcUaTestServer &other = &server == &m_firstServer ? m_secondServer : m_firstServer;
    // The other server has to let go of the port before this one can take it. On the first call
    // the other is already idle, and stopping it again must still succeed.
    if (!other.stopServing() || !server.startServing())
        return false;
    m_serving = &server;
    return true;
}

void tst_OpcUaClientSecurity::pinnedServerCertificate_data()
{
    QTest::addColumn<QString>("step");   // what the operator does once the server was refused
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("pinnedSecond");
    // Result 23 is a refusal. pinnedSecond tells whether the last connection replaces the pin:
    // only removing the pin makes the second server a first use again, with a new question and a
    // new pin. A certificate put into the trust list by hand is accepted while the old pin stays.
    QTest::newRow("nothing") << "" << 23 << false;
    QTest::newRow("pin removed") << "remove pin" << 0 << true;
    QTest::newRow("renewed certificate put into the trust list") << "trust second" << 0 << false;
    QTest::newRow("pin file damaged") << "damage pin" << 23 << false;
}

void tst_OpcUaClientSecurity::pinnedServerCertificate()
{
    QFETCH(QString, step);
    QFETCH(int, result);
    QFETCH(bool, pinnedSecond);
    QVERIFY2(serveAtPinnedAddress(m_firstServer),
             qPrintable(m_firstServer.errorString() + m_secondServer.errorString()));
    const QByteArray first = offeredCertificate(m_firstServer);
    _OpcUaClientConfig config = m_bed.config(3, 2);
    // config() filled in the address of the bed's own server; these tests need the shared port of
    // the two pinning servers.
    std::snprintf(config.endpointUrl, sizeof config.endpointUrl, "%s",
                  m_firstServer.endpointUrl().toLatin1().constData());
    const QString pin =
        m_folder->filePath(QStringLiteral("pkiclient/pinned/127.0.0.1%3A%1.der").arg(m_firstServer.port()));
    CertificateAnswer trust(1);
    {
        COpcUaClientInterface client;
        client.installOpcUaCallBack(&trust);
        QCOMPARE(client.OpcUaConnect(config), 0);
    }
    QCOMPARE(trust.asked, 1);
    QCOMPARE(contentsOf(pin), first);
    QCOMPARE(trustedFiles(m_folder->path()), QStringList{ thumbprintOf(first) + ".der" });

    // Another key at the same address, the same URI: refused without a
    // question, once in the operator's log however often it is tried.
    QVERIFY(serveAtPinnedAddress(m_secondServer));
    const QByteArray second = offeredCertificate(m_secondServer);
    QVERIFY(!second.isEmpty() && second != first);
    // Counting starts anew here, so that the later look for activateSession covers the two refused
    // attempts and nothing before them.
    QVERIFY(m_secondServer.resetStats());
    {
        OperatorLog log;
        COpcUaClientInterface client;
        client.installOpcUaCallBack(&trust);
        for (int attempt = 0; attempt < 2; ++attempt) {
            QCOMPARE(client.OpcUaConnect(config), 23);
            QCOMPARE(BridgeBed::errorText(client), QString::fromUtf8(OpcUaResult::TextServerCertificate));
        }
        // The two filters in a row keep lines that name both thumbprints, the pinned one and the
        // offered one, so the operator can tell which certificate was expected and which came.
        const QStringList refusals = log.lines.filter(thumbprintOf(first)).filter(thumbprintOf(second));
        QCOMPARE(refusals.size(), 1);
        QVERIFY2(refusals.first().contains(pin), qPrintable(refusals.first()));
    }
    QCOMPARE(trust.asked, 1);
    QVERIFY(!m_secondServer.stats().contains(QStringLiteral("activateSession")));
    QCOMPARE(contentsOf(pin), first);
    QCOMPARE(trustedFiles(m_folder->path()), QStringList{ thumbprintOf(first) + ".der" });

    if (step == QLatin1String("remove pin")) {
        QVERIFY(QFile::remove(pin));
    } else if (step == QLatin1String("trust second")) {
        // The name is not a thumbprint, so the client has to recognise the certificate by its
        // contents. The file object ends with this branch, which writes its buffer out before the
        // connection below.
        QFile renewed(m_folder->filePath(QStringLiteral("pkiclient/trusted/certs/renewed.der")));
        QVERIFY(renewed.open(QIODevice::WriteOnly) && renewed.write(second) == second.size());
    } else if (step == QLatin1String("damage pin")) {
        QFile damaged(pin);
        QVERIFY(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate) && damaged.write("not a certificate") > 0);
    }
    // Read after the step, so in the damaged row the expected contents are the damaged ones: a pin
    // that cannot be read counts as a mismatch and is neither repaired nor replaced.
    const QByteArray pinBefore = contentsOf(pin);
    COpcUaClientInterface client;
    client.installOpcUaCallBack(&trust);
    QCOMPARE(client.OpcUaConnect(config), result);
    QCOMPARE(readsSpeed(client), result == 0);
    QCOMPARE(contentsOf(pin), pinnedSecond ? second : pinBefore);
    QCOMPARE(trust.asked, pinnedSecond ? 2 : 1);
}

void tst_OpcUaClientSecurity::firstUseElsewhereIsNoPass_data()
{
    QTest::addColumn<QString>("elsewhere");   // the host the impostor is first met at
    QTest::addColumn<bool>("firstUse");        // whether it is trusted there
    // The same listener under an address of its own: another endpoint.
    QTest::newRow("another endpoint") << "127.0.0.2" << true;
    // The pinned server under another spelling: the same pin.
    QTest::newRow("another name of the pinned endpoint") << "localhost" << false;
}

// A certificate trusted on first use at one endpoint (and so stored in the
// trust list) passes nowhere else: back at the endpoint pinned to another
// certificate it is refused, both thumbprints logged.
void tst_OpcUaClientSecurity::firstUseElsewhereIsNoPass()
{
    QFETCH(QString, elsewhere);
    QFETCH(bool, firstUse);
    QVERIFY2(serveAtPinnedAddress(m_firstServer),
             qPrintable(m_firstServer.errorString() + m_secondServer.errorString()));
    const QByteArray first = offeredCertificate(m_firstServer);
    const quint16 port = m_firstServer.port();
    _OpcUaClientConfig atA = m_bed.config(3, 2);
    std::snprintf(atA.endpointUrl, sizeof atA.endpointUrl, "opc.tcp://127.0.0.1:%u", unsigned(port));
    _OpcUaClientConfig atB = atA;
    std::snprintf(atB.endpointUrl, sizeof atB.endpointUrl, "opc.tcp://%s:%u", qPrintable(elsewhere), unsigned(port));
    const QString pinA = m_folder->filePath(QStringLiteral("pkiclient/pinned/127.0.0.1%3A%1.der").arg(port));
    // Filled in two steps: %1 takes the host and %2 the port, while %3 stays. For localhost no
    // such file may appear, because that endpoint shares the pin kept under 127.0.0.1.
    const QString pinB = m_folder->filePath(QStringLiteral("pkiclient/pinned/%1%3A%2.der").arg(elsewhere).arg(port));
    CertificateAnswer trust(1);
    {
        COpcUaClientInterface client;
        client.installOpcUaCallBack(&trust);
        QCOMPARE(client.OpcUaConnect(atA), 0);
    }
    QCOMPARE(contentsOf(pinA), first);

    QVERIFY(serveAtPinnedAddress(m_secondServer));
    const QByteArray second = offeredCertificate(m_secondServer);
    QVERIFY(!second.isEmpty() && second != first);
    const QString both = thumbprintOf(first) + QLatin1Char('|') + thumbprintOf(second);
    auto refusalsIn = [&](const QStringList &lines) {
        return lines.filter(thumbprintOf(first)).filter(thumbprintOf(second));
    };
    {
        OperatorLog log;
        COpcUaClientInterface client;
        client.installOpcUaCallBack(&trust);
        QCOMPARE(client.OpcUaConnect(atB), firstUse ? 0 : 23);
        QCOMPARE(refusalsIn(log.lines).size(), firstUse ? 0 : 1);
    }
    QCOMPARE(trust.asked, firstUse ? 2 : 1);
    QCOMPARE(contentsOf(pinB), firstUse ? second : QByteArray());
    QCOMPARE(trustedFiles(m_folder->path()).contains(thumbprintOf(second) + ".der"), firstUse);

    // Back at the pinned endpoint, the impostor gets no session.
    QVERIFY(m_secondServer.resetStats());
    OperatorLog log;
    COpcUaClientInterface client;
    client.installOpcUaCallBack(&trust);
    // In the localhost row the same mismatch was already logged by the earlier client; this new
    // client has to log it again, as the count of 1 below asks.
    QCOMPARE(client.OpcUaConnect(atA), 23);
    QCOMPARE(BridgeBed::errorText(client), QString::fromUtf8(OpcUaResult::TextServerCertificate));
    const QStringList refusals = refusalsIn(log.lines);
    QVERIFY2(refusals.size() == 1 && refusals.first().contains(pinA), qPrintable(both + log.lines.join('\n')));
    QVERIFY(!m_secondServer.stats().contains(QStringLiteral("activateSession")));
    QCOMPARE(contentsOf(pinA), first);
}

void tst_OpcUaClientSecurity::certificateAuthorityAndRevocation()
{
    // A CA of the test signs a server certificate; node-opcua serves with it.
    QTemporaryDir ca;
    const QString dir = ca.path();
    QFile conf(ca.filePath(QStringLiteral("ca.cnf")));
    QVERIFY(conf.open(QIODevice::WriteOnly));
    // The paths are relative, so the openssl calls run with the CA's folder as their working
    // directory. cRLSign in ca_ext is needed for the revocation list later on, and the URI in
    // subjectAltName has to equal the --uri given to the server.
    conf.write("[ca]\ndefault_ca=test\n[test]\ndir=.\ndatabase=index.txt\nnew_certs_dir=.\ncertificate=ca.pem\n"
               "private_key=ca.key\nserial=serial\ncrlnumber=crlnumber\ndefault_md=sha256\ndefault_days=30\n"
               "default_crl_days=30\npolicy=any\n[any]\ncommonName=supplied\n"
               "[server]\nbasicConstraints=critical,CA:FALSE\n"
               "keyUsage=critical,digitalSignature,nonRepudiation,keyEncipherment,dataEncipherment\n"
               "extendedKeyUsage=serverAuth,clientAuth\nsubjectAltName=URI:urn:panel-test:ca-server,DNS:localhost,"
               "IP:127.0.0.1\n[ca_ext]\nbasicConstraints=critical,CA:TRUE\nkeyUsage=critical,keyCertSign,cRLSign\n"
               "subjectKeyIdentifier=hash\n");
    conf.close();
    // openssl ca keeps its records in these files and expects them to exist: an empty index, the
    // next serial number and the next number for a revocation list.
    QFile(ca.filePath(QStringLiteral("index.txt"))).open(QIODevice::WriteOnly);
    QFile serial(ca.filePath(QStringLiteral("serial")));
    QVERIFY(serial.open(QIODevice::WriteOnly));
    serial.write("1000\n");
    serial.close();
    QFile crlNumber(ca.filePath(QStringLiteral("crlnumber")));
    QVERIFY(crlNumber.open(QIODevice::WriteOnly));
    crlNumber.write("01\n");
    crlNumber.close();
    const QString openssl = QStringLiteral("openssl");
    // A self-signed CA, a key with a request for the server, the CA's signature, then a DER copy.
    // -nodes and -batch keep openssl from asking for a passphrase or a confirmation.
    run(openssl, { "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.pem", "-days", "30",
                   "-subj", "/CN=Panel Test CA", "-config", "ca.cnf", "-extensions", "ca_ext" },
        dir);
    run(openssl, { "req", "-newkey", "rsa:2048", "-nodes", "-keyout", "server.key", "-out", "server.csr", "-subj",
                   "/CN=panel test server" },
        dir);
    run(openssl, { "ca", "-batch", "-config", "ca.cnf", "-in", "server.csr", "-out", "server.pem", "-extensions",
                   "server", "-notext" },
        dir);
    run(openssl, { "x509", "-in", "server.pem", "-outform", "DER", "-out", "server.der" }, dir);
    // Each step feeds the next, so this last file stands for the success of them all.
    QVERIFY2(QFile::exists(ca.filePath(QStringLiteral("server.der"))), "openssl could not make the server certificate");
    OpcUaTestServer server;
    QVERIFY2(server.start(BridgeBed::space(), { "--cert", ca.filePath("server.pem"), "--key", ca.filePath("server.key"),
                                                "--uri", "urn:panel-test:ca-server" }),
             qPrintable(server.errorString()));

    // The CA in the trust list: the server is trusted without a question.
    QDir().mkpath(m_folder->filePath(QStringLiteral("pkiclient/trusted/certs")));
    QVERIFY(QFile::copy(ca.filePath("ca.pem"), m_folder->filePath(QStringLiteral("pkiclient/trusted/certs/ca.pem"))));
    // Answer 2 would refuse, so a connection that succeeds cannot owe it to the callback, and the
    // count of 0 shows it was not even asked.
    CertificateAnswer refuse(2);
    _OpcUaClientConfig config = m_bed.config(3, 2);
    std::snprintf(config.endpointUrl, sizeof config.endpointUrl, "%s", server.endpointUrl().toLatin1().constData());
    {
        COpcUaClientInterface client;
        client.installOpcUaCallBack(&refuse);
        QCOMPARE(client.OpcUaConnect(config), 0);
        QVERIFY(readsSpeed(client));
        QCOMPARE(refuse.asked, 0);
    }
    // Once the CA revokes it, the server is refused, without a question.
    run(openssl, { "ca", "-config", "ca.cnf", "-revoke", "server.pem" }, dir);
    run(openssl, { "ca", "-config", "ca.cnf", "-gencrl", "-out", "ca.crl" }, dir);
    QDir().mkpath(m_folder->filePath(QStringLiteral("pkiclient/trusted/crl")));
    QVERIFY(QFile::copy(ca.filePath("ca.crl"), m_folder->filePath(QStringLiteral("pkiclient/trusted/crl/ca.crl"))));
    COpcUaClientInterface client;
    client.installOpcUaCallBack(&refuse);
    QCOMPARE(client.OpcUaConnect(config), 23);
    QCOMPARE(refuse.asked, 0);
    server.stop();
}

void tst_OpcUaClientSecurity::userNames_data()
{
    QTest::addColumn<int>("policy");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("result");
    QTest::newRow("right, encrypted channel") << 5 << 2 << "Tr0ub4dor" << 0;
    // A wrong password gives 1, the general failure to connect, not the 23 of a certificate that
    // is not trusted.
    QTest::newRow("wrong, encrypted channel") << 5 << 2 << "wrong" << 1;
    QTest::newRow("right, channel without security") << 0 << 0 << "Tr0ub4dor" << 0;
}

void tst_OpcUaClientSecurity::userNames()
{
    QFETCH(int, policy);
    QFETCH(int, mode);
    QFETCH(QString, password);
    QFETCH(int, result);
    CertificateAnswer trust(0);
    COpcUaClientInterface client;
    client.installOpcUaCallBack(&trust);
    // Identity 1 sends the name and password. config() copies the password, so the temporary array
    // may end with this statement.
    _OpcUaClientConfig config = m_bed.config(policy, mode, 1, "operator", password.toLatin1().constData());
    QCOMPARE(client.OpcUaConnect(config), result);
    QCOMPARE(readsSpeed(client), result == 0);
}

void tst_OpcUaClientSecurity::userCertificate()
{
    CertificateAnswer trust(0);
    // Identity 2 logs in with a user certificate, which the client makes by itself in pkiuser,
    // apart from its application certificate in pkiclient.
    _OpcUaClientConfig config = m_bed.config(3, 2, 2, "");
    {
        COpcUaClientInterface client;
        client.installOpcUaCallBack(&trust);
        QCOMPARE(client.OpcUaConnect(config), 0);
        QVERIFY(readsSpeed(client));
    }
    const QString der = m_folder->filePath(QStringLiteral("pkiuser/own/certs/user.der"));
    const QString key = m_folder->filePath(QStringLiteral("pkiuser/own/private/user.pem"));
    const QString text = certificateText(der);
    QVERIFY2(text.contains(QStringLiteral("CN = Authenticated")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("URI:UserCertificate")));
    QCOMPARE(modeOf(key), 0600);

    // Its key gone, a new pair replaces both.
    QFile first(der);
    QVERIFY(first.open(QIODevice::ReadOnly));
    const QByteArray before = first.readAll();
    QVERIFY(QFile::remove(key));
    COpcUaClientInterface client;
    client.installOpcUaCallBack(&trust);
    QCOMPARE(client.OpcUaConnect(config), 0);
    QVERIFY(readsSpeed(client));
    QVERIFY(QFile::exists(key));
    QFile second(der);
    QVERIFY(second.open(QIODevice::ReadOnly));
    // The certificate file was still there, but it belongs to the lost key. Had it been kept
    // beside a new key the two would not match, so its contents have to change as well.
    QVERIFY(second.readAll() != before);
}

// Runs the tests with a QCoreApplication and no display. The moc file is included because the
// Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(tst_OpcUaClientSecurity)
#include "tst_OpcUaClientSecurity.moc"
