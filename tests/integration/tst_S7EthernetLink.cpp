// The whole Ethernet road of the panel against an independent S7 server: a
// polling thread (CommDriver) per connection runs its connection
// (CommConnection), whose S7 device talks through its own S7 client to the
// snap7 server (node-snap7) on a free port of 127.0.0.1. nodes7, a second
// independent client, checks what the panel wrote and writes for it to read.
#include "CommConnection.h"
#include "CommDriver.h"
#include "ErrorToString.h"
#include "NetS7EthernetClientDriver.h"
#include "PolledTag.h"
#include "ProtocolS7300EternetMonitor.h"
#include "ProtocolS7_1200EternetMonitor.h"
#include "ProtocolS7_200SMART_EternetMonitor.h"
#include "RequirePeer.h"
#include "S7TestServer.h"
#include "TagNode.h"
#include "TestDeviceManager.h"

#include <QProcess>
#include <QtTest>

#include <memory>
#include <vector>

using UDRuntime::Error;
using UDRuntime::TagNode;


namespace {

// The key under which initTestCase posts the group event that starts the cyclic reads.
constexpr int GroupKey = 3;
constexpr int CycleMs = 50;
constexpr int S7WaitMs = 8000;
enum ConnectionState { StateError = 2, StateConnected = 3 };
// Ids count from 1 because connection(id) takes element id - 1 of m_links; initTestCase must add
// the links in this same order.
enum Connection { S7300 = 1, S71200 = 2, Smart = 3, Locked = 4 };
// Maps a data block number to its area code: Db(1) is 133, Db(3) is 135.
constexpr int Db(int n) { return 132 + n; }
enum Area { Inputs = 32, Outputs = 33, Flags = 34, VMemory = 35, Timers = 36 };

// Spaces only group the digits for the reader: hex("0A02 6162") gives the four bytes 0A 02 61 62.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

} // namespace

class tst_S7EthernetLink : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs these slots in the order declared here, not in the order of their definitions.
    // The tests share one server and one set of links, so what a test leaves behind meets the next
    // one.
    void initTestCase();
    void cleanupTestCase();
    void reads_data();
    void reads();
    void writes_data();
    void writes();
    void bitWriteKeepsTheOtherBits();
    void nodes7SeesThePanelsWritesAndThePanelItsOwn();
    void mutedServerIsReportedOnceAndRecovers();
    void lockedDbTimesOutWithoutTouchingTheTags();

private:
    // Members are destroyed in reverse order: the connection first, then its driver, then the
    // device.
    struct Link
    {
        std::unique_ptr<UDRuntime::CommunicationDevice> device;
        std::unique_ptr<CommDriver> driver;
        std::unique_ptr<CommConnection> connection;
    };

    template <class Device>
    void addLink(int id);
    TagNode *addTag(int id, int connection, int area, int address, TagDataType type, int count, int bitOffset = -1);
    TagNode *tag(int id) const { return m_manager->tagNode(id); }
    // at() checks the range, so an id that was not added throws instead of reading past the
    // vector.
    CommConnection *connection(int id) const { return m_links.at(size_t(id - 1)).connection.get(); }
    QString nodes7(const QStringList &arguments);

    S7TestServer m_server;
    std::unique_ptr<TestDeviceManager> m_manager;
    std::vector<Link> m_links;
    // Owns the tags. A growing vector moves just the unique_ptrs, so the plain pointers given to
    // the manager and returned by addTag stay valid.
    std::vector<std::unique_ptr<TagNode>> m_tags;
};

// Builds one connection to the test server; Device chooses the protocol variant. Call it with ids
// 1, 2, 3 and so on without gaps, since the link is appended and later found by its position.
template <class Device>
void tst_S7EthernetLink::addLink(int id)
{
    Link link;
    link.device = std::make_unique<Device>(id);
    UDRuntime::PhysicalDevice *s7 = link.device->physicalDevice();
    s7->setProperty("ip", QStringLiteral("127.0.0.1"));
    s7->setProperty("port", int(m_server.port()));
    // Short timeouts here and below, with a single resend, let a connection reach its error state
    // well within S7WaitMs.
    s7->setProperty("timeout", 500);
    link.device->setProperty("interval", 5);
    link.device->setProperty("readCount", 100);
    link.device->setProperty("writeCount", 100);
    link.device->setProperty("timeout", 500);
    link.device->setProperty("resendCounts", 1);
    link.driver = std::make_unique<CommDriver>();
    link.connection = std::make_unique<CommConnection>();
    // The manager gets plain pointers. Moving the Link into m_links afterwards is harmless to
    // them, as the objects stay where they are on the heap.
    m_manager->addLink(link.driver.get(), QStringLiteral("CommDriveEthernet%1").arg(id), link.connection.get(),
                       link.device.get(), "S7");
    m_links.push_back(std::move(link));
}

