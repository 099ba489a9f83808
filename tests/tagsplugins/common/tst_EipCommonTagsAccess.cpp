// The EtherNet/IP tags device as the polling side sees it: the containers it plans
// (one key a list, another list at another cycle, the index machinery's keyless
// container), what it refuses to serve, what it stores before the first connection
// event, its fixed link, the codes of the scanner's events, and how long read lists live.
#include "AbstractCmd.h"
#include "CEipCommon.h"
#include "CMDContainer.h"
#include "EipCommonTagsAccess.h"
#include "EipSimulatorPeer.h"
#include "EngineTags.h"
#include "PhysicalDevice.h"
#include "SingletonEip.h"
#include "ErrorToString.h"
#include "TestDeviceManager.h"

#include <QtTest>

#include <cstring>

using UDRuntime::CMDContainer;

namespace {

// The manager's running flag and the device must use the same id, or the flag would apply to
// another device.
constexpr int DeviceId = 7;

// Returns -1 when there is no first command or its send data is not exactly 4 bytes. The copy
// through memcpy reads the key in native byte order without relying on the buffer's alignment.
int keyOf(const CMDContainer *c)
{
    if (c->cmdCount() == 0 || c->cmdAt(0)->sendDataSize() != 4)
        return -1;
    int key = 0;
    std::memcpy(&key, c->cmdAt(0)->sendData(), 4);
    return key;
}

// The info points into the caller's vector and copies nothing from it, so the vector must neither
// grow nor go away before makeCmd has returned.
UDRuntime::CmdMakeInfo makeInfo(EipCommonTagsAccess &device, CmdOPType op, std::vector<UDRuntime::TagNode *> &tags)
{
    UDRuntime::CmdMakeInfo info;
    info.device = &device;
    info.operationType = op;
    info.tags = tags.data();
    info.tagCount = int(tags.size());
    return info;
}

// Answers every call without doing anything; the test needs it just as a second link whose address
// differs from the device's own.
class FakeLink : public UDRuntime::PhysicalDevice
{
public:
    bool open() override { return true; }
    void close() override {}
    bool isOpen() override { return true; }
    int read(void *, int) override { return 0; }
    int write(const void *, int) override { return 0; }
    void flush(int) override {}
    void setTimeout(int, int) override {}
    int multiScreenWrite(const void *, int, int) override { return 0; }
    int selectRead(void *, int) override { return 0; }
};

} // namespace

class tst_EipCommonTagsAccess : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void physicalInfo_data();
    void physicalInfo();
    void containersOfAReadCall_data();
    void containersOfAReadCall();
    void writeContainersCarryKeys();
    void frameWithoutKeyRefused_data();
    void frameWithoutKeyRefused();
    void nothingStoredBeforeFirstEvent();
    void linkFixedAtConstruction();
    void eventCodes_data();
    void eventCodes();
    void listsLiveAsLongAsTheyServe();
    void groupCutAgainAtSmallerGrant();

private:
    std::unique_ptr<TestDeviceManager> m_manager;
    std::unique_ptr<EipCommonTagsAccess> m_device;
    // Collects the containers of every makeCmd call in a test, in the order they were planned, so
    // later calls append and the tests look at the last entries.
    QVector<CMDContainer *> m_out;
};

void tst_EipCommonTagsAccess::init()
{
    m_manager = std::make_unique<TestDeviceManager>();
    m_manager->setDeviceRunning(DeviceId, true);
    m_device = std::make_unique<EipCommonTagsAccess>(DeviceId);
}

// Containers go back while both the device and the manager still exist, then the device goes
// before its manager. The next test or row counts m_out from empty, so nothing may be left in it.
void tst_EipCommonTagsAccess::cleanup()
{
    m_manager->releaseContainers(m_out);
    m_device.reset();
    m_manager.reset();
}

// The unit size is the byte size of the panel's type, except that a bit reports 0 and a string
// reports 1, a byte per unit.
void tst_EipCommonTagsAccess::physicalInfo_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("unitSize");
    QTest::newRow("BOOL written whole") << int(TagType_Bit) << 0;
    QTest::newRow("DINT") << int(TagType_Int32) << 4;
    QTest::newRow("LREAL") << int(TagType_Double) << 8;
    QTest::newRow("STRING") << int(TagType_String) << 1;
}

