// The Modbus-family drivers end to end against real slaves: a polling thread
// (CommDriver) runs a connection (CommConnection) whose protocol device talks
// through the panel's own transports. The pymodbus slave serves the ASCII
// drivers and the Delta DVP RTU double (with the counters) on socat
// pseudo-terminals; the libmodbus slave serves the other serial drivers on a
// pseudo-terminal and the TCP drivers on the loopback.
//
// One row per area of each driver's table: the panel address and type, and
// the Modbus object and address the slave shows. Every row is read (the value
// the slave holds arrives with a change notification) and written (the slave
// shows the new value and the next read brings it back); read-only rows
// refuse the write.
#include "CommConnection.h"
#include "CommDriver.h"
#include "ComPhyDevice.h"
#include "ErrorToString.h"
#include "ModbusTestServer.h"
#include "NetPhyDevice.h"
#include "PanelRootDir.h"
#include "PolledTag.h"
#include "ProtocolDeltaAS300Ascii.h"
#include "ProtocolDeltaAS300Rtu.h"
#include "ProtocolDeltaAS300Tcp.h"
#include "ProtocolDeltaDVP.h"
#include "ProtocolDeltaDVPAscii.h"
#include "ProtocolHollsys.h"
#include "ProtocolJW984.h"
#include "ProtocolModbusAscii.h"
#include "ProtocolXinjeXc.h"
#include "ProtocolXinjeXd.h"
#include "ProtocolXinjeXdTcp.h"
#include "PtyPair.h"
#include "TagNode.h"
#include "TestDeviceManager.h"

#include <QtEndian>
#include <QtTest>

#include <functional>
#include <memory>
#include <vector>

using UDRuntime::Error;
using UDRuntime::TagNode;

