/*
 * Drives one AlarmManager through raise, gone and acknowledge events and checks the places where
 * the result shows: the buffer entry, the emitted signals and the rows of the alarm log.
 * initTestCase() starts one service bed for the whole run, while init() gives each test a fresh
 * manager whose signals are noted as strings in m_signals. Log rows therefore outlive a test, and
 * Qt Test runs the slots in declaration order, so a test that compares log rows counts on alarm
 * numbers that no earlier test has logged.
 */
#include "AlarmManager.h"
#include "AlarmServiceBed.h"
#include "HMIMetaInfo.h"
#include "HMIService.h"
#include "ThreadSystemAlarmHandler.h"
#include "UtilsHelper.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

constexpr int kAck = -1;   // an acknowledgement from a view in an event list

// The lowest bit of an id tells the kind: analog 2 is id 4 and discrete 2 is id 5, so both kinds
// can use the same numbers without their ids meeting.
int analogId(int n) { return 2 * n; }
int discreteId(int n) { return 2 * n + 1; }

AnalogAlarm analog(int n, int classId, int delay)
{
    AnalogAlarm a;
    a.id = n;
    a.classId = classId;
    a.text = QStringLiteral("Analog %1").arg(n);
    // The delay travels in logFlag: 0 raises at once, and 30 holds the alarm back for about three
    // seconds, as analogDelay() measures.
    a.logFlag = delay;
    a.groupId = -1;
    a.gradeId = -1;
    return a;
}

DiscreteAlarm discrete(int n, int classId)
{
    DiscreteAlarm d;
    d.id = n;
    d.classId = classId;
    d.text = QStringLiteral("Discrete %1").arg(n);
    d.groupId = -1;
    d.gradeId = -1;
    return d;
}

} // namespace

// The alarm manager on the real tag service and its alarm log, read back by
// the sqlite3 program.
class tst_AlarmManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void discreteTransitions_data();
    void discreteTransitions();
    void analogDelay();
    void conditionGoneWithinDelayLeavesNoTrace();
    void countdownOfAClearedEntryIsDropped();
    void bufferEventCounter();
    void activationCountIsCapped();
    void clearActionedKeepsRaisedAndAtOnce();
    void beeperFollowsUnacknowledgedAlarms();
    void unknownAlarmsChangeNothing();
    void systemAlarmsFromAnyThread();

private:
    QStringList signalsOf(int number) const;

    AlarmServiceBed m_bed;
    std::unique_ptr<AlarmManager> m_manager;
    QStringList m_signals;   // "activate 3" and so on, discrete numbers only
};

void tst_AlarmManager::initTestCase()
{
    // Analog 1: class 2 at once; 2 and 3: class 2 with a delay of 30 ticks;
    // 4: a class without record (never logged). Discrete 1..9: class 1.
    m_bed.project.analogAlarms = { analog(1, 2, 0), analog(2, 2, 30), analog(3, 2, 30), analog(4, 9, 0) };
    for (int n = 1; n <= 9; ++n)
        m_bed.project.discreteAlarms.append(discrete(n, 1));
    QVERIFY(m_bed.start());
    // Logging may come up only after start() has returned, so the event loop runs until it is on.
    // discreteTransitions() reads the log straight after its events and has no wait of its own.
    QTRY_VERIFY(HMIService::getHMIService()->isAlarmLogging());
}

void tst_AlarmManager::init()
{
    // These settings are global and outlive a manager, so they are put back before each test; the
    // beeper test turns the first one on.
    HMIMetaInfo::setBeepACKEnabled(false);
    HMIMetaInfo::setBeepAlarmAutoStop(false);
    m_manager = std::make_unique<AlarmManager>();
    m_manager->loadAlarmConfig(AlarmServiceBed::classConfig());
    m_signals.clear();
    // Makes one slot per signal: analog 2 raised is noted as "activate a2", discrete 3 as
    // "activate d3". Only the pointer to the name is captured, which holds because the callers
    // pass string literals.
    auto note = [this](const char *name) {
        return [this, name](bool isAnalog, int n) {
            m_signals << QStringLiteral("%1 %2%3").arg(QLatin1String(name), isAnalog ? "a" : "d").arg(n);
        };
    };
    connect(m_manager.get(), &AlarmManager::activate, this, note("activate"));
    connect(m_manager.get(), &AlarmManager::deactivate, this, note("deactivate"));
    connect(m_manager.get(), &AlarmManager::acknowledge, this, note("acknowledge"));
}