// A bitOffset of -1 means a tag without a bit position; the bit tags 7 and 44 pass 2 and 3. For
// strings, count is the whole room on the controller, length header included: in bytes for
// TagType_String, in 16-bit words for TagType_WString.
TagNode *tst_S7EthernetLink::addTag(int id, int connectionId, int area, int address, TagDataType type, int count,
                                    int bitOffset)
{
    m_tags.push_back(makePolledTag(id, connectionId, area, address, type, count, bitOffset, CycleMs));
    m_manager->addTag(m_tags.back().get());
    return m_tags.back().get();
}

// Runs the nodes7 script once against the test server and returns its trimmed standard output.
// Failures come back as text too, so that a QCOMPARE on the result shows them.
QString tst_S7EthernetLink::nodes7(const QStringList &arguments)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("NODE_PATH"), S7TestServer::nodeModules());
    process.setProcessEnvironment(env);
    process.start(QStringLiteral("node"), QStringList{ S7TestServer::supportScript(QStringLiteral("s7_nodes7_check.js")),
                                                       QString::number(m_server.port()), QStringLiteral("2") }
                                              + arguments);
    // Also false when node could not be started at all.
    if (!process.waitForFinished(15000))
        return QStringLiteral("error nodes7 did not finish");
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

void tst_S7EthernetLink::initTestCase()
{
    QString why;
    if (!S7TestServer::available(&why))
        PANEL_MISSING_PEER(why);
    // Each entry is a block number and its size in bytes. DB 9 is left out on purpose: tag 10
    // reads it to get a refusal.
    QVERIFY2(m_server.start({ QStringLiteral("1:1024"), QStringLiteral("2:1024"), QStringLiteral("3:64") }),
             qPrintable(m_server.errorString()));
    // The values are in place before the drivers start, so the first poll can already find them.
    QVERIFY(m_server.set(QStringLiteral("PE"), 0, hex("1122")));
    QVERIFY(m_server.set(QStringLiteral("PA"), 4, hex("3344")));
    QVERIFY(m_server.set(QStringLiteral("MK"), 8, hex("55667788")));
    // The start value for bitWriteKeepsTheOtherBits, which needs bits set beside the one it
    // writes.
    QVERIFY(m_server.set(QStringLiteral("MK"), 50, hex("F0")));
    QVERIFY(m_server.set(QStringLiteral("DB1"), 0, hex("12345678")));
    // An S7 string: room for 8 characters, 3 in use, then the text. The X bytes lie beyond the
    // used length and must not reach the tag.
    QVERIFY(m_server.set(QStringLiteral("DB1"), 100, QByteArray("\x08\x03" "abcXXXXX", 10)));
    // The wide form has 16-bit header words: room for 4 characters, 3 in use, then x, y, z and a
    // spare word.
    QVERIFY(m_server.set(QStringLiteral("DB1"), 120, hex("0004 0003 0078 0079 007A 0000")));
    QVERIFY(m_server.set(QStringLiteral("DB2"), 10, hex("9ABC")));
    QVERIFY(m_server.set(QStringLiteral("DB3"), 0, hex("0102")));

    m_manager = std::make_unique<TestDeviceManager>();
    addLink<ProtocolS7300EternetMonitor>(S7300);
    addLink<ProtocolS7_1200EternetMonitor>(S71200);
    addLink<ProtocolS7_200SMART_EternetMonitor>(Smart);
    // The same protocol as S7300 but a connection of its own, so that locking DB 3 holds up no tag
    // of the other tests.
    addLink<ProtocolS7300EternetMonitor>(Locked);

    QVector<TagNode *> cyclic{
        addTag(1, S7300, Inputs, 0, TagType_Int16, 1),
        addTag(2, S7300, Outputs, 4, TagType_UInt16, 1),
        addTag(3, S7300, Flags, 8, TagType_Int32, 1),
        addTag(4, S7300, Db(1), 0, TagType_Int32, 1),
        addTag(5, S7300, VMemory, 0, TagType_UInt16, 1),
        addTag(6, S7300, Db(2), 10, TagType_UInt16, 1),
        addTag(7, S7300, Flags, 8, TagType_Bit, 1, 2),
        addTag(8, S7300, Db(1), 100, TagType_String, 10),
        addTag(9, S7300, Db(1), 120, TagType_WString, 6),
        addTag(10, S7300, Db(9), 0, TagType_UInt16, 1),
        addTag(11, S7300, Db(2), 1020, TagType_Int32, 2),
        addTag(12, S7300, Db(1), 210, TagType_Int16, 1),
        addTag(21, S71200, Db(1), 0, TagType_UInt16, 1),
        addTag(22, S71200, Flags, 9, TagType_UInt8, 1),
        addTag(31, Smart, VMemory, 2, TagType_UInt16, 1),
        addTag(32, Smart, Flags, 8, TagType_UInt8, 1),
        addTag(33, Smart, Timers, 3, TagType_UInt16, 1),
        addTag(34, Smart, Db(1), 0, TagType_UInt16, 1),
        addTag(70, Locked, Db(3), 0, TagType_UInt16, 1),
    };
    // Write targets.
    addTag(40, S7300, Db(1), 200, TagType_Int16, 1);
    // The write targets are not in the cyclic list; the tests check them on the server instead of
    // by reading them back through the panel.
    addTag(41, S7300, Flags, 20, TagType_Int32, 1);
    addTag(42, S7300, Outputs, 30, TagType_UInt8, 1);
    addTag(43, S7300, Db(1), 300, TagType_String, 12);
    addTag(44, S7300, Flags, 50, TagType_Bit, 1, 3);
    addTag(50, S71200, Db(2), 40, TagType_UInt16, 1);
    addTag(60, Smart, VMemory, 400, TagType_UInt16, 1);

    // Posted once links and tags are registered with the manager, and before the driver threads
    // start.
    QVERIFY(CommDriver::postGroupEvent(m_manager.get(), GroupKey, true, true, &cyclic, false));
    for (Link &link : m_links)
        link.driver->start();
    // The tests rely on connected links, so a link that does not come up fails here and not in
    // some later test.
    for (int id : { S7300, S71200, Smart, Locked })
        QVERIFY(TestDeviceManager::waitForState(*connection(id), StateConnected, S7WaitMs));
}

