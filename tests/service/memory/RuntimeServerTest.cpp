/*
 * Runs the runtime server and its base class against a temporary panel folder, without hardware.
 * init() gives each test a fresh server whose change sink appends to m_pushed, so a test writes
 * registers and then looks at what was pushed. Other tests follow the retained-data flag through
 * copy and save, set up slaves from old and damaged records, and compare stations in memory with
 * those in runtime.ini. StuckServer drives the start and stop rules of BaseServer with a loop that
 * ends only when the test allows it.
 */
#include "BaseServer.h"
#include "HMIMetaInfo.h"
#include "OldConnectCfg.h"
#include "PRO_RuntimeServer.h"
#include "PanelRootDir.h"
#include "StreamVersion.h"
#include "TagNode.h"

#include <QtCore/QSemaphore>
#include <QtCore/QSettings>
#include <QtTest/QtTest>

namespace {

// Does nothing, but has to be set: the server pushes changes to the sink only once a refresh
// callback exists.
void ignoreRefresh(const QList<UDRuntime::TagNode *> &, int, void *, int, bool) {}

// Property pairs of a slave record; a null value stands for a string list
// whose count claims 0x20000000 elements.
QByteArray slaveRecord(const QVector<QPair<QByteArray, QVariant>> &properties)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // The reader must set the same stream version, or the QVariant bytes would be understood
    // differently.
    setProjectStreamVersion(out);
    for (const auto &p : properties) {
        out << p.first;
        // The broken value is written by hand as QDataStream lays out a QVariant: type id, null
        // flag, then the list's count. No elements follow, so a reader runs into the end of the
        // data.
        if (p.second.isValid())
            out << p.second;
        else
            out << quint32(QMetaType::QStringList) << qint8(0) << quint32(0x20000000);
    }
    return bytes;
}

// A server whose loop first hangs in a "system call" that ignores the stop
// request, until the test lets it go.
class StuckServer : public BaseServer
{
public:
    // Permits come first so that a loop still waiting in acquire() can end even when an assertion
    // left the test early. stop() has to run here, while the semaphore and the overridden methods
    // still exist.
    ~StuckServer() override
    {
        release.release(1000);
        stop();
    }
    QSemaphore release;
    std::atomic<int> loops{ 0 };
    std::atomic<int> mostAtOnce{ 0 };
    std::atomic<int> finished{ 0 };

protected:
    bool prepare() override { return true; }
    void serve() override
    {
        // Counts the loops inside serve() at this moment; a second thread started beside a stuck
        // one would raise mostAtOnce to 2.
        const int now = ++loops;
        mostAtOnce.store(std::max(mostAtOnce.load(), now));
        release.acquire();
        // Getting past the semaphore is not enough to end: the loop still waits for a stop
        // request, as a normal server loop does.
        while (!stopRequested())
            QThread::msleep(5);
        --loops;
    }
    // Counts clean-ups, which must not happen while serve() is still running.
    void finish() override { ++finished; }
};

} // namespace

class RuntimeServerTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void watchedWrites_data();
    void watchedWrites();
    void nothingPushedWithoutRefreshCallback();
    void retainedFlagAndImage();
    void oldRecordOfOtherTypeRefused();
    void slaveStationStoredOnce();
    void slaveStationWithoutProjectFolderNotStored();
    void serverThreadThatDoesNotStopIsKept();
    void damagedSlaveRecordIsRefused_data();
    void damagedSlaveRecordIsRefused();

private:
    std::unique_ptr<PanelRootDir> m_root;
    // Declared after m_root, so it is destroyed before the folder it works in; cleanup() keeps the
    // same order.
    std::unique_ptr<PRO_RuntimeServer> m_server;
    QVector<QVector<int>> m_pushed;
};

void RuntimeServerTest::init()
{
    m_root = std::make_unique<PanelRootDir>();
    HMIMetaInfo::setProjectPath(m_root->path());
    // The two bytes are the retained image the server starts with; retainedFlagAndImage() finds
    // them again at the start of its copy.
    m_server = std::make_unique<PRO_RuntimeServer>(QByteArray("\x01\x02", 2), nullptr);
    m_pushed.clear();
    m_server->setChangeSink([this](int area, int address, int count) { m_pushed.append({ area, address, count }); });
}

void RuntimeServerTest::cleanup()
{
    m_server.reset();
    m_root.reset();
}

void RuntimeServerTest::watchedWrites_data()
{
    QTest::addColumn<int>("area");
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("pushed");
    // Watched: a 32-bit tag at word 100 (words 100..101) and, indexed, word 500+10.
    QTest::newRow("inside") << 1 << 101 << 1 << true;
    // Words 98..100 are written, and the last one is the first watched word.
    QTest::newRow("overlapping start") << 1 << 98 << 3 << true;
    // Words 98..99 end right below 100, so one word less than the row above pushes nothing.
    QTest::newRow("just before") << 1 << 98 << 2 << false;
    // Word 510 is the last one watched, because the upper bound 511 is exclusive.
    QTest::newRow("indexed tag end") << 1 << 510 << 1 << true;
    QTest::newRow("past the range") << 1 << 511 << 4 << false;
    QTest::newRow("other area") << 2 << 100 << 1 << false;
}