namespace {

// Given both to the protocol device and to its tags, so the two sides name the same connection.
constexpr int ConnectionId = 1;
constexpr int GroupKey = 7;
constexpr int CycleMs = 50;
// Upper bound for one wait, not a fixed delay: the waits on a condition end as soon as it holds,
// so a large value costs time only when something fails.
constexpr int FamilyWaitMs = 8000;
enum ConnectionState { StateError = 2, StateConnected = 3 };

// What a tag holds: a bit (of a bit area, or bit `bit` of a byte or word),
// a register, two registers low word first, two registers high word first
// (the byte-reversed area) or a 32-bit counter.
enum Kind { Bit, BitInWord, Word, DWord, DWordHighFirst, CounterValue };
// Counter has no area of its own on the slave. Counter rows are set and read back through
// setCounters() and counters(), so they never reach serverArea().
enum Object { Coil, Input, Holding, InputRegister, Counter };

// One line of a driver table. The position of a row matters as well as its fields: its index i
// gives the tag id (100 + i) and the values held and written. Rows of one table must not share a
// slave object, or a later preset would overwrite an earlier one. A two-register kind takes two
// addresses: in kModbusAscii the row at 10 fills 10 and 11, so the next holding row starts at 12.
struct Row
{
    int area;
    int address;
    Kind kind;
    Object object;
    int modbus;   // the slave's address (the counter number for a counter)
    bool writable;
    int bit;      // bit of a byte or word, -1 for none
};

// clang-format off
const Row kModbusAscii[] = {
    { 32, 5, Bit, Coil, 5, true, -1 },
    { 33, 6, Bit, Input, 6, false, -1 },
    { 35, 7, Word, InputRegister, 7, false, -1 },
    { 36, 8, Word, Holding, 8, true, -1 },
    { 37, 10, DWordHighFirst, Holding, 10, true, -1 },
    { 38, 12, Word, Holding, 12, true, -1 },
    { 40, 13, Bit, Coil, 13, true, -1 },
    { 41, 14, Bit, Input, 14, false, -1 },
    { 36, 20, BitInWord, Holding, 20, true, 3 },
};

// Used for both the ASCII and the RTU driver. Some areas are split, with the upper part based
// elsewhere on the slave. In area 35 address 2 is coil 0x0802, while 1600 lies 64 past 1536 and
// lands at 0xB000 + 0x40 = 0xB040. In area 41 address 8 is 0x1008, while 5000 lies 904 past 4096
// and lands at 0x9000 + 0x388 = 37768.
const Row kDeltaDvp[] = {
    { 32, 6, Bit, Coil, 0x0506, true, -1 },
    { 33, 7, Bit, Input, 0x0407, false, -1 },
    { 34, 8, Bit, Coil, 0x0008, true, -1 },
    { 35, 2, Bit, Coil, 0x0802, true, -1 },
    { 36, 1539, Bit, Coil, 0xB003, true, -1 },
    { 37, 4, Bit, Coil, 0x0604, true, -1 },
    { 38, 5, Word, Holding, 0x0605, true, -1 },
    { 39, 6, Bit, Coil, 0x0E06, true, -1 },
    { 40, 7, Word, Holding, 0x0E07, true, -1 },
    { 41, 8, Word, Holding, 0x1008, true, -1 },
    { 42, 202, CounterValue, Counter, 202, true, -1 },
    { 43, 4099, Word, Holding, 0x9003, true, -1 },
    // Addresses in the other half of a split area.
    { 41, 5000, Word, Holding, 37768, true, -1 },
    { 35, 1600, Bit, Coil, 0xB040, true, -1 },
    { 41, 100, BitInWord, Holding, 0x1064, true, 3 },
};

// Shared by the ASCII, RTU and TCP drivers. Area 46 is the one with two registers per address, so
// the address is doubled before the base is added: 6 gives 0xFC00 + 12 = 0xFC0C, and the value
// fills 0xFC0C and 0xFC0D.
const Row kDeltaAs300[] = {
    { 32, 6, Bit, Input, 0x6006, false, -1 },
    { 33, 7, Bit, Coil, 0xA007, true, -1 },
    { 34, 8, Bit, Coil, 0x0008, true, -1 },
    { 35, 2, Bit, Coil, 0x4002, true, -1 },
    { 36, 3, Bit, Coil, 0x5003, true, -1 },
    { 37, 4, Bit, Coil, 0xE004, true, -1 },
    { 38, 5, Bit, Coil, 0xF005, true, -1 },
    { 39, 6, Bit, Coil, 0xFC06, true, -1 },
    { 40, 7, Word, InputRegister, 0x8007, false, -1 },
    { 41, 8, Word, Holding, 0xA008, true, -1 },
    { 42, 2, Word, Holding, 0xC002, true, -1 },
    { 43, 3, Word, Holding, 0x0003, true, -1 },
    { 44, 4, Word, Holding, 0xE004, true, -1 },
    { 45, 5, Word, Holding, 0xF005, true, -1 },
    { 46, 6, DWord, Holding, 0xFC0C, true, -1 },
    { 47, 7, Word, Holding, 0xFE07, true, -1 },
    { 43, 10, BitInWord, Holding, 0x000A, true, 3 },
};

// Areas 36, 42 and 44 are numbered from 8000 on the panel, and that start is taken off: 8003 gives
// 0x6000 + 3. Area 45 keeps the full number instead: 8005 is 0x1F45, and 0x6800 + 0x1F45 = 0x8745.
// Coils and holding registers are separate spaces, so 0x0006 may appear once in each.
const Row kXinjeXc[] = {
    { 32, 6, Bit, Coil, 0x0006, true, -1 },
    { 33, 7, Bit, Coil, 0x4007, true, -1 },
    { 34, 8, Bit, Coil, 0x4808, true, -1 },
    { 35, 2, Bit, Coil, 0x5002, true, -1 },
    { 36, 8003, Bit, Coil, 0x6003, true, -1 },
    { 37, 4, Bit, Coil, 0x6404, true, -1 },
    { 38, 5, Bit, Coil, 0x6C05, true, -1 },
    { 39, 6, Word, Holding, 0x0006, true, -1 },
    { 40, 7, Word, Holding, 0x3007, true, -1 },
    { 41, 8, Word, Holding, 0x3808, true, -1 },
    { 42, 8002, Word, Holding, 0x4002, true, -1 },
    { 43, 3, Word, Holding, 0x4803, true, -1 },
    { 44, 8004, Word, Holding, 0x6804, true, -1 },
    { 45, 8005, Word, Holding, 0x8745, true, -1 },
    { 46, 6, Word, Holding, 0x1F46, true, -1 },
    { 47, 7, Word, Holding, 0x2393, true, -1 },
    { 48, 8, Word, Holding, 0x4878, true, -1 },
};

// Shared by the serial and TCP drivers. The module areas carry a block start inside the panel
// address, and the step differs by kind: bits count in steps of 4096, registers in steps of 10000.
// Thus bit 4102 (4096 + 6) and register 10006 (10000 + 6) both map to 0x5106, and bit 8199 (8192 +
// 7) and register 20007 both map to 0x58D7, in different object spaces.
const Row kXinjeXd[] = {
    { 32, 6, Bit, Coil, 0x0006, true, -1 },
    { 33, 7, Bit, Coil, 0x5007, true, -1 },
    { 34, 8, Bit, Coil, 0x6008, true, -1 },
    { 35, 2, Bit, Coil, 0x7002, true, -1 },
    { 36, 3, Bit, Coil, 0x9003, true, -1 },
    { 37, 4, Bit, Coil, 0xA004, true, -1 },
    { 38, 5, Bit, Coil, 0xB005, true, -1 },
    { 39, 6, Bit, Coil, 0xC006, true, -1 },
    { 40, 7, Bit, Coil, 0xC087, true, -1 },
    { 41, 8, Bit, Coil, 0xC108, true, -1 },
    { 42, 2, Bit, Coil, 0xD902, true, -1 },
    { 43, 3, Bit, Coil, 0xE103, true, -1 },
    { 44, 4, Bit, Coil, 0xE504, true, -1 },
    { 45, 5, Bit, Coil, 0xE905, true, -1 },
    { 46, 4102, Bit, Coil, 0x5106, true, -1 },
    { 47, 8199, Bit, Coil, 0x58D7, true, -1 },
    { 48, 12296, Bit, Coil, 0x58F8, true, -1 },
    { 49, 4098, Bit, Coil, 0x6102, true, -1 },
    { 50, 8195, Bit, Coil, 0x68D3, true, -1 },
    { 51, 12292, Bit, Coil, 0x6BF4, true, -1 },
    { 52, 5, Word, Holding, 0x0005, true, -1 },
    { 53, 6, Word, Holding, 0x5006, true, -1 },
    { 54, 7, Word, Holding, 0x6007, true, -1 },
    { 55, 8, Word, Holding, 0x7008, true, -1 },
    { 56, 2, Word, Holding, 0x8002, true, -1 },
    { 57, 3, Word, Holding, 0x9003, true, -1 },
    { 58, 4, Word, Holding, 0xA004, true, -1 },
    { 59, 5, Word, Holding, 0xA085, true, -1 },
    { 60, 6, Word, Holding, 0xB886, true, -1 },
    { 61, 7, Word, Holding, 0xBC87, true, -1 },
    { 62, 8, Word, Holding, 0xC088, true, -1 },
    { 63, 2, Word, Holding, 0xC482, true, -1 },
    { 64, 3, Word, Holding, 0xC4C3, true, -1 },
    { 65, 4, Word, Holding, 0xE4C4, true, -1 },
    { 66, 5, Word, Holding, 0xF4C5, true, -1 },
    { 67, 10006, Word, Holding, 0x5106, true, -1 },
    { 68, 20007, Word, Holding, 0x58D7, true, -1 },
    { 69, 30008, Word, Holding, 0x5BF8, true, -1 },
    { 70, 10002, Word, Holding, 0x6102, true, -1 },
    { 71, 20003, Word, Holding, 0x68D3, true, -1 },
    { 72, 30004, Word, Holding, 0x6BF4, true, -1 },
    { 52, 30, BitInWord, Holding, 30, true, 3 },
};

// Here the panel address equals the slave address in every row. The last row reads a bit out of a
// holding register, which makes its write a change to part of a word.
const Row kJW984[] = {
    { 32, 17, Bit, Coil, 17, true, -1 },
    { 33, 40, Bit, Input, 40, false, -1 },
    { 34, 7, Word, Holding, 7, true, -1 },
    { 35, 9, Word, InputRegister, 9, false, -1 },
    { 34, 30, BitInWord, Holding, 30, true, 3 },
};

// Byte addresses: a bit of a byte, or a word of two bytes (low byte even).
const Row kLeLm[] = {
    { 32, 2, Bit, Input, 8 * 2 + 5, false, 5 },
    { 33, 3, Bit, Coil, 8 * 3 + 1, true, 1 },
    { 34, 4, Bit, Coil, 8 * (4 + 375) + 6, true, 6 },
    { 35, 6, Word, InputRegister, 3, false, -1 },
    { 36, 8, Word, Holding, 4, true, -1 },
    { 37, 10, Word, Holding, 3005, true, -1 },
};
// clang-format on

enum Peer { PyAscii, PyRtu, LibRtu, LibTcp };

// What one run of everyAreaRoundTrips() needs. make() returns a new device on each call, and the
// caller owns it; makeStand() passes it straight to a LinkStand. rows points into one of the
// constant tables above, which live as long as the program, so the case can be copied freely.
struct DriverCase
{
    const char *driver;
    Peer peer;
    std::function<UDRuntime::BlockFrameDevice *()> make;
    const Row *rows;
    int rowCount;
};

// Protocol has to be named by the caller, while N is deduced from the table. Taking the table by
// reference to an array keeps its length, so a row added to a table is picked up without touching
// a count.
template <typename Protocol, size_t N>
DriverCase driverCase(const char *driver, Peer peer, const Row (&rows)[N])
{
    return { driver, peer, [] { return new Protocol(ConnectionId); }, rows, int(N) };
}

// Built once on first use, so references into the vector stay valid for the whole run. MODBUS
// ASCII must stay first: the two tests below take front() and pair it with the ASCII slave. The
// driver text is also handed to the manager as the driver name, so it is more than a test label.
const std::vector<DriverCase> &driverCases()
{
    static const std::vector<DriverCase> cases{
        driverCase<ProtocolModbusAscii>("MODBUS ASCII", PyAscii, kModbusAscii),
        driverCase<ProtocolDeltaDVPAscii>("Delta DVP Ascii Protocol", PyAscii, kDeltaDvp),
        driverCase<ProtocolDeltaAS300Ascii>("Delta AS300 Modbus Ascii Protocol", PyAscii, kDeltaAs300),
        driverCase<ProtocolDeltaDVP>("Delta DVP RTU", PyRtu, kDeltaDvp),
        driverCase<ProtocolDeltaAS300Rtu>("Delta AS300 Modbus Rtu Protocol", LibRtu, kDeltaAs300),
        driverCase<ProtocolXinjeXc>("Xinje XC series", LibRtu, kXinjeXc),
        driverCase<ProtocolXinjeXd>("Xinje XD series", LibRtu, kXinjeXd),
        driverCase<ProtocolJW984>("JW984", LibRtu, kJW984),
        driverCase<ProtocolHollsys>("LE/LM PLC", LibRtu, kLeLm),
        driverCase<ProtocolDeltaAS300Tcp>("Delta AS300 Modbus Tcp Protocol", LibTcp, kDeltaAs300),
        driverCase<ProtocolXinjeXdTcp>("Xinje XD series Tcp", LibTcp, kXinjeXd),
    };
    return cases;
}

// Tag data is compared as raw bytes, so the order is fixed here rather than taken from the host:
// 0x4321 becomes 21 43.
QByteArray le16(quint16 v)
{
    QByteArray out(2, 0);
    qToLittleEndian(v, out.data());
    return out;
}

QByteArray le32(quint32 v)
{
    QByteArray out(4, 0);
    qToLittleEndian(v, out.data());
    return out;
}

// The default branch serves Holding. Counter would also end there, which is why the counter kind
// is handled before this function is called.
ModbusTestServer::Area serverArea(Object object)
{
    switch (object) {
    case Coil: return ModbusTestServer::Coils;
    case Input: return ModbusTestServer::DiscreteInputs;
    case InputRegister: return ModbusTestServer::InputRegisters;
    default: return ModbusTestServer::HoldingRegisters;
    }
}

// Both bit kinds become a one-bit tag whose data is a single byte of 0 or 1. The default covers
// the 32-bit kinds; their register order is a matter for the driver, not for the tag type.
TagDataType typeOf(Kind kind)
{
    switch (kind) {
    case Bit:
    case BitInWord: return TagType_Bit;
    case Word: return TagType_UInt16;
    default: return TagType_UInt32;
    }
}

// The values of row i: what the slave holds first, and what is written.
quint16 firstWord(int i) { return quint16(0x1100 + 0x0101 * i); }
// Based apart from firstWord() so that swapped registers show up: for row 4 the pair is 0x1504 and
// 0x2204.
quint16 secondWord(int i) { return quint16(0x2200 + i); }
// Above 65535 on purpose for the check: a counter cut to 16 bits would not compare equal.
quint32 firstCounter(int i) { return quint32(70000 + i); }
// The halves differ (0x3344 and i), so a write with its registers in the wrong order is caught.
quint32 writtenLong(int i) { return 0x33440000u + quint32(i); }
// The mask flips eight bits, so the written word always differs from the one held before: row 1
// goes from 0x1201 to 0x1D0E. Without that, an old value could pass for a successful write.
quint16 writtenWord(int i) { return quint16(firstWord(i) ^ 0x0F0F); }
constexpr quint16 WordAroundBit = 0x00F0;   // bit 3 clear, its neighbours set

} // namespace