// Qt Test calls this even when initTestCase failed or was skipped, so it must cope with links and
// a manager that were never made.
void tst_S7EthernetLink::cleanupTestCase()
{
    // The threads must have ended before the connections and devices they work on are destroyed.
    for (Link &link : m_links)
        QVERIFY(link.driver->stop(true));
    if (m_manager)
        QCOMPARE(m_manager->badReleases(), 0);
    // The tags go after the links and the manager, which were given plain pointers to them.
    m_links.clear();
    m_manager.reset();
    m_tags.clear();
    m_server.stop();
}

// The expected bytes are in the panel's order, low byte first, while the server holds them high
// byte first: 11 22 on the server is 2211 here. Refused rows expect EE in each byte, a pattern
// this test does not put on the server, so data delivered by mistake would show.
void tst_S7EthernetLink::reads_data()
{
    QTest::addColumn<int>("tagId");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<Error>("error");
    const Error ok;
    const Error refused(2, 2);
    QTest::newRow("S7-300 inputs") << 1 << hex("2211") << ok;
    QTest::newRow("S7-300 outputs") << 2 << hex("4433") << ok;
    QTest::newRow("S7-300 flags, 32 bits") << 3 << hex("88776655") << ok;
    QTest::newRow("S7-300 DB 1, 32 bits") << 4 << hex("78563412") << ok;
    QTest::newRow("S7-300 area 35 is DB 1") << 5 << hex("3412") << ok;
    QTest::newRow("S7-300 DB 2") << 6 << hex("BC9A") << ok;
    // Flag byte 8 is 55, binary 0101 0101, so bit 2 is set.
    QTest::newRow("S7-300 flag bit M8.2") << 7 << hex("01") << ok;
    // The two header bytes are dropped and the rest of the tag's 10 bytes is zero.
    QTest::newRow("S7-300 string: 3 of 8 characters") << 8 << QByteArray("abc\0\0\0\0\0\0\0", 10) << ok;
    QTest::newRow("S7-300 wide string: 3 characters") << 9 << hex("7800 7900 7A00 0000 0000 0000") << ok;
    QTest::newRow("S7-300 missing DB") << 10 << hex("EEEE") << refused;
    // Two 32-bit values from byte 1020 end at 1028, four bytes past the block's 1024.
    QTest::newRow("S7-300 past the end of DB 2") << 11 << hex("EEEEEEEE EEEEEEEE") << refused;
    QTest::newRow("S7-1200 DB 1") << 21 << hex("3412") << ok;
    QTest::newRow("S7-1200 flags") << 22 << hex("66") << ok;
    // V memory address 2 is bytes 2 and 3 of DB 1, which hold 56 78.
    QTest::newRow("SMART V memory (DB 1)") << 31 << hex("7856") << ok;
    QTest::newRow("SMART flags") << 32 << hex("55") << ok;
    QTest::newRow("SMART timers never go out") << 33 << hex("EEEE") << refused;
    // The block is the one behind V memory, yet addressing it as DB 1 is refused on this device.
    QTest::newRow("SMART other DBs refused") << 34 << hex("EEEE") << refused;
}