void tst_AlarmManager::cleanup()
{
    // Without this, the assignment in init() would build the next manager before destroying the
    // old one, and two would exist for a moment while bufferEntry() is asked through the class and
    // not through an instance.
    m_manager.reset();
    UtilsHelper::setTestClockOffset(0);
}

void tst_AlarmManager::cleanupTestCase()
{
    m_bed.stop();
}

QStringList tst_AlarmManager::signalsOf(int number) const
{
    QStringList out;
    for (const QString &s : m_signals) {
        // The blank and the letter pin down both kind and number: " d1" matches "activate d1" but
        // neither "activate d11" nor "activate a1".
        if (s.endsWith(QStringLiteral(" d%1").arg(number)))
            out << s.section(QLatin1Char(' '), 0, 0);
    }
    return out;
}

void tst_AlarmManager::discreteTransitions_data()
{
    // Each event is paired with the state expected right after it. In the logged column a raise
    // writes 1, going writes 0, an acknowledgement while present 3, going after that 2, and an
    // acknowledgement after going 6. An ignored event repeats the state and adds neither a log
    // code nor a signal.
    QTest::addColumn<int>("number");
    QTest::addColumn<QList<int>>("events");
    QTest::addColumn<QList<int>>("states");
    QTest::addColumn<QString>("logged");
    QTest::addColumn<QStringList>("emitted");
    QTest::newRow("raise, go, ack") << 1 << QList<int>{ 0, 1, kAck } << QList<int>{ 0, 1, 4 } << "1 0 6"
                                    << QStringList{ "activate", "deactivate", "acknowledge" };
    QTest::newRow("controller ack while present")
        << 2 << QList<int>{ 0, 2 } << QList<int>{ 0, 2 } << "1 3" << QStringList{ "activate", "acknowledge" };
    QTest::newRow("gone and acked at once")
        << 3 << QList<int>{ 0, 3 } << QList<int>{ 0, 5 } << "1 0" << QStringList{ "activate", "deactivate" };
    QTest::newRow("raise on state 2 ignored") << 4 << QList<int>{ 0, 2, 0 } << QList<int>{ 0, 2, 2 } << "1 3"
                                              << QStringList{ "activate", "acknowledge" };
    QTest::newRow("ack on state 2 ignored") << 5 << QList<int>{ 0, 2, kAck } << QList<int>{ 0, 2, 2 } << "1 3"
                                            << QStringList{ "activate", "acknowledge" };
    // The last event 2 meets state 3, acknowledged and gone. It leads back to state 2 and logs 3
    // as an acknowledgement does, yet the signal is "activate", because the alarm is present
    // again.
    QTest::newRow("controller ack after acked gone raises") << 6 << QList<int>{ 0, 2, 1, 2 }
                                                            << QList<int>{ 0, 2, 3, 2 } << "1 3 2 3"
                                                            << QStringList{ "activate", "acknowledge", "deactivate",
                                                                            "activate" };
}

void tst_AlarmManager::discreteTransitions()
{
    QFETCH(int, number);
    QFETCH(QList<int>, events);
    QFETCH(QList<int>, states);
    QFETCH(QString, logged);
    QFETCH(QStringList, emitted);
    for (int i = 0; i < events.size(); ++i) {
        if (events.at(i) == kAck)
            m_manager->slot_ackAlarm(discreteId(number));
        else
            m_manager->slot_handleAlarm(discreteId(number), events.at(i));
        // QVERIFY leaves the function when there is no entry, so the next line can dereference the
        // pointer.
        QVERIFY(AlarmManager::bufferEntry(discreteId(number)));
        QCOMPARE(int(AlarmManager::bufferEntry(discreteId(number))->state), states.at(i));
    }
    QCOMPARE(signalsOf(number), emitted);
    // Analog and discrete alarms share their numbers in the log; Category 2 keeps the rows of an
    // analog alarm with the same number out of the result.
    QCOMPARE(m_bed.sqlite(QStringLiteral("select group_concat(State, ' ') from alarmLog_1 where Number = %1 "
                                         "and Category = 2 order by rowid")
                              .arg(number)),
             logged);
    // The text carries the resolved and raw text, the number and the class.
    QVERIFY(m_bed.sqlite(QStringLiteral("select Text from alarmLog_1 where Number = %1 and Category = 2 limit 1")
                             .arg(number))
                .startsWith(QStringLiteral("A@POUND3A@POUNDDiscrete %1A@POUNDDiscrete %1").arg(number)));
}