void tst_EipCommonTagsAccess::physicalInfo()
{
    QFETCH(int, type);
    QFETCH(int, unitSize);
    // The controller type stays DINT in all rows, which shows that the unit size follows the
    // panel's type and not this one.
    auto tag = engineTag(1, QStringLiteral("X"), QStringLiteral("DINT"), TagDataType(type));
    AddrTypeInfo info;
    // A start other than 0, so that the check below proves the device resets it.
    info.hmiStart = 5;
    QVERIFY(m_device->tagPhysicalInfo(tag.get(), CmdOP_Write, info));
    QCOMPARE(info.hmiStart, 0);
    QCOMPARE(info.protocolStart, 0);
    QCOMPARE(info.elementCount, 0xFFFF);
    QCOMPARE(info.unitSize, unitSize);
    QCOMPARE(m_device->deviceType(), 2);
    QCOMPARE(m_device->getProtocolType(), 2);
}

// The second value is the cycle expected of the keyless container: the indexed tag's own 100 in
// read mode 0, the monitor time of 700 in mode 1. The keyed lists keep their tags' cycles in both.
void tst_EipCommonTagsAccess::containersOfAReadCall_data()
{
    QTest::addColumn<int>("readMode");
    QTest::addColumn<int>("indexCycle");
    QTest::newRow("own cycles") << 0 << 100;
    QTest::newRow("monitor timing") << 1 << 700;
}

void tst_EipCommonTagsAccess::containersOfAReadCall()
{
    QFETCH(int, readMode);
    QFETCH(int, indexCycle);
    m_device->setProperty("ReadMode", readMode);
    m_device->setProperty("MonitorTime", 700);
    auto a = engineTag(1, QStringLiteral("Counter"), QStringLiteral("DINT"), TagType_Int32, 1, 100);
    auto b = engineTag(2, QStringLiteral("Short"), QStringLiteral("INT"), TagType_Int16, 1, 100);
    auto c = engineTag(3, QStringLiteral("Speed"), QStringLiteral("REAL"), TagType_Float, 1, 500);
    auto d = engineTag(4, QStringLiteral("Recipe[0]"), QStringLiteral("DINT"), TagType_Int32, 1, 100);
    // Marks the tag as indexed by tag 1, which takes it out of the list for cycle 100 although
    // Counter and Short have the same cycle.
    d->indexed = true;
    d->indexTagId = 1;
    std::vector<UDRuntime::TagNode *> tags{a.get(), b.get(), c.get(), d.get()};
    QVERIFY(m_device->makeCmd(makeInfo(*m_device, CmdOP_Read, tags), m_out, false));
    QCOMPARE(m_out.size(), 4);
    // Two cycles, two keyed lists; the indexed tag a keyless container and a list of its own.
    QCOMPARE(m_out.at(0)->tagsCount(), 2);
    QCOMPARE(m_out.at(1)->tagsCount(), 1);
    QCOMPARE(int(m_out.at(1)->cycleTime()), 500);
    QCOMPARE(keyOf(m_out.at(2)), -1);
    QCOMPARE(m_out.at(2)->cmdAt(0)->sendDataSize(), 0);
    QCOMPARE(int(m_out.at(2)->cycleTime()), indexCycle);
    QCOMPARE(m_out.at(3)->tagAt(0), d.get());
    QCOMPARE(int(m_out.at(3)->cycleTime()), 100);
    // The key is how a container finds its read list again, so containers with different tags must
    // not share one.
    QVERIFY(keyOf(m_out.at(0)) != keyOf(m_out.at(1)));
    QVERIFY(keyOf(m_out.at(1)) != keyOf(m_out.at(3)));
    // This field holds a type number here, not a byte count, and it is that of the second tag
    // although the first is a 32-bit one.
    QCOMPARE(int(m_out.at(0)->unitSize), int(TagType_Int16));
    QCOMPARE(int(m_out.at(0)->count), 2);
    // Reads are planned with priority 1, writes with 0, as the write test checks.
    QCOMPARE(int(m_out.at(0)->priority()), 1);
}