void tst_S7EthernetLink::reads()
{
    QFETCH(int, tagId);
    QFETCH(QByteArray, expected);
    QFETCH(Error, error);
    TagNode *t = tag(tagId);
    // The polling thread fills the tag, so error and data are checked together, again and again,
    // until both fit or the time is up.
    QVERIFY(TestDeviceManager::waitFor([&] { return t->readError == error && t->readDataCopy() == expected; }, S7WaitMs));
    // A refused item fails only its own tags: its neighbours are served.
    QCOMPARE(connection(t->connectionId)->connectionState(), int(StateConnected));
}

// "data" is what the panel writes, low byte first; "expected" is what the server must then hold
// from "start" on.
void tst_S7EthernetLink::writes_data()
{
    QTest::addColumn<int>("tagId");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("area");
    QTest::addColumn<int>("start");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("S7-300 DB 1 word") << 40 << hex("3412") << "DB1" << 200 << hex("1234");
    QTest::newRow("S7-300 flags, 32 bits") << 41 << hex("44332211") << "MK" << 20 << hex("11223344");
    QTest::newRow("S7-300 outputs") << 42 << hex("7F") << "PA" << 30 << hex("7F");
    // The tag's 12 bytes include the header, which leaves room for 10 characters: 0A is that room,
    // 02 the length in use, 61 62 the text "ab".
    QTest::newRow("S7-300 string: 2 characters into 12 bytes")
        << 43 << QByteArray("ab\0\0\0\0\0\0\0\0\0\0", 12) << "DB1" << 300 << hex("0A02 6162 0000 0000 0000 0000");
    QTest::newRow("S7-1200 DB 2") << 50 << hex("CDAB") << "DB2" << 40 << hex("ABCD");
    QTest::newRow("SMART V memory") << 60 << hex("0201") << "DB1" << 400 << hex("0102");
}

void tst_S7EthernetLink::writes()
{
    QFETCH(int, tagId);
    QFETCH(QByteArray, data);
    QFETCH(QString, area);
    QFETCH(int, start);
    QFETCH(QByteArray, expected);
    TagNode *t = tag(tagId);
    QVERIFY(writePolledTag(*connection(t->connectionId), t, data));
    // Asks the server itself, so an error in the panel's byte order cannot cancel itself out on
    // the way back.
    QVERIFY(TestDeviceManager::waitFor([&] { return m_server.get(area, start, expected.size()) == expected; }, S7WaitMs));
    QVERIFY(TestDeviceManager::waitFor([&] { return t->writeError == Error(); }, S7WaitMs));
}

// Tag 44 is bit 3 of flag byte 50, which starts as F0. Setting the bit must give F8 and clearing
// it F0 again; a write of the whole byte would lose the upper four bits.
void tst_S7EthernetLink::bitWriteKeepsTheOtherBits()
{
    TagNode *t = tag(44);
    QVERIFY(writePolledTag(*connection(S7300), t, hex("01")));
    QVERIFY(TestDeviceManager::waitFor([&] { return m_server.get(QStringLiteral("MK"), 50, 1) == hex("F8"); }, S7WaitMs));
    QVERIFY(writePolledTag(*connection(S7300), t, hex("00")));
    QVERIFY(TestDeviceManager::waitFor([&] { return m_server.get(QStringLiteral("MK"), 50, 1) == hex("F0"); }, S7WaitMs));
}