// One polling thread with one connection to one slave.
class LinkStand
{
public:
    // Takes ownership of both device and transport. The transport is attached and the properties
    // are set before addLink() and long before start(), so the polling thread does not see a
    // half-configured device.
    LinkStand(UDRuntime::BlockFrameDevice *device, const QByteArray &driverName, UDRuntime::PhysicalDevice *transport)
        : m_transport(transport)
        , m_device(device)
    {
        m_device->setPhysicalDevice(m_transport.get());
        m_device->setProperty("stationNum", 1);
        m_device->setProperty("interval", 5);
        m_device->setProperty("readCount", 60);
        m_device->setProperty("writeCount", 60);
        m_device->setProperty("timeout", 100);
        m_device->setProperty("resendCounts", 1);
        // A pty has no line timing: no silent interval around the frames.
        m_device->UDRuntime::BlockFrameDevice::setProperty("commDelay", 0);
        // The qualified name calls the BlockFrameDevice version itself, even where the concrete
        // protocol class overrides setProperty().
        m_device->UDRuntime::BlockFrameDevice::setProperty("responseDelay", 0);
        m_manager.addLink(&m_driver, QStringLiteral("CommDriveCOM1"), &m_connection, m_device.get(), driverName);
    }

    // The thread has to end before the members go: it works with the connection, the device and
    // the tags, which are destroyed right after this body.
    ~LinkStand() { m_driver.stop(true); }