// Unlike reads, writes are not grouped: two tags with the same cycle give two containers, each
// with its own key.
void tst_EipCommonTagsAccess::writeContainersCarryKeys()
{
    auto a = engineTag(1, QStringLiteral("Counter"), QStringLiteral("DINT"), TagType_Int32);
    auto b = engineTag(2, QStringLiteral("Short"), QStringLiteral("INT"), TagType_Int16);
    std::vector<UDRuntime::TagNode *> tags{a.get(), b.get()};
    QVERIFY(m_device->makeCmd(makeInfo(*m_device, CmdOP_Write, tags), m_out, false));
    QCOMPARE(m_out.size(), 2);
    QCOMPARE(keyOf(m_out.at(0)), 1);
    QCOMPARE(keyOf(m_out.at(1)), 2);
    QCOMPARE(int(m_out.at(0)->priority()), 0);
}

void tst_EipCommonTagsAccess::frameWithoutKeyRefused_data()
{
    QTest::addColumn<int>("bytes");
    QTest::newRow("no send data") << 0;
    QTest::newRow("three bytes") << 3;
}

void tst_EipCommonTagsAccess::frameWithoutKeyRefused()
{
    QFETCH(int, bytes);
    auto tag = engineTag(1, QStringLiteral("Counter"), QStringLiteral("DINT"), TagType_Int32);
    CMDContainer *c = m_manager->newContainer();
    // Handed to m_out at once, so that cleanup releases the container even when a check below
    // fails and leaves the function.
    m_out.append(c);
    UDRuntime::AbstractCmd *cmd = m_manager->newCmd(0);
    // The length is passed on its own because the bytes contain NULs; with 0 the command carries
    // no data at all.
    cmd->setSendData("\1\0\0", bytes);
    c->addCmd(cmd);
    c->init(m_device.get(), CmdOP_Read);
    c->addTag(tag.get());
    // Without a full 4-byte key there is no list to look up, so the frame is refused before any
    // tag is updated.
    QVERIFY(!m_device->handleCmd(*c));
    QVERIFY(m_manager->tagUpdates().isEmpty());
}

void tst_EipCommonTagsAccess::nothingStoredBeforeFirstEvent()
{
    auto tag = engineTag(1, QStringLiteral("Counter"), QStringLiteral("DINT"), TagType_Int32);
    std::vector<UDRuntime::TagNode *> tags{tag.get()};
    QVERIFY(m_device->makeCmd(makeInfo(*m_device, CmdOP_Read, tags), m_out, false));
    CVariable var;
    // Marked as refreshed, so that the refusal below cannot come from a variable that is still
    // waiting for its reply.
    var.setRefreshStatus(true);
    // Until the connection has reported something, both paths return -1 and leave tags and device
    // errors as they were.
    QCOMPARE(m_device->updateReadTags(*m_out.first(), {var}), -1);
    QCOMPARE(m_device->updateWriteTags(*m_out.first(), {var}), -1);
    QVERIFY(m_manager->tagUpdates().isEmpty());
    QVERIFY(m_manager->deviceErrors().isEmpty());
}

void tst_EipCommonTagsAccess::linkFixedAtConstruction()
{
    UDRuntime::PhysicalDevice *own = m_device->physicalDevice();
    QVERIFY(own);
    FakeLink other;
    // Refused, and the pointer stays the same: the device keeps the link it was made with.
    QVERIFY(!m_device->setPhysicalDevice(&other));
    QCOMPARE(m_device->physicalDevice(), own);
    QVERIFY(!own->isOpen());
    own->close();
    // Reports the full length although the link is closed, so the result of a write says nothing
    // about the connection.
    QCOMPARE(own->write("x", 1), 1);
}