void tst_S7EthernetLink::nodes7SeesThePanelsWritesAndThePanelItsOwn()
{
    TagNode *t = tag(40);
    QVERIFY(writePolledTag(*connection(S7300), t, hex("3930")));   // 12345
    // The write goes out on the driver's thread, so nodes7 may look only once the server has the
    // value.
    QVERIFY(TestDeviceManager::waitFor([&] { return m_server.get(QStringLiteral("DB1"), 200, 2) == hex("3039"); }, S7WaitMs));
    QCOMPARE(nodes7({ QStringLiteral("read"), QStringLiteral("DB1,INT200") }), QStringLiteral("ok {\"DB1,INT200\":12345}"));

    QCOMPARE(nodes7({ QStringLiteral("write"), QStringLiteral("DB1,INT210"), QStringLiteral("-777") }), QStringLiteral("ok"));
    // -777 is FCF7 as a 16-bit number, low byte first F7 FC. Tag 12 polls DB 1 from byte 210,
    // where nodes7 wrote it.
    QVERIFY(TestDeviceManager::waitFor([&] { return tag(12)->readDataCopy() == hex("F7FC"); }, S7WaitMs));
}

void tst_S7EthernetLink::lockedDbTimesOutWithoutTouchingTheTags()
{
    TagNode *t = tag(70);
    // A muted server before may have cut this connection off too: it starts connected.
    QVERIFY(TestDeviceManager::waitForState(*connection(Locked), StateConnected, S7WaitMs));
    // The value must have been read before the lock, or the later check that it is unchanged would
    // prove nothing.
    QVERIFY(TestDeviceManager::waitFor([&] { return t->readDataCopy() == hex("0201"); }, S7WaitMs));
    // Counts the reports of all connections, so the end of the test waits for at least two more,
    // the loss and the recovery, and not for an exact number.
    const int reports = m_manager->statusReports().size();
    QVERIFY(m_server.lock(QStringLiteral("DB3")));
    QVERIFY(TestDeviceManager::waitForState(*connection(Locked), StateError, S7WaitMs));
    // Here the link was open and its requests went unanswered until the resends ran out; a muted
    // server gives OpenFailed instead.
    QCOMPARE(connection(Locked)->error(), Error(1, Error::RetriesUsedUp));
    // The device leaves the tag's value as it was; the connection marks it as cut off.
    QCOMPARE(t->readDataCopy(), hex("0201"));
    QVERIFY(m_server.unlock(QStringLiteral("DB3")));
    QVERIFY(TestDeviceManager::waitForState(*connection(Locked), StateConnected, S7WaitMs));
    // The connection reports after it changed its state.
    QVERIFY(TestDeviceManager::waitFor([&] { return m_manager->statusReports().size() >= reports + 2; }, S7WaitMs));
}

void tst_S7EthernetLink::mutedServerIsReportedOnceAndRecovers()
{
    CommConnection *c = connection(S7300);
    QCOMPARE(c->connectionState(), int(StateConnected));
    // The four connections share the muted server and may each report, so only the reports of one
    // id are counted.
    auto reportsOf = [this](int id) {
        int n = 0;
        for (const TestDeviceManager::StatusReport &r : m_manager->statusReports())
            n += r.connectionId == id ? 1 : 0;
        return n;
    };
    const int before = reportsOf(S7300);
    QVERIFY2(m_server.mute(), qPrintable(m_server.errorString()));
    QVERIFY(TestDeviceManager::waitForState(*c, StateError, S7WaitMs));
    // Time for further failed attempts, which must not add a second report.
    QTest::qWait(1500);
    QCOMPARE(reportsOf(S7300), before + 1);
    QCOMPARE(c->error(), Error(1, Error::OpenFailed));

    QVERIFY2(m_server.unmute(), qPrintable(m_server.errorString()));
    QVERIFY(TestDeviceManager::waitForState(*c, StateConnected, S7WaitMs));
    // Connected alone is not enough: the tag must lose its error and have its value again.
    QVERIFY(TestDeviceManager::waitFor([&] { return tag(1)->readError == Error() && tag(1)->readDataCopy() == hex("2211"); },
                                       S7WaitMs));
    // One report for the loss and one for the recovery, counted after tag 1 was served again
    // because the report follows the change of state.
    QCOMPARE(reportsOf(S7300), before + 2);
}

QTEST_GUILESS_MAIN(tst_S7EthernetLink)
#include "tst_S7EthernetLink.moc"
