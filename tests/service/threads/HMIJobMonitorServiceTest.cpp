// The job monitor: settings from "HMIMonitor.ini", overload and recovery
// notices with hysteresis, removable and guarded registrations, and the
// data-log hold-back that its notices drive.
#include "HMIJobMonitorService.h"
#include "LogPassGate.h"
#include "PanelRootDir.h"

#include <QtCore/QMutex>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

#include <atomic>

namespace {

// Stands for the data-log thread: records the notices and decides its timer
// ticks through the log's pass gate, as the log timer does.
class FakeLogThread : public QObject
{
    Q_OBJECT
public:
    // The settings group is looked up by object name and slot name, joined by an underscore.
    // Without this name the group in DataLogGroup would not match and registration would be
    // refused.
    FakeLogThread() { setObjectName(QStringLiteral("DataLogThread")); }

    // Returns a copy made under the lock, because the service thread may append while the test
    // thread reads.
    QList<int> notices() const
    {
        QMutexLocker guard(&m_lock);
        return m_notices;
    }
    QThread *noticeThread() const
    {
        QMutexLocker guard(&m_lock);
        return m_thread;
    }

    // A tick counts as limited from a non-zero notice until the notice 0 arrives. The result is
    // true if the log pass may run.
    bool tick(int refreshMs, int load) { return gate.tick(m_limit.load() != 0, load, refreshMs); }

    LogPassGate gate;

public slots:
    // Called by name through the meta-object system, so it has to stay a slot. 255 reports an
    // overload and 0 the recovery.
    void slot_handleLoggingLimit(int type)
    {
        m_limit = type;
        QMutexLocker guard(&m_lock);
        m_notices.append(type);
        // Kept so that a test can tell which thread made the call.
        m_thread = QThread::currentThread();
    }

private:
    mutable QMutex m_lock;
    QList<int> m_notices;
    QThread *m_thread = nullptr;
    std::atomic<int> m_limit{ 0 };
};

// A load that the test sets; counts the reads of every measure.
struct FakeLoad
{
    // Atomic, since the test sets the load while a started monitor reads it on its own thread.
    std::atomic<int> value{ 0 };
    std::atomic<int> reads[8] = {};
    int operator()(int type)
    {
        // The bounds check protects the array; a type outside 0 to 7 still gets the load but is
        // not counted.
        if (type >= 0 && type < 8)
            ++reads[type];
        return value.load();
    }
};

const char *const DataLogGroup = "DataLogThread_slot_handleLoggingLimit";

} // namespace

class HMIJobMonitorServiceTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void notices_data();
    void notices();
    void settingsDecideRegistration_data();
    void settingsDecideRegistration();
    void unregisteredReceiverNotCalled();
    void deletedReceiverNotCalled();
    void serviceNotifiesOnItsThread();
    void overloadHoldsBackLogPasses_data();
    void overloadHoldsBackLogPasses();
    void ownNoticeReleasesCaches();
    void instanceReadsConfiguredFile();

private:
    QString writeSettings(const QString &body);
    std::unique_ptr<HMIJobMonitorService> makeMonitor(const QString &body);

    // Replaced for every test and data row, which also deletes the old directory with its settings
    // file.
    std::unique_ptr<QTemporaryDir> m_dir;
    FakeLoad m_load;
};

void HMIJobMonitorServiceTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_load.value = 0;
    // Atomics cannot be copied, so the counters are reset one by one.
    for (auto &r : m_load.reads)
        r = 0;
}