// Two steps are covered: event to system code, then code to device error. Codes 213 to 216 become
// errors; 212 for a link that is up, 6 for a refused open and 0 for a plain reply do not.
void tst_EipCommonTagsAccess::eventCodes_data()
{
    QTest::addColumn<int>("event");
    QTest::addColumn<int>("code");
    QTest::addColumn<UDRuntime::Error>("error");
    QTest::newRow("up") << 1 << 212 << UDRuntime::Error();
    QTest::newRow("link lost") << 2 << 213 << UDRuntime::Error(1, 213);
    QTest::newRow("session refused") << 3 << 214 << UDRuntime::Error(1, 214);
    QTest::newRow("open refused") << 4 << 6 << UDRuntime::Error();
    QTest::newRow("timed out") << 5 << 215 << UDRuntime::Error(1, 215);
    QTest::newRow("protocol error") << 6 << 216 << UDRuntime::Error(1, 216);
    QTest::newRow("reply") << 104 << 0 << UDRuntime::Error();
}

void tst_EipCommonTagsAccess::eventCodes()
{
    QFETCH(int, event);
    QFETCH(int, code);
    QFETCH(UDRuntime::Error, error);
    QCOMPARE(SingletonEip::systemCodeOf(event), code);
    // The code is put straight into the engine, so the second step is tested without a connection.
    m_device->engine()->setSystemErrorCode(code);
    QCOMPARE(m_device->systemError(), error);
}

void tst_EipCommonTagsAccess::listsLiveAsLongAsTheyServe()
{
    EipSimulatorPeer sim;
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    QCOMPARE(sim.request(QStringLiteral("set Counter 21")), QStringLiteral("ok"));
    // Address and port must be set before the open, and the port is known once the simulator has
    // started.
    m_device->setProperty("URLAddress", QStringLiteral("127.0.0.1"));
    m_device->setProperty("Port", sim.port());
    QVERIFY(m_device->physicalDevice()->open());
    ethernetip::CEipCommon *engine = m_device->engine();
    auto a = engineTag(1, QStringLiteral("Counter"), QStringLiteral("DINT"), TagType_Int32);
    auto b = engineTag(2, QStringLiteral("Short"), QStringLiteral("INT"), TagType_Int16);
    std::vector<UDRuntime::TagNode *> tags{a.get(), b.get()};

    // A one-shot read's list goes once it is served.
    QVERIFY(m_device->makeCmd(makeInfo(*m_device, CmdOP_OnceRead, tags), m_out, false));
    // Kept in a variable, since the list has to be looked up by its key after serving has removed
    // it.
    const int once = keyOf(m_out.last());
    QVERIFY(engine->hasReadList(once));
    QVERIFY(m_device->handleCmd(*m_out.last()));
    QVERIFY(!engine->hasReadList(once));
    // 21 is 0x15, stored little-endian in 4 bytes.
    QCOMPARE(a->getReadData(), QByteArray::fromHex("15000000"));

    // The same tags planned again for a cycle share one list.
    QVERIFY(m_device->makeCmd(makeInfo(*m_device, CmdOP_Read, tags), m_out, false));
    QVERIFY(m_device->makeCmd(makeInfo(*m_device, CmdOP_Read, tags), m_out, false));
    CMDContainer *cyclic = m_out.last();
    QCOMPARE(keyOf(cyclic), keyOf(m_out.at(m_out.size() - 2)));
    // One key for two containers, which also shows that the list of the one-shot read left nothing
    // behind.
    QCOMPARE(engine->readKeys().size(), 1);

    // Switched off, the list goes; running again, the container gets a new one.
    const int first = keyOf(cyclic);
    m_device->cmdPrepared(*cyclic, false);
    QVERIFY(!engine->hasReadList(first));
    // A new value, so that the 0x16 read below can come only from a request sent after the list
    // was dropped.
    QCOMPARE(sim.request(QStringLiteral("set Counter 22")), QStringLiteral("ok"));
    // The container still carries the key of the dropped list; handling it makes a new list and
    // writes the new key into the container.
    QVERIFY(m_device->handleCmd(*cyclic));
    QVERIFY(keyOf(cyclic) != first);
    QVERIFY(engine->hasReadList(keyOf(cyclic)));
    QCOMPARE(a->getReadData(), QByteArray::fromHex("16000000"));
    QCOMPARE(engine->readKeys().size(), 1);
}

