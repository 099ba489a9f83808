// The controller tags device over the tag-access library against the tag controller
// simulator: one container of fifty tags read in as many lists as the granted size
// needs, a refused name beside the others, names with their index applied and in the
// device's coding, refused indexed names remembered until a link fault, a link fault
// emptying the caches, writes taking their bytes in order, a bit written inside its
// word, and the verified connect refused (one asked for without a user or a password
// is refused at the panel, never made the plain one).
#include "AbstractCmd.h"
#include "CMDContainer.h"
#include "CX400TagsAccess.h"
#include "EipSimulatorPeer.h"
#include "EngineTags.h"
#include "ErrorToString.h"
#include "PhysicalDevice.h"
#include "TestDeviceManager.h"
#include "VelTagAccess.h"

#include <QTextCodec>
#include <QtEndian>
#include <QtTest>

using UDRuntime::CMDContainer;

namespace {

// Drives a tags device against a simulator started afresh for each test. A typical test sets tag
// values by text requests to the simulator, builds engine tags, has plan() turn them into one
// container, opens the physical device and passes the container to handleCmd(). Results are read
// from the tags, from the simulator's values and request log, and from the device's cache counts.
// Containers stay in m_out until cleanup(), and the library is started once for the whole run.
constexpr int DeviceId = 9;

// The four bytes of a DINT in a tag's read data, low byte first: 490 is 0x1EA, so dint(490) is ea
// 01 00 00.
QByteArray dint(qint32 v)
{
    QByteArray b(4, 0);
    qToLittleEndian<qint32>(v, b.data());
    return b;
}

} // namespace

class tst_CX400TagsAccess : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void indexedNames_data();
    void indexedNames();
    void fiftyTagsOneContainer();
    void refusedNameAmongOthers();
    void indexedNameAndCoding();
    void refusedIndexedNameRemembered();
    void linkFaultEmptiesCaches();
    void writesTakeBytesInOrder();
    void bitInsideItsWord();
    void verifiedConnect_data();
    void verifiedConnect();

private:
    // writeBit is the bit's number inside the word for CmdOP_WriteBit; the other operations leave
    // it at -1.
    CMDContainer *plan(CmdOPType op, std::vector<UDRuntime::TagNode *> tags, int writeBit = -1);
    bool open();

    std::unique_ptr<TestDeviceManager> m_manager;
    std::unique_ptr<EipSimulatorPeer> m_sim;
    std::unique_ptr<CX400TagsAccess> m_device;
    // Containers made for the running test: plan() adds to it, and cleanup() hands it to the
    // manager for release.
    QVector<CMDContainer *> m_out;
};

void tst_CX400TagsAccess::initTestCase()
{
    // The devices of the tests share this one start; if it fails, Qt Test runs none of the test
    // functions.
    QCOMPARE(InitializeCommunication(), 0);
}

void tst_CX400TagsAccess::cleanupTestCase()
{
    ExitCommunication();
}

void tst_CX400TagsAccess::init()
{
    m_manager = std::make_unique<TestDeviceManager>();
    m_manager->setDeviceRunning(DeviceId, true);
    m_sim = std::make_unique<EipSimulatorPeer>();
    QVERIFY2(m_sim->start(), qPrintable(m_sim->errorString()));
    m_device = std::make_unique<CX400TagsAccess>(DeviceId);
    m_device->setProperty("URLAddress", QString::fromLatin1(m_sim->target()));
}

void tst_CX400TagsAccess::cleanup()
{
    // The containers go first, while the device they were made for still exists; the device goes
    // before the simulator it may still be connected to.
    m_manager->releaseContainers(m_out);
    m_device.reset();
    m_sim.reset();
    m_manager.reset();
}