// The file object is destroyed on return, which flushes and closes it, so the settings are
// complete when the monitor opens the path. If the file cannot be opened, the path is empty.
QString HMIJobMonitorServiceTest::writeSettings(const QString &body)
{
    const QString path = m_dir->filePath(QStringLiteral("HMIMonitor.ini"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    file.write(body.toUtf8());
    return path;
}

// The monitor gets a lambda and not m_load itself, because the atomics make FakeLoad impossible to
// copy and the test needs to see the counts. The lambda refers to this test object, so the monitor
// must not outlive it.
std::unique_ptr<HMIJobMonitorService> HMIJobMonitorServiceTest::makeMonitor(const QString &body)
{
    return std::make_unique<HMIJobMonitorService>(writeSettings(body), [this](int type) { return m_load(type); });
}

void HMIJobMonitorServiceTest::notices_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<QList<int>>("loads");
    QTest::addColumn<QList<int>>("expected");

    const QString standard = QStringLiteral("type=1\noverload=85\nrecover=60\n");
    // 90 is above 85 and gives 255. 70 is neither above 85 nor below 60, so nothing is sent twice.
    // 50 gives 0, and the next 90 is a new overload.
    QTest::newRow("overload, hold, recover, again") << standard << QList<int>{ 90, 70, 70, 50, 90 }
                                                    << QList<int>{ 255, 0, 255 };
    // Both limits are exclusive: 85 does not count as overload, and no recovery is reported
    // without an overload before it.
    QTest::newRow("between the thresholds") << standard << QList<int>{ 70, 85, 60 } << QList<int>{};
    QTest::newRow("unmeasurable cycle skipped") << standard << QList<int>{ 90, -1, 50 } << QList<int>{ 255, 0 };
    QTest::newRow("threshold 100 never passed") << QStringLiteral("type=1\noverload=100\n")
                                                << QList<int>{ 100, 100 } << QList<int>{};
    // 86 starts the overload, 60 is not yet below the recovery limit, and 59 is.
    QTest::newRow("defaults 85 and 60") << QStringLiteral("type=2\n") << QList<int>{ 86, 60, 59 }
                                        << QList<int>{ 255, 0 };
}

void HMIJobMonitorServiceTest::notices()
{
    QFETCH(QString, group);
    QFETCH(QList<int>, loads);
    // MonitorTime stands above the first group header, as it applies to the whole monitor; 2
    // seconds become a period of 2000 ms.
    auto monitor = makeMonitor(QStringLiteral("MonitorTime=2\n[%1]\n").arg(DataLogGroup) + group);
    QCOMPARE(monitor->period(), 2000);
    FakeLogThread receiver;
    QVERIFY(monitor->registFunction(&receiver, QStringLiteral("slot_handleLoggingLimit")) >= 0);
    for (int load : loads) {
        m_load.value = load;
        // One measuring cycle, run directly on the test thread without starting the service, so
        // the notices are there when it returns.
        monitor->process();
    }
    QTEST(receiver.notices(), "expected");
}

void HMIJobMonitorServiceTest::settingsDecideRegistration_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("measured");

    QTest::newRow("no group") << QStringLiteral("MonitorTime=1\n") << false << -1;
    QTest::newRow("type 0") << QStringLiteral("[%1]\ntype=0\n").arg(DataLogGroup) << false << -1;
    QTest::newRow("memory") << QStringLiteral("[%1]\ntype=2\n").arg(DataLogGroup) << true << 2;
    // Registration succeeds for type 4, but no load is read for it and so no notice can follow.
    QTest::newRow("unknown type never measured") << QStringLiteral("[%1]\ntype=4\n").arg(DataLogGroup) << true << -1;
}

void HMIJobMonitorServiceTest::settingsDecideRegistration()
{
    QFETCH(QString, file);
    QFETCH(bool, accepted);
    QFETCH(int, measured);
    auto monitor = makeMonitor(file);
    FakeLogThread receiver;
    // Has to be set up before the call that prints. QtTest fails the test if the message does not
    // come, so this also proves that the refusal is logged.
    if (!accepted)
        QTest::ignoreMessage(QtDebugMsg,
                             "HMIJobMonitorService registFunction no callback info, "
                             "\"DataLogThread_slot_handleLoggingLimit\"");
    const int id = monitor->registFunction(&receiver, QStringLiteral("slot_handleLoggingLimit"));
    QCOMPARE(id >= 0, accepted);
    // Above the default overload limit of 85, so every measured registration gets exactly one
    // notice.
    m_load.value = 99;
    monitor->process();
    for (int type = 1; type < 8; ++type)
        QCOMPARE(m_load.reads[type].load(), type == measured ? 1 : 0);
    QCOMPARE(receiver.notices().size(), measured > 0 ? 1 : 0);
}

void HMIJobMonitorServiceTest::unregisteredReceiverNotCalled()
{
    auto monitor = makeMonitor(QStringLiteral("[%1]\ntype=1\n").arg(DataLogGroup));
    FakeLogThread first;
    FakeLogThread second;
    const int id = monitor->registFunction(&first, QStringLiteral("slot_handleLoggingLimit"));
    QVERIFY(id >= 0);
    // Two receivers may share one settings group, and the later one gets the higher id.
    QVERIFY(monitor->registFunction(&second, QStringLiteral("slot_handleLoggingLimit")) > id);
    // The two ways to leave: by measure and id, or by receiver for whatever it has registered.
    monitor->unregistFunction(SystemInfoCpu, id);
    monitor->unregistReceiver(&second);
    m_load.value = 99;
    monitor->process();
    QCOMPARE(first.notices(), QList<int>{});
    QCOMPARE(second.notices(), QList<int>{});
    QCOMPARE(m_load.reads[SystemInfoCpu].load(), 0); // nothing left to measure for
}

void HMIJobMonitorServiceTest::deletedReceiverNotCalled()
{
    auto monitor = makeMonitor(QStringLiteral("[%1]\ntype=1\n").arg(DataLogGroup));
    auto receiver = std::make_unique<FakeLogThread>();
    QVERIFY(monitor->registFunction(receiver.get(), QStringLiteral("slot_handleLoggingLimit")) >= 0);
    // Deleted without unregistering first; the monitor has to notice this itself and drop the
    // entry in its next cycle.
    receiver.reset();
    m_load.value = 99;
    monitor->process(); // would call into freed memory with a plain pointer
    QCOMPARE(monitor->registrationCount(), 0);
}

