// The status thread as the supervisor and outside masters see it: the clock
// words in the supervisor's shared-memory record (created here, as the
// supervisor does), the segment left in place when the runtime ends, and the
// command word 9999 written by a real Modbus master.
#include "HMIMetaInfo.h"
#include "PanelRootDir.h"
#include "RequirePeer.h"
#include "RuntimeStatusMemory.h"
#include "StatusFakes.h"
#include "StatusThread.h"
#include "SystemRegisterPublisher.h"
#include "UtilsHelper.h"

#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtTest/QtTest>

#include <memory>

#include <sys/shm.h>

namespace {

// The supervisor's side of the 16-byte record.
class SupervisorSegment
{
public:
    // Creates the segment, so this object must exist before the status thread starts or
    // RuntimeStatusMemory attaches; they look for a segment that is already there.
    SupervisorSegment() : m_id(UtilsHelper::create_sharememory(0))
    {
        if (m_id >= 0)
            m_record = static_cast<quint16 *>(shmat(m_id, nullptr, 0));
    }
    ~SupervisorSegment()
    {
        if (m_record)
            shmdt(m_record);
        // A System V segment outlives its process. Without the removal the next test would find
        // it, and runsWithoutSupervisorSegment could not see a missing one.
        if (m_id >= 0)
            shmctl(m_id, IPC_RMID, nullptr);
    }
    int id() const { return m_id; }
    // shmat reports failure with the pointer value -1 and not with null, so both are tested.
    bool isValid() const { return m_id >= 0 && m_record && m_record != reinterpret_cast<quint16 *>(-1); }
    // Word 0 is the activity counter, the clock follows in words 1 to 7, stored little-endian. The
    // loads are atomic word by word because the status thread may be writing; the seven together
    // are no snapshot, so a caller has to poll until they match.
    QVector<quint16> clockWords() const
    {
        QVector<quint16> words;
        for (int i = 1; i <= 7; ++i)
            words << qFromLittleEndian(__atomic_load_n(m_record + i, __ATOMIC_RELAXED));
        return words;
    }
    void setActivityCounter(quint16 value) { __atomic_store_n(m_record, qToLittleEndian(value), __ATOMIC_RELAXED); }
    // Attachments of the segment; -1 when it no longer exists.
    int attachments() const
    {
        struct shmid_ds info;
        return shmctl(m_id, IPC_STAT, &info) == 0 ? int(info.shm_nattch) : -1;
    }

private:
    int m_id;
    quint16 *m_record = nullptr;
};

// Year, month, day, hour, minute, second and weekday, with Sunday as 0. It equals the start time
// of FakeBoard, whose clock stands still until a test moves it.
const QVector<quint16> SundayNoon = { 2024, 3, 10, 12, 0, 0, 0 };

} // namespace

class StatusThreadTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void clockWordsReachSupervisorAndSegmentSurvives();
    void activityCounterRestartsIdleTime();
    void runsWithoutSupervisorSegment();
    void masterCommandWordResetsConnections();

private:
    std::unique_ptr<PanelRootDir> m_root;
    std::unique_ptr<PRO_RuntimeServer> m_server;
    std::unique_ptr<FakeBoard> m_board;
    std::unique_ptr<FakeLink> m_link;
};

void StatusThreadTest::init()
{
    m_root = std::make_unique<PanelRootDir>();
    QVERIFY(m_root->isValid());
    HMIMetaInfo::setProjectPath(m_root->path());
    m_server = std::make_unique<PRO_RuntimeServer>(QByteArray(), nullptr);
    m_board = std::make_unique<FakeBoard>();
    m_link = std::make_unique<FakeLink>();
}

// Releases in the reverse order of init. QtTest runs it after a failed test as well, so the next
// test starts from new objects.
void StatusThreadTest::cleanup()
{
    m_link.reset();
    m_board.reset();
    m_server.reset();
    m_root.reset();
}

void StatusThreadTest::clockWordsReachSupervisorAndSegmentSurvives()
{
    SupervisorSegment supervisor;
    QVERIFY(supervisor.isValid());
    {
        // The inner block ends the thread object before the attachments are counted again below.
        StatusThread thread(*m_server, *m_link, m_board.get());
        thread.start();
        // The thread publishes at its own pace, so the test polls for up to 10 seconds. The fake
        // clock does not move, so the expected words cannot pass by unseen.
        QTRY_COMPARE_WITH_TIMEOUT(supervisor.clockWords(), SundayNoon, 10000);
        QCOMPARE(readWords(*m_server, 9000, 7), SundayNoon);
        // One attachment is the supervisor's own, the other is the runtime's.
        QCOMPARE(supervisor.attachments(), 2);
        QVERIFY(thread.stop());
    }
    // The runtime detached; the segment stays for the supervisor's watchdog
    // (a removed segment would lose its key even while still attached).
    QCOMPARE(supervisor.attachments(), 1);
    // Looking the segment up again must give the same id; a segment marked for removal could not
    // be found this way.
    QCOMPARE(UtilsHelper::get_sharememory(), supervisor.id());
}