void tst_EipCommonTagsAccess::groupCutAgainAtSmallerGrant()
{
    EipSimulatorPeer sim;
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    QCOMPARE(sim.request(QStringLiteral("small")), QStringLiteral("ok"));
    // The values sit at the seam between the containers: Big[140] is the last tag of the first,
    // Big[141] the first of the second, and Big[149] the last of all. A wrong offset after the new
    // cut would show there.
    QCOMPARE(sim.request(QStringLiteral("set Big[140] 140 141")), QStringLiteral("ok"));
    QCOMPARE(sim.request(QStringLiteral("set Big[149] 149")), QStringLiteral("ok"));
    m_device->setProperty("URLAddress", QStringLiteral("127.0.0.1"));
    m_device->setProperty("Port", sim.port());
    // The nodes are owned here and referred to by plain pointers. Growing this vector moves the
    // owners and not the nodes, so the pointers in tags stay valid.
    std::vector<std::unique_ptr<UDRuntime::TagNode>> nodes;
    std::vector<UDRuntime::TagNode *> tags;
    for (int i = 0; i < 150; ++i) {
        nodes.push_back(engineTag(i + 1, QStringLiteral("Big[%1]").arg(i), QStringLiteral("DINT"), TagType_Int32));
        tags.push_back(nodes.back().get());
    }
    // Planned before the link opens, as the polling thread does: cut for 1994 bytes.
    QVERIFY(m_device->makeCmd(makeInfo(*m_device, CmdOP_Read, tags), m_out, false));
    QCOMPARE(m_out.size(), 2);
    QCOMPARE(m_out.at(0)->tagsCount(), 141);
    // Opening after the planning is the point of the test: the lists already exist when the
    // smaller size becomes known.
    QVERIFY(m_device->physicalDevice()->open());
    QCOMPARE(m_device->engine()->requestLimit(), 504);

    // The 504 bytes granted: the group is read as 35 + 35 + 35 + 35 + 10 items (the
    // first container reads its tail with the second's tags), in place of 35 + 35 + 35 +
    // 35 + 1 and 9; and stays so the next round.
    const auto round = [&]() {
        // The result is dropped on purpose: this empties the log, so that the next call returns
        // the requests of this round alone.
        sim.requests();
        for (CMDContainer *c : qAsConst(m_out))
            m_device->handleCmd(*c);
        const QStringList log = sim.requests();
        // Multiple Service Packets (0a) and single Read Tag requests (4c) are added up, so that a
        // group counts whichever way it is sent.
        return EipSimulatorPeer::ofService(log, QStringLiteral("0a")).size()
                + EipSimulatorPeer::ofService(log, QStringLiteral("4c")).size();
    };
    // 4 x 35 + 10 = 150 items in 5 requests, so the second container sends none of its own.
    QCOMPARE(round(), 5);
    QCOMPARE(nodes.at(140)->getReadData(), QByteArray::fromHex("8c000000"));
    QCOMPARE(nodes.at(141)->getReadData(), QByteArray::fromHex("8d000000"));
    QCOMPARE(nodes.at(149)->getReadData(), QByteArray::fromHex("95000000"));
    QCOMPARE(round(), 5);

    // Switched off and on, each container makes its own lists at the granted size
    // (35 + 35 + 35 + 35 + 1, then 9).
    for (CMDContainer *c : qAsConst(m_out))
        m_device->cmdPrepared(*c, false);
    QVERIFY(m_device->engine()->readKeys().isEmpty());
    // Changed from 149 to 150, or 0x96, so that the last tag proves it was read again through the
    // new lists.
    QCOMPARE(sim.request(QStringLiteral("set Big[149] 150")), QStringLiteral("ok"));
    QCOMPARE(round(), 6);
    QCOMPARE(nodes.at(149)->getReadData(), QByteArray::fromHex("96000000"));
    // Cutting the group again must not leave a read error on any tag, including those whose values
    // are not checked.
    for (const auto &node : nodes)
        QVERIFY(node->readError.isOk());
}

QTEST_GUILESS_MAIN(tst_EipCommonTagsAccess)
#include "tst_EipCommonTagsAccess.moc"
