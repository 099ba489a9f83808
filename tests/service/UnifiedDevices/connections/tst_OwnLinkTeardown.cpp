// Devices that talk over a link of their own (the S7 Ethernet client inside
// the device) next to devices on links the registry makes (a PPI line, a free
// TCP socket): the whole device manager is built from a project, polls real
// peers (the snap7 server, the PPI double on a pseudo-terminal) and is then
// stopped and deleted as the service does at every orderly quit. Every link
// has exactly one owner, so AddressSanitizer sees no freed object read.
#include "CommInterFace.h"
#include "ConnectFileReader.h"
#include "HMIMetaInfo.h"
#include "PanelRootDir.h"
#include "PeerProcess.h"
#include "ProjectBuilder.h"
#include "PtyPair.h"
#include "ReadInfo.h"
#include "RequirePeer.h"
#include "RuntimeUDManager.h"
#include "RuntimeUDRegistry.h"
#include "S7TestServer.h"
#include "TagDefinition.h"
#include "TagNode.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QResource>
#include <QTcpServer>
#include <QtEndian>
#include <QtTest>

#include <memory>

namespace {

// The three ids tie the project records in description() to the tags and to the registry lookups,
// so a changed id has to reach both sides through these constants.
constexpr int S7Id = 1;
constexpr int PpiId = 2;
constexpr int FreeTcpId = 3;
// It bounds both the retry loop and the wait for a single answer in readSucceeds(), so a last try
// begun just before the limit can stretch one call to nearly 16 seconds.
constexpr int WaitMs = 8000;

QJsonArray pair(const char *name, const QJsonValue &value)
{
    QJsonArray entry;
    entry.append(QString::fromLatin1(name));
    entry.append(value);
    return entry;
}

// The tag keeps its value low byte first, so a peer word stored as bytes 12 34 must arrive as 34
// 12 to give 0x1234. Fewer than two bytes give 0, which differs from both expected values and so
// fails the comparison.
quint16 wordOf(const UDRuntime::TagNode *tag)
{
    const QByteArray bytes = tag->readDataCopy();   // the polling thread may be writing it
    return bytes.size() >= 2 ? qFromLittleEndian<quint16>(bytes.constData()) : 0;
}

} // namespace

class tst_OwnLinkTeardown : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void pollsThenStopsAndDeletesClean();

private:
    // Tag updates are dropped because the test reads the error and data of each tag directly.
    static void ignore(void *, const TagUpdateInfo *) {}
    QJsonObject description() const;
    UDRuntime::TagNode *makeTag(RuntimeUDRegistry *registry, int id, int connectionId, const QString &address);
    bool readSucceeds(CommInterFace *face, UDRuntime::TagNode *tag);

    PanelRootDir m_root;
    PtyPair m_pty;
    // Created late, since the command line needs the path of the second pseudo-terminal end, which
    // is asked for only after m_pty has started.
    std::unique_ptr<PeerProcess> m_ppi;
    S7TestServer m_s7;
    // It only listens: no tag is bound to the free TCP connection, which is there to be built,
    // started and torn down beside the others.
    QTcpServer m_freePeer;
    QTemporaryDir m_project;
};

// The S7 and free TCP ports are taken from the running servers, so this may be called only after
// initTestCase() has started both. The PPI record carries no line settings of its own; these stand
// in the physical record for the same COM1.
QJsonObject tst_OwnLinkTeardown::description() const
{
    const QJsonArray records{
        QJsonObject{ { "kind", "physical" }, { "port", "COM1" }, { "type", "SerialPort" },
                     { "properties", QJsonArray{ pair("baudRate", 115200), pair("parity", QStringLiteral("None")),
                                                 pair("timeout", 300) } } },
        QJsonObject{ { "id", S7Id }, { "name", "S7 PLC" }, { "port", "Ethernet" }, { "driver", "Siemens S7-300(ETHERNET)" },
                     { "properties", QJsonArray{ pair("IP_Address", QStringLiteral("127.0.0.1")), pair("Port", m_s7.port()),
                                                 pair("timeout", 500), pair("resendCounts", 1) } } },
        QJsonObject{ { "id", PpiId }, { "name", "PPI PLC" }, { "port", "COM1" }, { "driver", "SIEMENS_S7_200" },
                     { "properties", QJsonArray{ pair("stationNum", 2), pair("timeout", 300), pair("resendCounts", 1) } } },
        QJsonObject{ { "id", FreeTcpId }, { "name", "Script TCP" }, { "port", "Ethernet" }, { "driver", "Free TCP protocol" },
                     { "properties", QJsonArray{ pair("IP_Address", QStringLiteral("127.0.0.1")),
                                                 pair("Port", int(m_freePeer.serverPort())), pair("timeout", 200) } } },
    };
    return QJsonObject{ { "connections", QJsonObject{ { "version", 2 }, { "records", records } } } };
}

// The registry creates the node from the definition. byteLength has to match the 16-bit type, as
// wordOf() needs two bytes.
UDRuntime::TagNode *tst_OwnLinkTeardown::makeTag(RuntimeUDRegistry *registry, int id, int connectionId,
                                                 const QString &address)
{
    TagDefinition def;
    def.tagId = id;
    def.dataType = TagType_UInt16;
    def.connectionId = connectionId;
    def.byteLength = 2;
    def.cycleTime = 100;
    def.name = QStringLiteral("tag%1").arg(id);
    def.addressText = address;
    return registry->createTagNode(def);
}