// Returns null unless makeCmd() succeeds and adds exactly one container, so a test that gets one
// knows its tags were not split over several. Callers do not free the result.
CMDContainer *tst_CX400TagsAccess::plan(CmdOPType op, std::vector<UDRuntime::TagNode *> tags, int writeBit)
{
    UDRuntime::CmdMakeInfo info;
    info.device = m_device.get();
    info.operationType = op;
    // Points into the local vector, which lives until plan() returns; the nodes belong to the test
    // and must live as long as it uses the container.
    info.tags = tags.data();
    info.tagCount = int(tags.size());
    info.writeBit = writeBit;
    const int before = m_out.size();
    if (!m_device->makeCmd(info, m_out, false) || m_out.size() != before + 1)
        return nullptr;
    return m_out.last();
}

bool tst_CX400TagsAccess::open()
{
    return m_device->physicalDevice()->open();
}

void tst_CX400TagsAccess::indexedNames_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("name");
    // The offset is added to the written index: 2 + 3 gives 5.
    QTest::newRow("member of an element") << "Recipe[2].Val" << 3 << "Recipe[5].Val";
    // With two indices the offset goes to the last one: 2 + 1 gives 3, and the 1 before it stays.
    QTest::newRow("last of two indices") << "Arr[1,2].X" << 1 << "Arr[1,3].X";
    // An index with no member after it is left as written, whatever the offset of 1 would make of
    // it.
    QTest::newRow("no member after") << "Arr[2]" << 1 << "Arr[2]";
    // 2 - 5 would be -3, so the written name is kept instead of a negative index.
    QTest::newRow("below zero") << "Recipe[2].Val" << -5 << "Recipe[2].Val";
    QTest::newRow("offset 0") << "Recipe[2].Val" << 0 << "Recipe[2].Val";
}

void tst_CX400TagsAccess::indexedNames()
{
    QFETCH(QString, address);
    QFETCH(int, offset);
    QFETCH(QString, name);
    auto tag = engineTag(1, address, QString(), TagType_Int32);
    tag->indexed = true;
    tag->indexOffset = offset;
    QCOMPARE(CX400TagsAccess::indexedName(tag.get()), name);
}

void tst_CX400TagsAccess::fiftyTagsOneContainer()
{
    // Asked for before open(), so that the connection is made under the small size; the packets
    // are held to 504 bytes below.
    QCOMPARE(m_sim->request(QStringLiteral("small")), QStringLiteral("ok"));
    std::vector<std::unique_ptr<UDRuntime::TagNode>> nodes;
    std::vector<UDRuntime::TagNode *> tags;
    for (int i = 0; i < 50; ++i) {
        nodes.push_back(engineTag(i + 1, QStringLiteral("T%1").arg(i), QString(), TagType_Int32));
        tags.push_back(nodes.back().get());
        // Each tag gets its own value, so data landing in the wrong tag shows: T49 must read 490.
        QCOMPARE(m_sim->request(QStringLiteral("set T%1 %2").arg(i).arg(i * 10)), QStringLiteral("ok"));
    }
    CMDContainer *c = plan(CmdOP_Read, tags);
    QVERIFY(c);
    QVERIFY(open());
    // Reading the log also empties it, so requests sent while connecting are not counted below.
    m_sim->requests();
    QVERIFY(m_device->handleCmd(*c));
    QVERIFY2(m_device->listCount() >= 2, qPrintable(QString::number(m_device->listCount())));
    QCOMPARE(nodes.at(49)->getReadData(), dint(490));
    QCOMPARE(nodes.at(0)->getReadData(), dint(0));
    // 0a is CIP's Multiple Service Packet, which carries several requests in one.
    for (const QString &p : EipSimulatorPeer::ofService(m_sim->requests(), QStringLiteral("0a")))
        QVERIFY2(EipSimulatorPeer::sizeOf(p) <= 504, qPrintable(p));
    // The next cycle reads the lists kept: no definition again.
    const int lists = m_device->listCount();
    QVERIFY(m_device->handleCmd(*c));
    QCOMPARE(m_device->listCount(), lists);
    // The log now holds the second cycle alone: one packet for a list, so as many packets as
    // lists.
    QCOMPARE(EipSimulatorPeer::ofService(m_sim->requests(), QStringLiteral("0a")).size(), lists);
}