    // Call it before start(), which hands over the tags known at that moment. The returned pointer
    // stays valid while further tags are added, because the vector moves the unique_ptrs and not
    // the nodes. The stand keeps ownership.
    TagNode *addTag(int id, int area, int address, TagDataType type, int bitOffset)
    {
        m_tags.push_back(makePolledTag(id, ConnectionId, area, address, type, 1, bitOffset, CycleMs));
        m_manager.addTag(m_tags.back().get());
        return m_tags.back().get();
    }

    // Posts the tags as one cyclic group, starts the thread and waits for the connection to come
    // up. Returns false if the group could not be posted or the connected state is not reached
    // within FamilyWaitMs.
    bool start()
    {
        QVector<TagNode *> cyclic;
        for (const auto &t : m_tags)
            cyclic << t.get();
        // Posted before the thread starts, so the group is already waiting when polling begins.
        if (!CommDriver::postGroupEvent(&m_manager, GroupKey, true, true, &cyclic, false))
            return false;
        m_driver.start();
        return TestDeviceManager::waitForState(m_connection, StateConnected, FamilyWaitMs);
    }

    // The result tells whether the write was accepted, not whether the slave has it: it is false
    // for a read-only row, and an accepted write still has to be awaited on the slave.
    bool write(TagNode *tag, const QByteArray &data) { return writePolledTag(m_connection, tag, data); }