// Repeats a one-time read until one succeeds or the time is up, because the first tries may fail
// while a link is still coming up. A try counts only if the request is accepted with 0, the error
// leaves its pending value, and the final error equals a default Error.
bool tst_OwnLinkTeardown::readSucceeds(CommInterFace *face, UDRuntime::TagNode *tag)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < WaitMs) {
        ReadInfo info;
        info.op = CmdOP_OnceRead;
        // Pending is (1, 4) until the answer or the failure lands.
        if (face->readTag(tag, info) == 0
            && QTest::qWaitFor([tag] { return tag->readError != UDRuntime::Error(1, 4); }, WaitMs)
            && tag->readError == UDRuntime::Error())
            return true;
        // qWait keeps the event loop running during the pause, which a plain sleep would not do.
        QTest::qWait(50);
    }
    return false;
}

void tst_OwnLinkTeardown::initTestCase()
{
    QString why;
    if (!S7TestServer::available(&why))
        PANEL_MISSING_PEER(why);
    QVERIFY(m_root.isValid());
    QVERIFY2(m_s7.start(), qPrintable(m_s7.errorString()));
    // These two bytes are the word that the S7 tag must later read as 0x1234.
    QVERIFY(m_s7.set(QStringLiteral("DB1"), 0, QByteArray::fromHex("1234")));
    QVERIFY2(m_pty.start(), qPrintable(m_pty.errorString()));
    // The pseudo-terminal has to run first, as its first end becomes the target of the serial
    // device name inside the panel root while the double opens the second end.
    QVERIFY(m_root.link(QStringLiteral("/dev/ttyS1"), m_pty.first()));
    m_ppi = std::make_unique<PeerProcess>(QStringLiteral("/usr/bin/python3"),
                                          QStringList{ QStringLiteral(PANEL_PPI_DOUBLE), m_pty.second(), QStringLiteral("2") });
    QVERIFY2(m_ppi->start(), qPrintable(m_ppi->errorString()));
    QVERIFY(m_ppi->request(QStringLiteral("set V 20 ABCD")).startsWith(QLatin1String("ok")));
    QVERIFY(m_freePeer.listen(QHostAddress::LocalHost));
}

// Qt Test runs this even when initTestCase() ended early, hence the null check. The double is told
// to quit and released before its pseudo-terminal is stopped.
void tst_OwnLinkTeardown::cleanupTestCase()
{
    if (m_ppi)
        m_ppi->writeLine(QStringLiteral("quit"));
    m_ppi.reset();
    m_pty.stop();
    m_s7.stop();
    HMIMetaInfo::setProjectPath(QString());
}

void tst_OwnLinkTeardown::pollsThenStopsAndDeletesClean()
{
    HMIMetaInfo::setProjectPath(m_project.path());
    QString error;
    QVERIFY2(ProjectBuilder().build(description(), m_project.path(), &error), qPrintable(error));
    RuntimeUDManager *manager =
        createRuntimeUDManager(m_project.path(), &ignore, this, qEnvironmentVariable("PANEL_TEST_BIN"));
    QVERIFY(manager);
    RuntimeUDRegistry *registry = manager->registry();
    CommInterFace *face = manager->commInterFace();

    const QString bin = m_project.filePath(QStringLiteral("runtime.bin"));
    // The connection data lies inside the built resource file, so it is registered just long
    // enough to copy connect.dat. The inner block closes the file before the resource is
    // unregistered.
    QVERIFY(QResource::registerResource(bin));
    QByteArray bytes;
    {
        QFile file(QStringLiteral(":/connect.dat"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        bytes = file.readAll();
    }
    QResource::unregisterResource(bin);
    ConnectFileReader reader(bytes);
    QVERIFY(reader.loadInto(*registry, nullptr));
    QVERIFY(registry->connection(S7Id));
    QVERIFY(registry->connection(PpiId));
    QVERIFY(registry->connection(FreeTcpId));

    // Both addresses point at what initTestCase() stored: offset 0 of DB1 holds 1234, and offset
    // 20 of V holds ABCD.
    UDRuntime::TagNode *s7 = makeTag(registry, 101, S7Id, QStringLiteral("133#0#-1"));   // DB1.DBW0
    UDRuntime::TagNode *ppi = makeTag(registry, 102, PpiId, QStringLiteral("41#20#-1"));   // VW20
    QVERIFY(s7 && ppi);
    face->startAllConnections();
    QVERIFY(readSucceeds(face, s7));
    QCOMPARE(wordOf(s7), quint16(0x1234));
    QVERIFY(readSucceeds(face, ppi));
    QCOMPARE(wordOf(ppi), quint16(0xABCD));

    // The orderly quit: every thread ends, then every device and link goes.
    face->stopAllConnections();
    // The registry and the interface were obtained from the manager and are not deleted here.
    // Neither they nor the tags may be used after this line.
    delete manager;
}

QTEST_GUILESS_MAIN(tst_OwnLinkTeardown)
#include "tst_OwnLinkTeardown.moc"