void HMIJobMonitorServiceTest::serviceNotifiesOnItsThread()
{
    auto monitor = makeMonitor(QStringLiteral("MonitorTime=1\n[%1]\ntype=3\n").arg(DataLogGroup));
    FakeLogThread receiver;
    QVERIFY(monitor->registFunction(&receiver, QStringLiteral("slot_handleLoggingLimit")) >= 0);
    m_load.value = 95;
    monitor->startService();
    // The notice comes from the other thread after a delay, so the list is polled for up to 5
    // seconds.
    QTRY_COMPARE_WITH_TIMEOUT(receiver.notices(), QList<int>{ 255 }, 5000);
    // The slot runs on the monitor's thread and not on the one the receiver lives in. A receiver
    // therefore has to guard its own data, as FakeLogThread does.
    QCOMPARE(receiver.noticeThread(), static_cast<QThread *>(monitor.get()));
    monitor->stopService();
    QVERIFY(monitor->isFinished());
    QCOMPARE(monitor->thread(), QThread::currentThread()); // can be started again
}

void HMIJobMonitorServiceTest::overloadHoldsBackLogPasses_data()
{
    QTest::addColumn<int>("quietTicks");
    QTest::addColumn<int>("load");
    QTest::addColumn<int>("firstPass");

    // 5000 ms ticks: the 25th tick under the limit passes 120000 ms.
    QTest::newRow("high load") << 0 << 95 << 25;
    // Quiet ticks must not be saved up: after 200000 of them the wait is still the full 25 ticks.
    QTest::newRow("high load after a long quiet time") << 200000 << 95 << 25;
    // 88 is enough for the overload notice above 85, but the gate holds back only when the load is
    // above 90 as well.
    QTest::newRow("overload but load up to 90") << 0 << 88 << 1;
}

void HMIJobMonitorServiceTest::overloadHoldsBackLogPasses()
{
    QFETCH(int, quietTicks);
    QFETCH(int, load);
    QFETCH(int, firstPass);
    auto monitor = makeMonitor(QStringLiteral("[%1]\ntype=1\noverload=85\nrecover=60\n").arg(DataLogGroup));
    FakeLogThread logThread;
    QVERIFY(monitor->registFunction(&logThread, QStringLiteral("slot_handleLoggingLimit")) >= 0);
    const int refreshRate = 5000;
    // Without a limit notice every tick passes, and the account of the gate stays at 0.
    for (int i = 0; i < quietTicks; ++i)
        QVERIFY(logThread.tick(refreshRate, 10));
    QCOMPARE(logThread.gate.account(), 0);

    m_load.value = load;
    monitor->process();
    QCOMPARE(logThread.notices(), QList<int>{ 255 });
    int tick = 1;
    // The bound of 1000 keeps a gate that does not open from hanging the test.
    while (!logThread.tick(refreshRate, load) && tick < 1000)
        ++tick;
    QCOMPARE(tick, firstPass);

    m_load.value = 30;
    monitor->process();
    QCOMPARE(logThread.notices(), (QList<int>{ 255, 0 }));
    // The load given to the gate is still the high one, so the recovery notice alone lifts the
    // hold-back.
    QVERIFY(logThread.tick(refreshRate, load));
}

void HMIJobMonitorServiceTest::ownNoticeReleasesCaches()
{
    PanelRootDir root;
    QVERIFY(root.makeDir(QStringLiteral("/proc/sys/vm")));
    QFile file(root.filePath(QStringLiteral("/proc/sys/vm/drop_caches")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // A known content to start from, so that a write by the monitor can be told apart.
    file.write("0");
    file.close();
    // Opens the file anew for each look, to see what the monitor has written in the meantime;
    // trimmed() ignores a line end.
    const auto contents = [&file] {
        file.open(QIODevice::ReadOnly);
        const QByteArray text = file.readAll().trimmed();
        file.close();
        return text;
    };
    auto monitor = makeMonitor(QStringLiteral("[HMIJobMonitorService_slot_releaseCache]\ntype=2\noverload=80\n"));
    // The monitor registers its own slot while it is built if the settings have its group; the
    // test makes no call for it.
    QCOMPARE(monitor->registrationCount(), 1);
    m_load.value = 50;
    monitor->process();
    QCOMPARE(contents(), QByteArray("0"));
    // 81 is just above the overload limit of 80, while 50 before left the file unchanged.
    m_load.value = 81;
    monitor->process();
    QCOMPARE(contents(), QByteArray("1"));
}

void HMIJobMonitorServiceTest::instanceReadsConfiguredFile()
{
    // Set before the first instance() call in this program, so that the shared monitor starts with
    // this file: 3 seconds give a period of 3000 ms.
    HMIJobMonitorService::setSettingsFile(writeSettings(QStringLiteral("MonitorTime=3\n")));
    HMIJobMonitorService *monitor = HMIJobMonitorService::instance();
    QCOMPARE(HMIJobMonitorService::instance(), monitor);
    QCOMPARE(monitor->period(), 3000);
    // This name is the first half of the settings group used for the monitor's own slot.
    QCOMPARE(monitor->objectName(), QStringLiteral("HMIJobMonitorService"));
}

// Creates a QCoreApplication without any GUI, so the test also runs where there is no display.
QTEST_GUILESS_MAIN(HMIJobMonitorServiceTest)
#include "HMIJobMonitorServiceTest.moc"