void RuntimeServerTest::watchedWrites()
{
    QFETCH(int, area);
    QFETCH(int, address);
    QFETCH(int, count);
    UDRuntime::TagNode wide;
    wide.area = 1;
    wide.address = 100;
    wide.dataType = TagDataType(5);
    wide.count = 1;
    UDRuntime::TagNode indexed;
    indexed.area = 1;
    indexed.address = 500;
    indexed.indexed = true;
    indexed.indexOffset = 10;
    indexed.dataType = TagDataType(4);
    indexed.count = 1;
    // Without this no row could push anything, see nothingPushedWithoutRefreshCallback().
    m_server->setRefreshCallback(&ignoreRefresh, this);
    QCOMPARE(m_server->registerTag(true, &wide), 1);
    QCOMPARE(m_server->registerTag(false, &indexed), 1);
    QCOMPARE(m_server->watchedRange(1).low, 100);
    // Both tags of area 1 share one range: it starts at the lower tag's word 100 and ends one past
    // the indexed word, 500 + 10 + 1 = 511.
    QCOMPARE(m_server->watchedRange(1).high, 511);

    // Addresses count 16-bit words while writeRegisters() takes and returns bytes, hence two bytes
    // for each word.
    QByteArray data(count * 2, '\x7f');
    RegAddr a;
    a.area = area;
    a.address = address;
    a.count = count;
    QCOMPARE(m_server->writeRegisters(a, data.constData(), data.size(), false), data.size());
    QTEST(!m_pushed.isEmpty(), "pushed");
    if (!m_pushed.isEmpty())
        QCOMPARE(m_pushed.first(), (QVector<int>{ area, address, count }));
    // Only the tag registered with false counts as a page tag, so the list is empty although the
    // other tag was never unregistered.
    m_server->unregisterPageTag(&indexed);
    QVERIFY(m_server->pageTags().isEmpty());
}

void RuntimeServerTest::nothingPushedWithoutRefreshCallback()
{
    UDRuntime::TagNode tag;
    tag.area = 1;
    tag.address = 0;
    tag.dataType = TagDataType(4);
    tag.count = 1;
    m_server->registerTag(true, &tag);
    const quint16 v = 9;
    RegAddr a;
    a.address = 0;
    // The write itself succeeds; only the push is left out.
    QCOMPARE(m_server->writeRegisters(a, &v, 2, false), 2);
    QVERIFY(m_pushed.isEmpty());
}

void RuntimeServerTest::retainedFlagAndImage()
{
    QVERIFY(!m_server->retainedChanged());
    const quint16 v = 0xBEEF;
    RegAddr a;
    a.area = 2;
    a.address = 3;
    QCOMPARE(m_server->writeRegisters(a, &v, 2, false), 2);
    QVERIFY(m_server->retainedChanged()); // even with no tag registered
    // The mark names the state that was copied. retainedSaved() given this mark confirms that
    // state and nothing written later.
    quint64 mark = 0;
    const QByteArray image = m_server->retainedData(&mark);
    // A copy taken is not a copy stored: a failed save must be tried again.
    QVERIFY(m_server->retainedChanged());
    QCOMPARE(image.size(), RegisterMemory::WordBytes);
    QCOMPARE(image.left(2), QByteArray("\x01\x02", 2));
    // Word 3 starts at byte 6, and the low byte comes first: 0xBEEF is stored as EF, BE.
    QCOMPARE(quint8(image.at(6)), quint8(0xEF));
    QCOMPARE(quint8(image.at(7)), quint8(0xBE));

    // A change after the copy outlives the copy's save.
    const quint16 w = 0x1234;
    QCOMPARE(m_server->writeRegisters(a, &w, 2, false), 2);
    // This confirms the copy holding 0xBEEF, but 0x1234 was written since, so the flag has to stay
    // set until a newer copy is saved.
    m_server->retainedSaved(mark);
    QVERIFY(m_server->retainedChanged());
    m_server->retainedData(&mark);
    m_server->retainedSaved(mark);
    QVERIFY(!m_server->retainedChanged());
}

void RuntimeServerTest::oldRecordOfOtherTypeRefused()
{
    UD::OldConnectCfg cfg;
    cfg.commType = 1;
    QCOMPARE(m_server->configureSlaveFromOldRecord(cfg), -1);
    // Of the two types tried, 1 is refused with -1 and 32 is taken as a serial slave on COM3.
    cfg.commType = 32;
    cfg.port = 3;
    cfg.baudOrTcpPort = 9600;
    cfg.dataBits = 8;
    cfg.station = 5;
    cfg.enabled = false; // configured, not started
    QCOMPARE(m_server->configureSlaveFromOldRecord(cfg), 0);
    QVERIFY(!m_server->isSlaveRunningOnPort(3));
    QCOMPARE(m_server->stationOfSlave("Velantra MODBUS Slave", "COM3"), 5);
    // No TCP slave was configured, so its station is the default 1.
    QCOMPARE(m_server->stationOfSlave("Velantra MODBUS TCP Slave", "Ethernet"), 1);
}