    TestDeviceManager &manager() { return m_manager; }
    CommConnection &connection() { return m_connection; }
    UDRuntime::BlockFrameDevice &device() { return *m_device; }

private:
    // Torn down as the polling side expects: connection, thread, device,
    // transport, manager, and the tags last.
    std::vector<std::unique_ptr<TagNode>> m_tags;
    TestDeviceManager m_manager;
    std::unique_ptr<UDRuntime::PhysicalDevice> m_transport;
    std::unique_ptr<UDRuntime::BlockFrameDevice> m_device;
    CommDriver m_driver;
    CommConnection m_connection;
};

// Each link test builds its own pseudo-terminal pair, slave and stand as locals in that order.
// They are destroyed in reverse, so polling stops before the slave goes away, and the slave goes
// before its terminal. What the tests share is m_root, the driver tables and the port name
// /dev/ttyS1.
class tst_ModbusFamilyLinks : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyAreaRoundTrips_data();
    void everyAreaRoundTrips();
    void illegalAddressReachesTheTag();
    void mutedSlaveIsReportedOnceAndRecovers();

private:
    bool startPeer(Peer peer, ModbusTestServer &server, PtyPair &pty, QString *error);
    std::unique_ptr<LinkStand> makeStand(const DriverCase &c, const ModbusTestServer &server, const PtyPair &pty);
    bool preset(ModbusTestServer &server, const Row &row, int i);
    QByteArray expectedRead(const Row &row, int i) const;
    QByteArray writeData(const Row &row, int i) const;
    bool slaveShowsWrite(ModbusTestServer &server, const Row &row, int i);

    // Made in initTestCase(), which Qt Test runs before the other tests, and kept for all of them;
    // startPeer() links the serial port into it.
    std::unique_ptr<PanelRootDir> m_root;
};

void tst_ModbusFamilyLinks::initTestCase()
{
    m_root = std::make_unique<PanelRootDir>();
    QVERIFY(m_root->isValid());
}

// Brings up the slave for one peer kind. For the serial kinds the panel's port /dev/ttyS1 is
// linked to the first end of the pair and the slave opens the second; TCP needs no pair. Must run
// before makeStand(), which asks the server for its TCP port. On failure it returns false and
// fills *error.
bool tst_ModbusFamilyLinks::startPeer(Peer peer, ModbusTestServer &server, PtyPair &pty, QString *error)
{
    if (peer != LibTcp) {
        if (!pty.start() || !m_root->link(QStringLiteral("/dev/ttyS1"), pty.first())) {
            *error = pty.errorString();
            return false;
        }
    }
    bool ok = false;
    switch (peer) {
    case PyAscii:
        // Holding register 60000 is refused for illegalAddressReachesTheTag(). No table run
        // against this slave uses that address, so the option does not disturb the round trips.
        ok = server.startPymodbus(ModbusTestServer::Ascii, pty.second(),
                                  { QStringLiteral("--dvp-counters"), QStringLiteral("--refuse"),
                                    QStringLiteral("hr:60000") });
        break;
    case PyRtu:
        ok = server.startPymodbus(ModbusTestServer::Rtu, pty.second(), { QStringLiteral("--dvp-counters") });
        break;
    case LibRtu:
        ok = server.startRtu(pty.second());
        break;
    case LibTcp:
        ok = server.startTcp();
        break;
    }
    if (!ok)
        *error = server.errorString();
    return ok;
}