void tst_AlarmManager::analogDelay()
{
    QElapsedTimer clock;
    clock.start();
    m_manager->slot_handleAlarm(analogId(2), 0);
    QVERIFY(m_manager->isDelayTimerRunning());
    // Two of the three seconds pass with the event loop running, so a signal sent too early would
    // have been noted by now.
    QTest::qWait(2000);
    QVERIFY(m_signals.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(m_signals, QStringList{ "activate a2" }, 5000);
    // The lower bound leaves 100 ms of play below the 3000 ms that 30 ticks take.
    QVERIFY2(clock.elapsed() >= 2900, qPrintable(QString::number(clock.elapsed())));
    QTRY_VERIFY(!m_manager->isDelayTimerRunning());
    QCOMPARE(m_bed.sqlite("select group_concat(State, ' ') from alarmLog_1 where Number = 2 and Category = 1"),
             QStringLiteral("1"));
}

// A condition gone before its delay ran out was never raised: no signal, no
// row, no buffer entry.
void tst_AlarmManager::conditionGoneWithinDelayLeavesNoTrace()
{
    m_manager->slot_handleAlarm(analogId(3), 0);
    QTest::qWait(1000);
    m_manager->slot_handleAlarm(analogId(3), 1);
    // No other countdown is pending in this manager, so taking this one back has to stop the timer
    // at once.
    QVERIFY(!m_manager->isDelayTimerRunning());
    // Waits past the moment at which the delay would have run out, counted from the raise.
    QTest::qWait(3500);
    QVERIFY(m_signals.isEmpty());
    QVERIFY(!AlarmManager::bufferEntry(analogId(3)));
    QCOMPARE(m_manager->activationCount(analogId(3)), 0);
    QCOMPARE(m_bed.sqlite("select count(*) from alarmLog_1 where Number = 3 and Category = 1"), QStringLiteral("0"));
}

// A clear during the countdown leaves nothing to raise.
void tst_AlarmManager::countdownOfAClearedEntryIsDropped()
{
    m_manager->slot_handleAlarm(analogId(2), 0);
    m_manager->clearAlarmBuffer();
    QTest::qWait(3500);
    QVERIFY(m_signals.isEmpty());
    QVERIFY(!m_manager->isDelayTimerRunning());
}

void tst_AlarmManager::bufferEventCounter()
{
    QSignalSpy exceeded(m_manager.get(), &AlarmManager::exceedAlarmBuffer);
    // Even i raises and odd i clears, so 511 events end with a raise (i = 510), one short of the
    // signal. Of the two gone events that follow, one changes the state and is the 512th to count;
    // a gone event on an alarm already gone adds nothing. Analog 4 is used because its class keeps
    // this traffic out of the log.
    for (int i = 0; i < 511; ++i)
        m_manager->slot_handleAlarm(analogId(4), i % 2);
    QCOMPARE(exceeded.count(), 0);
    m_manager->slot_handleAlarm(analogId(4), 1);   // ignored: counts nothing
    m_manager->slot_handleAlarm(analogId(4), 511 % 2);
    QCOMPARE(exceeded.count(), 1);
    QCOMPARE(m_manager->bufferEventCount(), AlarmManager::kBufferEventRestart);
    // The counter goes on from kBufferEventRestart and not from zero: 50 more changes stay silent
    // and the 51st sends the signal again.
    for (int i = 0; i < 50; ++i)
        m_manager->slot_handleAlarm(analogId(4), i % 2);
    QCOMPARE(exceeded.count(), 1);
    m_manager->slot_handleAlarm(analogId(4), 0);
    QCOMPARE(exceeded.count(), 2);
}

void tst_AlarmManager::activationCountIsCapped()
{
    // 70000 activations pass the largest 16-bit value; a counter that wrapped would show 70000 -
    // 65536 = 4464 instead of staying at 65535.
    for (int i = 0; i < 70000; ++i) {
        m_manager->slot_handleAlarm(analogId(4), 0);
        m_manager->slot_handleAlarm(analogId(4), 1);
    }
    QCOMPARE(m_manager->activationCount(analogId(4)), 65535);
    QCOMPARE(AlarmManager::bufferEntry(analogId(4))->count, 65535);
}

void tst_AlarmManager::clearActionedKeepsRaisedAndAtOnce()
{
    // States 0..5 on discrete alarms 1..6.
    const QList<QList<int>> events{ { 0 }, { 0, 1 }, { 0, 2 }, { 0, 2, 1 }, { 0, 1, kAck }, { 0, 3 } };
    for (int n = 1; n <= 6; ++n) {
        for (int e : events.at(n - 1)) {
            if (e == kAck)
                m_manager->slot_ackAlarm(discreteId(n));
            else
                m_manager->slot_handleAlarm(discreteId(n), e);
        }
        // Proves the starting point: alarm n is in state n - 1, so the checks below cover each of
        // the states 0 to 5 once.
        QCOMPARE(int(AlarmManager::bufferEntry(discreteId(n))->state), n - 1);
    }
    // States 1 to 4 go. State 0 stays, and so does state 5, gone and acknowledged in one event.
    // The event counter drops to the number of entries left, and a removed alarm loses its
    // activation count.
    m_manager->clearActionedAlarmBuffer();
    QCOMPARE(m_manager->bufferSize(), 2);
    QVERIFY(AlarmManager::bufferEntry(discreteId(1)));
    QVERIFY(AlarmManager::bufferEntry(discreteId(6)));
    QCOMPARE(m_manager->bufferEventCount(), 2);
    QCOMPARE(m_manager->activationCount(discreteId(2)), 0);
}

void tst_AlarmManager::beeperFollowsUnacknowledgedAlarms()
{
    HMIMetaInfo::setBeepACKEnabled(true);
    m_manager->slot_handleAlarm(discreteId(7), 0);
    QCOMPARE(m_bed.beeper(), QStringLiteral("1"));
    m_manager->slot_ackAlarm(discreteId(7));
    QCOMPARE(m_bed.beeper(), QStringLiteral("0"));
}

void tst_AlarmManager::unknownAlarmsChangeNothing()
{
    // Neither number 77 is configured, and -1 belongs to no alarm. Discrete 8 does exist, but 9 is
    // not an event it knows, so it gets no entry and the acknowledgement after it finds nothing to
    // act on.
    m_manager->slot_handleAlarm(analogId(77), 0);
    m_manager->slot_handleAlarm(discreteId(77), 0);
    m_manager->slot_handleAlarm(-1, 0);
    m_manager->slot_handleAlarm(discreteId(8), 9);
    m_manager->slot_ackAlarm(discreteId(8));
    QCOMPARE(m_manager->bufferSize(), 0);
    QCOMPARE(m_manager->bufferEventCount(), 0);
    QVERIFY(m_signals.isEmpty());
}

// A system alarm raised off the GUI thread is queued to it, logged with the
// system class and reported once.
void tst_AlarmManager::systemAlarmsFromAnyThread()
{
    QSignalSpy added(m_manager.get(), &AlarmManager::systemAlarmAdded);
    std::unique_ptr<QThread> worker(QThread::create(
        [] { AlarmManager::addSystemAlarm(100003, QStringLiteral("PLC9"), QStringLiteral("__#ARG#__PLC9##4")); }));
    worker->start();
    // wait() blocks the GUI thread without running its event loop, so the count of 0 shows that
    // the alarm was queued and not handled in the worker. QTRY_COMPARE then runs the loop and lets
    // it arrive.
    QVERIFY(worker->wait(5000));
    QCOMPARE(added.count(), 0);
    QTRY_COMPARE(added.count(), 1);
    QCOMPARE(added.at(0).at(0).toInt(), 100003);
    QCOMPARE(m_bed.sqlite("select Text||'|'||Category||'|'||ClassId from alarmLog_1 where Number = 100003"),
             QStringLiteral("A@POUND3A@POUNDConnection failure: PLC9, station 4.A@POUND__#ARG#__PLC9##4"
                            "A@POUND100003A@POUND3A@POUND0|3|3"));
}

// The macro supplies main() with an application object, which the waits need for their event loop.
// The moc output is included below because the Q_OBJECT class is declared in a source file.
QTEST_MAIN(tst_AlarmManager)
#include "tst_AlarmManager.moc"