void RuntimeServerTest::slaveStationStoredOnce()
{
    m_server->setSlaveStation("Velantra MODBUS Slave", "COM2", 4, 17);
    QCOMPARE(m_server->stationOfSlave("Velantra MODBUS Slave", "COM2"), 17);
    QSettings ini(m_root->path() + QStringLiteral("/runtime.ini"), QSettings::IniFormat);
    // The third argument, 4, becomes part of the key, while the lookup above goes by driver and
    // port name.
    QCOMPARE(ini.value(QStringLiteral("ConnectsInfo/slave_4_stationNum")).toInt(), 17);
}

// Before the project folder is known nothing lands in "/runtime.ini" at the root.
void RuntimeServerTest::slaveStationWithoutProjectFolderNotStored()
{
    // The test removes this file further down, so it must not run where one existed before.
    if (QFile::exists(QStringLiteral("/runtime.ini")))
        QSKIP("a runtime.ini is at the file system's root already");
    HMIMetaInfo::setProjectPath(QString());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("not stored")));
    m_server->setSlaveStation("Velantra MODBUS Slave", "COM2", 4, 17);
    // The result is kept and everything put back before the checks, since a failing QVERIFY
    // returns at once and would leave the file and the empty path behind.
    const bool leftAtRoot = QFile::exists(QStringLiteral("/runtime.ini"));
    if (leftAtRoot)
        QFile::remove(QStringLiteral("/runtime.ini"));
    HMIMetaInfo::setProjectPath(m_root->path());
    QVERIFY(!leftAtRoot);
    // The station still holds in memory; only the storing was skipped.
    QCOMPARE(m_server->stationOfSlave("Velantra MODBUS Slave", "COM2"), 17);
}

// A slave loop stuck past the stop's time limit stays the server's: no
// second loop starts beside it, and it is not cleaned up under it.
void RuntimeServerTest::serverThreadThatDoesNotStopIsKept()
{
    StuckServer server;
    QVERIFY(server.start());
    // The count rises just before acquire(), so from here on the loop hangs and ignores a stop
    // request.
    QTRY_COMPARE(server.loops.load(), 1);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("did not end")));
    QVERIFY(!server.stop(100));
    QVERIFY(server.isStarted());
    QCOMPARE(server.finished.load(), 0);
    // Starting again reports success because the old loop still counts as started; the wait below
    // gives a wrongly started second loop time to show up.
    QVERIFY(server.start());
    QTest::qWait(100);
    QCOMPARE(server.mostAtOnce.load(), 1);

    // One permit frees the one waiting loop; the next stop() can then end it, and finish() runs
    // exactly once.
    server.release.release();
    QVERIFY(server.stop());
    QVERIFY(!server.isStarted());
    QCOMPARE(server.finished.load(), 1);
    QCOMPARE(server.mostAtOnce.load(), 1);
}

void RuntimeServerTest::damagedSlaveRecordIsRefused_data()
{
    QTest::addColumn<QByteArray>("driver");
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<int>("count");
    const QByteArray serial("Velantra MODBUS Slave");
    const QByteArray tcp("Velantra MODBUS TCP Slave");
    QTest::newRow("serial: huge string list")
        << serial << slaveRecord({ { "stationNum", 3 }, { "baudRate", QVariant() } }) << 2;
    // One pair is written but four are announced, so reading the second hits the end of the
    // record.
    QTest::newRow("serial: cut short") << serial << slaveRecord({ { "stationNum", 3 } }) << 4;
    QTest::newRow("tcp: huge string list") << tcp << slaveRecord({ { "Port", QVariant() } }) << 1;
}

// A damaged slave record of ":/connect.dat" is refused; the runtime goes on.
void RuntimeServerTest::damagedSlaveRecordIsRefused()
{
    QFETCH(QByteArray, driver);
    QFETCH(QByteArray, record);
    QFETCH(int, count);
    QDataStream in(record);
    setProjectStreamVersion(in);
    // A value that is neither -1 nor the port's number, so that the -1 below must have been
    // written by modbusSetup().
    int portIndex = 7;
    m_server->setAutoStart(false);
    m_server->modbusSetup(driver, "COM2", count, in, &portIndex);
    QVERIFY(in.status() != QDataStream::Ok);
    QCOMPARE(portIndex, -1);
    QVERIFY(!m_server->isSlaveRunningOnPort(2));
}

QTEST_GUILESS_MAIN(RuntimeServerTest)
#include "RuntimeServerTest.moc"