// Picks the transport to match the peer and hands it, with a new protocol device, to the stand,
// which owns both. The port number 1 goes with the /dev/ttyS1 link made in startPeer().
std::unique_ptr<LinkStand> tst_ModbusFamilyLinks::makeStand(const DriverCase &c, const ModbusTestServer &server,
                                                            const PtyPair &)
{
    UDRuntime::PhysicalDevice *transport = nullptr;
    if (c.peer == LibTcp) {
        auto *net = new NetPhyDevice;
        net->setProperty("ip", QStringLiteral("127.0.0.1"));
        net->setProperty("port", int(server.tcpPort()));
        net->setProperty("timeout", 500);
        net->setProperty("DevType", 2);
        transport = net;
    } else {
        auto *com = new ComPhyDevice(1);
        com->setProperty("baudRate", 115200);
        com->setProperty("parity", QStringLiteral("none"));
        com->setProperty("timeout", 100);
        transport = com;
    }
    return std::make_unique<LinkStand>(c.make(), c.driver, transport);
}

// Puts the starting value of row i on the slave. Both two-register kinds get the same pair in the
// same order; what tells them apart is how expectedRead() joins it. Bits start at 1 and are later
// written 0, so both directions show a change.
bool tst_ModbusFamilyLinks::preset(ModbusTestServer &server, const Row &row, int i)
{
    switch (row.kind) {
    case Bit:
        return server.setValues(serverArea(row.object), row.modbus, { 1 });
    case BitInWord:
        return server.setValues(serverArea(row.object), row.modbus, { WordAroundBit });
    case Word:
        return server.setValues(serverArea(row.object), row.modbus, { firstWord(i) });
    case DWord:
    case DWordHighFirst:
        return server.setValues(serverArea(row.object), row.modbus, { firstWord(i), secondWord(i) });
    case CounterValue:
        return server.setCounters(row.modbus, { firstCounter(i) });
    }
    return false;
}

// The tag bytes that match preset(). With registers 0x1504 and 0x2204 (row 4), high word first
// gives 0x15042204, stored as 04 22 04 15. Low word first keeps the register order: row 14 holds
// 0x1F0E and 0x220E and reads as 0E 1F 0E 22.
QByteArray tst_ModbusFamilyLinks::expectedRead(const Row &row, int i) const
{
    switch (row.kind) {
    case Bit:
        return QByteArray(1, 1);
    case BitInWord:
        // For bit 3 this is (0x00F0 >> 3) & 1 = 0, while bit 4 is 1, so a read that is off by one
        // upwards fails.
        return QByteArray(1, (WordAroundBit >> row.bit) & 1);
    case Word:
        return le16(firstWord(i));
    case DWord:
        return le16(firstWord(i)) + le16(secondWord(i));
    case DWordHighFirst:
        return le32((quint32(firstWord(i)) << 16) | secondWord(i));
    case CounterValue:
        return le32(firstCounter(i));
    }
    return QByteArray();
}

// The opposite of the starting value for bits, a different value for the rest. The 32-bit kinds
// share one little-endian form here, since putting the halves into registers is the driver's task;
// slaveShowsWrite() checks the result.
QByteArray tst_ModbusFamilyLinks::writeData(const Row &row, int i) const
{
    switch (row.kind) {
    case Bit:
        return QByteArray(1, 0);
    case BitInWord:
        return QByteArray(1, 1);
    case Word:
        return le16(writtenWord(i));
    default:
        return le32(writtenLong(i));
    }
}

// Compares the slave's own view with the written value, bypassing the panel. For row 4 the value
// is 0x33440004: high word first expects 0x3344 then 0x0004, low word first the reverse. An answer
// of another length compares unequal, so the caller simply keeps waiting.
bool tst_ModbusFamilyLinks::slaveShowsWrite(ModbusTestServer &server, const Row &row, int i)
{
    const quint32 x = writtenLong(i);
    switch (row.kind) {
    case Bit:
        return server.values(serverArea(row.object), row.modbus, 1) == QVector<quint16>{ 0 };
    case BitInWord:
        // The whole word is compared, not just the bit: writing bit 3 must turn 0x00F0 into
        // 0x00F8. A driver that wrote a bare 1 or 0x0008 would lose the neighbours and fail.
        return server.values(serverArea(row.object), row.modbus, 1)
            == QVector<quint16>{ quint16(WordAroundBit | (1 << row.bit)) };
    case Word:
        return server.values(serverArea(row.object), row.modbus, 1) == QVector<quint16>{ writtenWord(i) };
    case DWord:
        return server.values(serverArea(row.object), row.modbus, 2)
            == QVector<quint16>{ quint16(x & 0xFFFF), quint16(x >> 16) };
    case DWordHighFirst:
        return server.values(serverArea(row.object), row.modbus, 2)
            == QVector<quint16>{ quint16(x >> 16), quint16(x & 0xFFFF) };
    case CounterValue:
        return server.counters(row.modbus, 1) == QVector<quint32>{ x };
    }
    return false;
}