void tst_CX400TagsAccess::refusedNameAmongOthers()
{
    QCOMPARE(m_sim->request(QStringLiteral("status Secret 15")), QStringLiteral("ok"));
    QCOMPARE(m_sim->request(QStringLiteral("set Counter 33")), QStringLiteral("ok"));
    QCOMPARE(m_sim->request(QStringLiteral("set Short 44")), QStringLiteral("ok"));
    auto counter = engineTag(1, QStringLiteral("Counter"), QString(), TagType_Int32);
    auto secret = engineTag(2, QStringLiteral("Secret"), QString(), TagType_Int32);
    auto shortTag = engineTag(3, QStringLiteral("Short"), QString(), TagType_Int16);
    CMDContainer *c = plan(CmdOP_Read, {counter.get(), secret.get(), shortTag.get()});
    QVERIFY(c);
    QVERIFY(open());
    QVERIFY(m_device->handleCmd(*c));
    // Kind 2 marks a refused tag, where a lost link gives kind 1. The old value is not kept: four
    // # signs fill the Int32's four bytes.
    QCOMPARE(secret->readError.load(), UDRuntime::Error(2, VelNoAccess));
    QCOMPARE(secret->getReadData(), QByteArray("####"));
    QCOMPARE(counter->getReadData(), dint(33));
    QCOMPARE(counter->readError.load(), UDRuntime::Error());
    // 44 is 0x2c, in two bytes because the tag is an Int16.
    QCOMPARE(shortTag->getReadData(), QByteArray::fromHex("2c00"));
}

void tst_CX400TagsAccess::indexedNameAndCoding()
{
    // The simulator takes this element with its index at the end, while the device asks for
    // Recipe[5].Val: index 2 plus offset 3.
    QCOMPARE(m_sim->request(QStringLiteral("set Recipe.Val[5] 55")), QStringLiteral("ok"));
    QCOMPARE(m_sim->request(QStringLiteral("set 温度 21")), QStringLiteral("ok"));
    auto recipe = engineTag(1, QStringLiteral("Recipe[2].Val"), QString(), TagType_Int32);
    recipe->indexed = true;
    recipe->indexTagId = 77;
    recipe->indexOffset = 3;
    auto temperature = engineTag(2, QStringLiteral("温度"), QString(), TagType_Int32);
    CMDContainer *first = plan(CmdOP_Read, {recipe.get()});
    CMDContainer *second = plan(CmdOP_Read, {temperature.get()});
    QVERIFY(first && second);
    QVERIFY(open());
    m_sim->requests();
    QVERIFY(m_device->handleCmd(*first));
    QCOMPARE(recipe->getReadData(), dint(55));
    QVERIFY(m_device->handleCmd(*second));
    QCOMPARE(temperature->getReadData(), dint(21));
    // The name went out in the device's coding, GB2312.
    const QByteArray gb = QTextCodec::codecForName("GB2312")->fromUnicode(QStringLiteral("温度"));
    // 0x91 opens a symbolic path segment and 0x04 is its length in bytes: two characters of two
    // bytes each, where UTF-8 would take six. The space between the joined requests keeps a match
    // inside one request.
    QVERIFY(m_sim->requests().join(QLatin1Char(' ')).contains(QString::fromLatin1((QByteArray("\x91\x04") + gb).toHex())));
}

void tst_CX400TagsAccess::refusedIndexedNameRemembered()
{
    auto missing = engineTag(1, QStringLiteral("Gone[1].X"), QString(), TagType_Int32);
    missing->indexed = true;
    missing->indexTagId = 77;
    missing->indexOffset = 1;
    CMDContainer *c = plan(CmdOP_Read, {missing.get()});
    QVERIFY(c);
    QVERIFY(open());
    QVERIFY(m_device->handleCmd(*c));
    QCOMPARE(missing->readError.load().kind, 2);
    // The name is remembered with its offset applied, 1 + 1 = 2, not as it is written in the tag.
    QCOMPARE(m_device->noAccessNames(), QList<QByteArray>{QByteArray("Gone[2].X")});
    // Empties the log, so the empty list expected below speaks for the second cycle alone.
    m_sim->requests();
    // Answered at once, without a new definition.
    QVERIFY(m_device->handleCmd(*c));
    QCOMPARE(missing->readError.load(), UDRuntime::Error(2, VelNoAccess));
    QCOMPARE(m_sim->requests(), QStringList());
}

