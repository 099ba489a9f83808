/*
 * Runs one block-frame driver against a double of its controller, a separate process reached over
 * a pseudo-terminal or loopback, and checks how faults and losses show up in the connection and
 * its tags. open() starts the double first and then makes the link, because a network link needs
 * the port the double reports. Tags are added next, and start() hands the cyclic ones to the
 * driver and waits for the connection. The two expect functions then steer the double by text
 * requests and watch the state that the polling changes.
 */
#include "BlockFrameLinkStand.h"

#include "ComPhyDevice.h"
#include "NetPhyDevice.h"
#include "PanelRootDir.h"
#include "PolledTag.h"

#include <QtTest>

#include <utility>

// Spaces may group the digits: "34 12" and "3412" both give the bytes 0x34 0x12, which is the word
// 0x1234 with its low byte first.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// The kind is written in decimal and the code in hex, so kind 1 with code 31 reads {1, 0x1f}.
QString errorText(const UDRuntime::Error &e)
{
    return QStringLiteral("{%1, 0x%2}").arg(e.kind).arg(e.code, 0, 16);
}

BlockFrameLinkStand::BlockFrameLinkStand(BlockFrameLinkSetup setup)
    : m_setup(std::move(setup))
{
}

BlockFrameLinkStand::~BlockFrameLinkStand()
{
    // Polling ends before the double is told to quit, so its going away is not taken for a loss.
    // The pseudo-terminal goes last, once neither side needs it.
    m_driver.stop(true);
    if (m_double)
        m_double->writeLine(QStringLiteral("quit"));
    m_double.reset();
    m_pty.stop();
}

std::unique_ptr<BlockFrameLinkStand> BlockFrameLinkStand::open(const PanelRootDir &root, BlockFrameLinkSetup setup)
{
    auto stand = std::make_unique<BlockFrameLinkStand>(std::move(setup));
    if (!stand->startDouble(root)) {
        qWarning("double: %s", qPrintable(stand->errorString()));
        return nullptr;
    }
    stand->makeLink();
    return stand;
}

// Also used to bring a double back after stopDouble(). A port of 0 is passed on as it stands and
// the port in use is taken from the double's answer; a serial stand ignores the argument.
bool BlockFrameLinkStand::startDouble(const PanelRootDir &root, int port)
{
    QString line = QString::number(port);
    if (m_setup.serial) {
        // The pair is started and linked only once, so a restarted double finds the same line. The
        // driver opens the first end as /dev/ttyS1 and the double gets the second.
        if (!m_pty.isRunning() && (!m_pty.start() || !root.link(QStringLiteral("/dev/ttyS1"), m_pty.first()))) {
            m_error = m_pty.errorString();
            return false;
        }
        line = m_pty.second();
    }
    QStringList arguments = m_setup.peerArguments;
    arguments.replaceInStrings(QStringLiteral("%1"), line);
    const QString program = m_setup.peerProgram.isEmpty() ? QStringLiteral("/usr/bin/python3") : m_setup.peerProgram;
    m_double = std::make_unique<PeerProcess>(program, arguments);
    if (!m_double->start()) {
        m_error = m_double->errorString();
        return false;
    }
    // The last word is the port: "ready 5020" gives 5020. A bare "ready", or a last word that is
    // no number, gives 0.
    const QStringList ready = m_double->readyLine().split(QLatin1Char(' '));
    // "ready PORT", or a Modbus slave's "ready tcp 127.0.0.1 PORT".
    m_port = ready.size() > 1 ? ready.last().toInt() : 0;
    return true;
}

// Needs m_port from startDouble() on a network stand. It runs once per stand, since the device is
// moved out of the setup.
void BlockFrameLinkStand::makeLink()
{
    UDRuntime::PhysicalDevice *transport = nullptr;
    if (m_setup.serial) {
        auto *com = new ComPhyDevice(1);
        com->setProperty("baudRate", 115200);
        com->setProperty("parity", QStringLiteral("none"));
        com->setProperty("timeout", 100);
        transport = com;
    } else {
        auto *net = new NetPhyDevice;
        net->setProperty("ip", QStringLiteral("127.0.0.1"));
        net->setProperty("port", m_port);
        net->setProperty("timeout", 300);
        net->setProperty("DevType", m_setup.netDevType);
        transport = net;
    }
    m_transport.reset(transport);
    m_device = std::move(m_setup.device);
    m_device->setPhysicalDevice(m_transport.get());
    m_device->setProperty("interval", 5);
    m_device->setProperty("timeout", 100);
    m_device->setProperty("resendCounts", 1);
    // The qualified name calls the base class's own version, even where a driver's class overrides
    // it.
    m_device->UDRuntime::BlockFrameDevice::setProperty("commDelay", 0);
    m_device->UDRuntime::BlockFrameDevice::setProperty("responseDelay", 0);
    // A setup's own properties come last: they may replace the timings above.
    for (auto it = m_setup.deviceProperties.cbegin(); it != m_setup.deviceProperties.cend(); ++it)
        m_device->setProperty(it.key().toLatin1().constData(), it.value());
    m_manager.addLink(&m_driver, QStringLiteral("CommDriveCOM1"), &m_connection, m_device.get(), m_setup.protocol);
}