// Qt Test calls this for the test of the same name without _data. The column carries an index,
// which spares declaring DriverCase as a meta type.
void tst_ModbusFamilyLinks::everyAreaRoundTrips_data()
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < int(driverCases().size()); ++i)
        QTest::newRow(driverCases()[size_t(i)].driver) << i;
}

// Runs one driver through its table in three passes over a single connection: read every row,
// issue every write, then check every outcome. Rows are therefore polled together, and a driver
// that mixes up the replies of different areas meets differing word values.
void tst_ModbusFamilyLinks::everyAreaRoundTrips()
{
    QFETCH(int, index);
    const DriverCase &c = driverCases()[size_t(index)];
    PtyPair pty;
    ModbusTestServer server;
    QString error;
    QVERIFY2(startPeer(c.peer, server, pty, &error), qPrintable(error));
    // Done before the stand exists, so the first read already finds the known values.
    for (int i = 0; i < c.rowCount; ++i)
        QVERIFY2(preset(server, c.rows[i], i), qPrintable(server.errorString()));

    std::unique_ptr<LinkStand> stand = makeStand(c, server, pty);
    std::vector<TagNode *> tags;
    for (int i = 0; i < c.rowCount; ++i) {
        const Row &row = c.rows[i];
        tags.push_back(stand->addTag(100 + i, row.area, row.address, typeOf(row.kind), row.bit));
    }
    QVERIFY(stand->start());

    for (int i = 0; i < c.rowCount; ++i) {
        const Row &row = c.rows[i];
        const QByteArray expected = expectedRead(row, i);
        const QString where = QStringLiteral("row %1: area %2 at %3").arg(i).arg(row.area).arg(row.address);
        // The value lands in the tag before the polling thread reports the update: wait for both.
        QVERIFY2(TestDeviceManager::waitFor([&] { return tags[size_t(i)]->readDataCopy() == expected
                                                         && !stand->manager().tagUpdates(100 + i).isEmpty(); },
                                            FamilyWaitMs),
                 qPrintable(where + QStringLiteral(" reads %1").arg(QString(tags[size_t(i)]->readDataCopy().toHex()))));
        QCOMPARE(tags[size_t(i)]->readError, Error(0, 0));
        const auto updates = stand->manager().tagUpdates(100 + i);
        QVERIFY2(!updates.isEmpty() && updates.first().op == CmdOP_Read, qPrintable(where));
    }

    for (int i = 0; i < c.rowCount; ++i) {
        const Row &row = c.rows[i];
        const QString where = QStringLiteral("row %1: area %2 at %3").arg(i).arg(row.area).arg(row.address);
        // All writes are issued before the first is checked, so they queue up beside the cyclic
        // reads. A read-only row must be turned down right here.
        QVERIFY2(stand->write(tags[size_t(i)], writeData(row, i)) == row.writable, qPrintable(where));
    }
    for (int i = 0; i < c.rowCount; ++i) {
        const Row &row = c.rows[i];
        const QString where = QStringLiteral("row %1: area %2 at %3").arg(i).arg(row.area).arg(row.address);
        if (!row.writable) {
            // Checked without waiting: the refusal is made on the panel side and needs no answer
            // from the slave.
            QVERIFY2(tags[size_t(i)]->writeError.load().kind == 1, qPrintable(where));
            continue;
        }
        QVERIFY2(TestDeviceManager::waitFor([&] { return slaveShowsWrite(server, row, i); }, FamilyWaitMs),
                 qPrintable(where + QStringLiteral(" not written: ") + server.errorString()));
        // The cyclic read brings the new value back into the tag.
        const QByteArray back = row.kind == Bit ? QByteArray(1, 0) : writeData(row, i);
        QVERIFY2(TestDeviceManager::waitFor([&] { return tags[size_t(i)]->readDataCopy() == back; }, FamilyWaitMs),
                 qPrintable(where));
        // A bit inside a byte or word is read, merged and written back: its
        // outcome lands in the read error.
        const bool mergedBit = typeOf(row.kind) == TagType_Bit && stand->device().tagPhysicalDataType(
                                   tags[size_t(i)], CmdOP_Write) != 0;
        // The slave can show the new value before the panel has dealt with the reply, so the
        // outcome is awaited rather than compared once.
        QVERIFY2(TestDeviceManager::waitFor(
                     [&] { return (mergedBit ? tags[size_t(i)]->readError : tags[size_t(i)]->writeError) == Error(0, 0); },
                     FamilyWaitMs),
                 qPrintable(where));
    }
    // A passing disturbance is tolerated as long as the last report says the link is well again.
    QVERIFY(stand->manager().statusReports().isEmpty()
            || stand->manager().statusReports().last().error == Error(0, 0));
}