void StatusThreadTest::activityCounterRestartsIdleTime()
{
    SupervisorSegment supervisor;
    QVERIFY(supervisor.isValid());
    RuntimeStatusMemory shared;
    QCOMPARE(shared.attach(), RuntimeStatusMemory::Attached);
    SystemRegisterPublisher publisher(*m_server, *m_link, *m_board, &shared);
    // The clock has to move before the pass, because idle time is the difference between the clock
    // readings of two passes.
    auto tick = [&] {
        m_board->setNow(m_board->currentDateTime().addSecs(1));
        publisher.publishClock();
    };
    publisher.publishClock();
    tick();
    tick();
    QCOMPARE(publisher.idleSeconds(), quint64(2));
    // The publisher reacts to the change of the counter from 0 to 1: the next pass sets the idle
    // time to 0 and does not count its own second, and the pass after it counts 1.
    supervisor.setActivityCounter(1); // user activity on the supervisor's panel
    tick();
    QCOMPARE(publisher.idleSeconds(), quint64(0));
    tick();
    QCOMPARE(publisher.idleSeconds(), quint64(1));
    // Four ticks of one second have passed since 12:00:00; restarting the idle time does not touch
    // the clock.
    QCOMPARE(supervisor.clockWords(), (QVector<quint16>{ 2024, 3, 10, 12, 0, 4, 0 }));
    shared.detach();
    QCOMPARE(supervisor.attachments(), 1);
}

void StatusThreadTest::runsWithoutSupervisorSegment()
{
    // Must come before the thread starts, since the message is printed while it runs. QtTest fails
    // the test if the announced message never appears.
    QTest::ignoreMessage(QtWarningMsg, "get sharememory faild!");
    StatusThread thread(*m_server, *m_link, m_board.get());
    thread.start();
    QTRY_COMPARE_WITH_TIMEOUT(readWords(*m_server, 9000, 7), SundayNoon, 10000);
    QCOMPARE(readText(*m_server, 9126, 12), QByteArray("1.4.0.76"));
    // The idle time runs on the service flag alone.
    m_link->userOperation = true;
    // The flag is cleared by takeUserOperation, so seeing it false shows that the thread's clock
    // pass asked the service without a segment being present.
    QTRY_VERIFY_WITH_TIMEOUT(!m_link->userOperation, 10000);
    QVERIFY(thread.stop());
}

void StatusThreadTest::masterCommandWordResetsConnections()
{
    PANEL_REQUIRE_PROGRAM("mbpoll", "mbpoll");
    // Port 0 lets the system choose a free port; the command below asks the server for the one it
    // got.
    QVERIFY(m_server->startTcpSlave(0, true));
    QTest::ignoreMessage(QtWarningMsg, "get sharememory faild!");
    StatusThread thread(*m_server, *m_link, m_board.get());
    thread.start();

    auto mbpoll = [this](const QStringList &args) {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        // The options ask for a single poll of holding registers with addresses counted from 0, so
        // 9999 is the address on the wire and not one beside it.
        p.start(QStringLiteral("mbpoll"),
                QStringList{ "-m", "tcp", "-p", QString::number(m_server->tcpSlavePort()), "-0", "-1", "-o", "2",
                             "-t", "4", "-r", "9999" }
                    + args);
        if (!p.waitForFinished(8000))
            p.kill();
        // Collects the process after a kill. The output is returned even then, so a failed check
        // can print what mbpoll said.
        p.waitForFinished(1000);
        return QString::fromLocal8Bit(p.readAll());
    };
    // A value after the host makes mbpoll write; without one, as further down, it reads.
    const QString written = mbpoll({ "127.0.0.1", "1" });
    QVERIFY2(written.contains(QStringLiteral("Written 1 references")), qPrintable(written));
    QTRY_COMPARE_WITH_TIMEOUT(m_link->resets.load(), 1, 10000);
    // The command word must read 0 again once it has been carried out, otherwise the next pass
    // would reset the connections a second time.
    const QString read = mbpoll({ "127.0.0.1" });
    QVERIFY2(read.contains(QStringLiteral("[9999]: \t0")), qPrintable(read));
    QVERIFY(thread.stop());
}

QTEST_GUILESS_MAIN(StatusThreadTest)
#include "StatusThreadTest.moc"