// The stand owns the tag and the caller gets a plain pointer, which stays valid as more tags are
// added because each is allocated on its own. Tags to be polled are added before start(), which
// posts the cyclic list.
UDRuntime::TagNode *BlockFrameLinkStand::addTag(int id, int area, int address, TagDataType type, int bitOffset,
                                                bool cyclic)
{
    m_tags.push_back(makePolledTag(id, ConnectionId, area, address, type, 1, bitOffset, CycleMs));
    m_manager.addTag(m_tags.back().get());
    if (cyclic)
        m_cyclic << m_tags.back().get();
    return m_tags.back().get();
}

// The group is posted before the driver starts. False means either that the post was refused or
// that the connection was not up within WaitMs.
bool BlockFrameLinkStand::start()
{
    if (!CommDriver::postGroupEvent(&m_manager, GroupKey, true, true, &m_cyclic, false))
        return false;
    m_driver.start();
    return TestDeviceManager::waitForState(m_connection, StateConnected, WaitMs);
}

bool BlockFrameLinkStand::write(UDRuntime::TagNode *tag, const QByteArray &data)
{
    return writePolledTag(m_connection, tag, data);
}

// A failed check returns from this function only, so a caller with further steps has to ask
// QTest::currentTestFailed().
void BlockFrameLinkStand::expectFault(UDRuntime::TagNode *t, const QString &fault,
                                      const UDRuntime::Error &connectionError, const UDRuntime::Error &tagError,
                                      const QString &change)
{
    QCOMPARE(ask(fault), QStringLiteral("ok"));
    // An error given as ok is not checked here, so a fault meant for the tag alone says nothing
    // about the connection.
    if (!connectionError.isOk()) {
        QVERIFY2(TestDeviceManager::waitFor([&] { return m_connection.error() == connectionError; }, WaitMs),
                 qPrintable(errorText(m_connection.error())));
    }
    if (!tagError.isOk()) {
        QVERIFY2(TestDeviceManager::waitFor([&] { return t->readError == tagError; }, WaitMs),
                 qPrintable(errorText(t->readError)));
    }
    // The last value is kept through the fault.
    QCOMPARE(t->readDataCopy(), hex("3412"));
    // With no error expected, polling must still work: the double changes the word to 0x5678,
    // which arrives low byte first as 78 56.
    if (connectionError.isOk() && tagError.isOk()) {
        QCOMPARE(ask(change), QStringLiteral("ok"));
        QVERIFY(TestDeviceManager::waitFor([&] { return t->readDataCopy() == hex("7856"); }, WaitMs));
    }
}

void BlockFrameLinkStand::expectLossReportedOnce(UDRuntime::TagNode *t, const PanelRootDir &root,
                                                 const QString &change)
{
    // Kept because startDouble() overwrites m_port, while the transport still holds the port
    // makeLink() gave it.
    const int port = m_port;
    // A double starved of the processor (a loaded machine) may miss a time-out
    // and answer again while it is being stopped: the connection then reports
    // that error and the recovery, rightly. The loss is what comes once the
    // double has ended: one error, and nothing more while it stays away.
    stopDouble();
    QVERIFY(TestDeviceManager::waitForState(m_connection, StateError, WaitMs));
    // The state changes before its report reaches the manager.
    QVERIFY(TestDeviceManager::waitFor(
        [&] {
            const QVector<TestDeviceManager::StatusReport> now = m_manager.statusReports();
            return !now.isEmpty() && now.last().error.kind == 1;
        },
        WaitMs));
    // The number of reports up to and including the loss. Any report during the quiet second below
    // makes the list longer and fails the check: 2 at the loss and 3 afterwards means something
    // was reported again.
    const int lost = m_manager.statusReports().size();
    QTest::qWait(1000);
    const QVector<TestDeviceManager::StatusReport> reports = m_manager.statusReports();
    QString seen;
    for (int i = 0; i < reports.size(); ++i)
        seen += QStringLiteral("%1%2:%3/%4").arg(i == lost ? QStringLiteral(" | ") : QStringLiteral(" "))
                    .arg(reports.at(i).connectionId).arg(reports.at(i).error.kind).arg(reports.at(i).error.code, 0, 16);
    const QString text = QStringLiteral("reports (id:kind/code), those after the loss after |:") + seen;
    // The test for lost > 0 comes first, as it guards the index lost - 1.
    QVERIFY2(lost > 0 && reports.size() == lost && reports.at(lost - 1).error.kind == 1, qPrintable(text));
    QCOMPARE(t->readDataCopy(), hex("3412"));
    QVERIFY(startDouble(root, port));
    QCOMPARE(ask(change), QStringLiteral("ok"));
    // The connection comes back before the values are looked at; the tag must then have dropped
    // its error as well as taken the new word.
    QVERIFY(TestDeviceManager::waitForState(m_connection, StateConnected, WaitMs));
    QVERIFY(TestDeviceManager::waitFor(
        [&] { return t->readError == UDRuntime::Error() && t->readDataCopy() == hex("7856"); }, WaitMs));
}