// A refused address must hurt its own tag and nothing else: the tag at 60000 gets Error(2, 2),
// while the tag at 100, polled in the same group, still receives its value.
void tst_ModbusFamilyLinks::illegalAddressReachesTheTag()
{
    PtyPair pty;
    ModbusTestServer server;
    QString error;
    const DriverCase &c = driverCases().front();   // MODBUS ASCII
    QVERIFY2(startPeer(PyAscii, server, pty, &error), qPrintable(error));
    std::unique_ptr<LinkStand> stand = makeStand(c, server, pty);
    TagNode *refused = stand->addTag(1, 36, 60000, TagType_UInt16, -1);
    TagNode *fine = stand->addTag(2, 36, 100, TagType_UInt16, -1);
    QVERIFY(server.setValues(ModbusTestServer::HoldingRegisters, 100, { 0x4321 }));
    QVERIFY(stand->start());
    QVERIFY(TestDeviceManager::waitFor([&] { return refused->readError == Error(2, 2); }, FamilyWaitMs));
    QVERIFY(TestDeviceManager::waitFor([&] { return fine->readDataCopy() == le16(0x4321); }, FamilyWaitMs));
    // The refused tag must still hold the 0xEE filler in both bytes, which shows that no register
    // value, not even zero, was stored for it.
    QCOMPARE(refused->readDataCopy(), QByteArray(2, char(0xEE)));
    bool seen = false;
    // The list may hold other entries too, so it is searched for the expected error instead of
    // checking one position.
    for (const TestDeviceManager::DeviceError &e : stand->manager().deviceErrors())
        seen = seen || e.error == Error(2, 2);
    QVERIFY(seen);
}

// Takes a working link through silence and back, and counts the status reports on the way. A first
// good read is awaited before muting, so the error seen later comes from the silence and not from
// a link that never worked.
void tst_ModbusFamilyLinks::mutedSlaveIsReportedOnceAndRecovers()
{
    PtyPair pty;
    ModbusTestServer server;
    QString error;
    const DriverCase &c = driverCases().front();   // MODBUS ASCII
    QVERIFY2(startPeer(PyAscii, server, pty, &error), qPrintable(error));
    QVERIFY(server.setValues(ModbusTestServer::HoldingRegisters, 5, { 0x0510 }));
    std::unique_ptr<LinkStand> stand = makeStand(c, server, pty);
    TagNode *tag = stand->addTag(1, 36, 5, TagType_UInt16, -1);
    QVERIFY(stand->start());
    QVERIFY(TestDeviceManager::waitFor([&] { return tag->readDataCopy() == le16(0x0510); }, FamilyWaitMs));
    // Connecting may already have produced reports, so later counts are taken relative to this
    // one.
    const int reportsBefore = stand->manager().statusReports().size();

    QVERIFY2(server.mute(), qPrintable(server.errorString()));
    QVERIFY(TestDeviceManager::waitForState(stand->connection(), StateError, FamilyWaitMs));
    // Further silent cycles change nothing: one report for the change only.
    QTest::qWait(1500);
    QCOMPARE(stand->connection().connectionState(), int(StateError));
    const auto reports = stand->manager().statusReports();
    QCOMPARE(reports.size(), reportsBefore + 1);
    QCOMPARE(reports.last().error.kind, 1);
    QVERIFY(TestDeviceManager::waitFor([&] { return tag->readError.load().kind == 1; }, FamilyWaitMs));

    QVERIFY2(server.unmute(), qPrintable(server.errorString()));
    QVERIFY(TestDeviceManager::waitForState(stand->connection(), StateConnected, FamilyWaitMs));
    QVERIFY(TestDeviceManager::waitFor([&] { return tag->readError == Error(0, 0); }, FamilyWaitMs));
    // Two more than at the start: one for the loss and one for the recovery, the latter carrying
    // Error(0, 0).
    QCOMPARE(stand->manager().statusReports().size(), reportsBefore + 2);
    QCOMPARE(stand->manager().statusReports().last().error, Error(0, 0));
}

// Runs the tests on a QCoreApplication, so no display is needed. The moc output is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_ModbusFamilyLinks)
#include "tst_ModbusFamilyLinks.moc"