void tst_CX400TagsAccess::linkFaultEmptiesCaches()
{
    QCOMPARE(m_sim->request(QStringLiteral("set Counter 5")), QStringLiteral("ok"));
    auto counter = engineTag(1, QStringLiteral("Counter"), QString(), TagType_Int32);
    CMDContainer *c = plan(CmdOP_Read, {counter.get()});
    QVERIFY(c);
    QVERIFY(open());
    QVERIFY(m_device->handleCmd(*c));
    QCOMPARE(m_device->listCount(), 1);
    // The device keeps its address, so the second simulator has to listen on the same port.
    const quint16 port = m_sim->port();
    m_sim->stop();
    // handleCmd() returns true even with the link gone: the fault is told by the tag's readError,
    // while its last good value, 5, stays.
    QVERIFY(m_device->handleCmd(*c));
    QCOMPARE(counter->readError.load().kind, 1);
    QCOMPARE(counter->getReadData(), dint(5));
    QCOMPARE(m_device->listCount(), 0);
    QCOMPARE(m_device->arrayCount(), 0);
    QVERIFY(!m_device->physicalDevice()->isOpen());

    m_sim = std::make_unique<EipSimulatorPeer>(QStringList{QStringLiteral("--port"), QString::number(port)});
    QVERIFY2(m_sim->start(), qPrintable(m_sim->errorString()));
    // A different value tells a fresh read from the 5 the tag still holds. The lists were dropped,
    // so this read also needs a new definition.
    QCOMPARE(m_sim->request(QStringLiteral("set Counter 6")), QStringLiteral("ok"));
    QVERIFY(open());
    QVERIFY(m_device->handleCmd(*c));
    QCOMPARE(counter->getReadData(), dint(6));
    QCOMPARE(counter->readError.load(), UDRuntime::Error());
}

void tst_CX400TagsAccess::writesTakeBytesInOrder()
{
    auto shortTag = engineTag(1, QStringLiteral("Short"), QString(), TagType_Int16);
    auto counter = engineTag(2, QStringLiteral("Counter"), QString(), TagType_Int32);
    auto small = engineTag(3, QStringLiteral("Small"), QString(), TagType_Int8);
    // Low byte first: 02 01 is 0x0102 = 258, and 04 03 02 01 is 0x01020304 = 16909060.
    shortTag->setWriteData("\x02\x01", 2);
    counter->setWriteData("\x04\x03\x02\x01", 4);
    small->setWriteData("\x09", 1);
    CMDContainer *c = plan(CmdOP_Write, {shortTag.get(), counter.get(), small.get()});
    QVERIFY(c);
    // 2 + 4 + 1 bytes. The three sizes differ, so a wrong offset for one tag would spoil the
    // values read back.
    QCOMPARE(c->buffSizeTags(), 7);
    QVERIFY(open());
    QVERIFY(m_device->handleCmd(*c));
    QCOMPARE(m_sim->request(QStringLiteral("get Short")), QStringLiteral("ok 258"));
    QCOMPARE(m_sim->request(QStringLiteral("get Counter")), QStringLiteral("ok 16909060"));
    QCOMPARE(m_sim->request(QStringLiteral("get Small")), QStringLiteral("ok 9"));
    QCOMPARE(counter->writeError.load(), UDRuntime::Error());
    // Once written, the command holds no send data any more.
    QCOMPARE(c->cmdAt(0)->sendDataSize(), 0);
}

void tst_CX400TagsAccess::bitInsideItsWord()
{
    // 0x41 has bits 0 and 6 set; setting bit 3 adds 8 and gives 0x49, which is 73. Another result
    // would mean that a neighbouring bit was changed.
    QCOMPARE(m_sim->request(QStringLiteral("set Flags 0x41")), QStringLiteral("ok"));
    auto flags = engineTag(1, QStringLiteral("Flags"), QString(), TagType_Int32);
    // The write data is the bit's new value, not the word's.
    flags->setWriteData("\x01", 1);
    CMDContainer *c = plan(CmdOP_WriteBit, {flags.get()}, 3);
    QVERIFY(c);
    QVERIFY(open());
    QVERIFY(m_device->handleCmd(*c));
    QCOMPARE(m_sim->request(QStringLiteral("get Flags")), QStringLiteral("ok 73"));
    // The tag's read data takes the whole new word, though the test planned no read.
    QCOMPARE(flags->getReadData(), dint(0x49));
    QCOMPARE(flags->writeError.load(), UDRuntime::Error());
}

void tst_CX400TagsAccess::verifiedConnect_data()
{
    QTest::addColumn<int>("verification");   // -1: the device's defaults
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("connect");   // "plain", "verified", or "refused" at the panel
    QTest::newRow("defaults") << -1 << "" << "" << "plain";
    QTest::newRow("no user") << 1 << "" << "Pl4nt-key" << "refused";
    QTest::newRow("no password") << 1 << "user" << "" << "refused";
    // A user and a password do not ask for verification by themselves; type 0 keeps the connect
    // plain.
    QTest::newRow("not asked for") << 0 << "user" << "Pl4nt-key" << "plain";
    // Named for the connect that is tried: this one is expected to fail as well, with VelNoLogOn.
    QTest::newRow("user and password") << 1 << "user" << "Pl4nt-key" << "verified";
}

void tst_CX400TagsAccess::verifiedConnect()
{
    QFETCH(int, verification);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, connect);
    // -1 leaves the three properties untouched, so that row shows what a new device does by
    // itself.
    if (verification >= 0) {
        m_device->setProperty("VerificationType", verification);
        m_device->setProperty("User Name", user);
        m_device->setProperty("User Password", password);
    }
    if (connect == QLatin1String("refused")) {
        // A verified connect asked for never becomes the plain one: nothing
        // reaches the controller, and the device log says why.
        QVERIFY(!open());
        // OpenFailed tells this refusal from that of the verified connect, which ends in
        // VelNoLogOn.
        QCOMPARE(m_device->physicalDevice()->lastError, UDRuntime::Error(1, UDRuntime::Error::OpenFailed));
        QCOMPARE(m_sim->request(QStringLiteral("clients")), QStringLiteral("ok 0"));
        QCOMPARE(m_manager->logLines().filter(QStringLiteral("no plain connect")).size(), 1);
    } else if (connect == QLatin1String("verified")) {
        // Refused: nothing reached the controller, the credential least of all.
        QVERIFY(!open());
        QCOMPARE(m_device->physicalDevice()->lastError, UDRuntime::Error(1, VelNoLogOn));
        QCOMPARE(m_sim->request(QStringLiteral("clients")), QStringLiteral("ok 0"));
        QCOMPARE(m_sim->requests(), QStringList());
    } else {
        // No verification asked for: the plain connect.
        QVERIFY(open());
        QCOMPARE(m_device->physicalDevice()->lastError, UDRuntime::Error());
        // The simulator may count the client a moment after open() returns, hence the retries.
        QTRY_COMPARE(m_sim->request(QStringLiteral("clients")), QStringLiteral("ok 1"));
    }
    // Checked for the refused rows too: the log has to explain a failure without giving the
    // password.
    for (const QString &line : m_manager->logLines())
        QVERIFY(!line.contains(QLatin1String("Pl4nt-key")));
}

// Runs on a QCoreApplication, so no display is needed. The moc include after it is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(tst_CX400TagsAccess)
#include "tst_CX400TagsAccess.moc"
