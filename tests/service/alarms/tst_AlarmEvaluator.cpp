/*
 * Checks which events the evaluator raises as tag values, limits and links change. The
 * table-driven tests load alarms into an AlarmStand, run a script and compare one text per step,
 * where an empty text means that the step raised nothing. Other tests pass samples or a tag node
 * straight to alarmDisposal(), or look at lookups by id, the binary record, calls from a handler
 * and calls from several threads. An event id is twice the alarm id for analog alarms and one more
 * than that for discrete ones, so both kinds share one number range without clashing.
 */
#include "AlarmStand.h"

#include "TagNode.h"

#include <QMutex>
#include <QRegularExpression>
#include <QtTest>

#include <thread>

// Lets QTest carry the alarm records as data columns, which addColumn and QFETCH need for types Qt
// does not know.
Q_DECLARE_METATYPE(AnalogAlarm)
Q_DECLARE_METATYPE(DiscreteAlarm)

namespace {

// A numeric type code: tags of this type are judged, unlike those of types 10, 11 and 14 in the
// skip test.
constexpr int kDouble = 8;
constexpr int kWord = 4;

} // namespace

class tst_AlarmEvaluator : public QObject
{
    Q_OBJECT

private slots:
    void analogRules_data();
    void analogRules();
    void limitTag_data();
    void limitTag();
    void discreteRules_data();
    void discreteRules();
    void skipsTagsThatCannotBeJudged_data();
    void skipsTagsThatCannotBeJudged();
    void readsTheTagNode();
    void definitionsById();
    void idsWithoutEventIdAreNotEvaluated();
    void iotRecord();
    void handlerMayAskTheEvaluator();
    void concurrentEvaluationKeepsEveryEvent();
};

void tst_AlarmEvaluator::analogRules_data()
{
    QTest::addColumn<AnalogAlarm>("alarm");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("expected");

    // Alarm 5 reports as event 2 * 5 = 10. State 0 is the raise, state 1 the return to normal.
    const QString raise = QStringLiteral("10:0");
    const QString back = QStringLiteral("10:1");
    // Mode 2 shifts both thresholds: raised above 100 + 5 = 105, returned at 100 - 5 = 95. So 104
    // is still normal, 106 raises, 96 stays active and 95 returns.
    QTest::newRow("greater, deadband both ways") << analogAlarm(5, 1, 1, 100, 2, 5)
        << "1=90 1=104 1=106 1=96 1=95" << QStringList{ "", "", raise, "", back };
    // Equality has a small tolerance: 3.0000005 still counts as 3 and keeps the alarm active,
    // while 4 returns it.
    QTest::newRow("equal band") << analogAlarm(5, 1, 2, 3) << "1=2 1=3 1=3.0000005 1=4"
                                << QStringList{ "", raise, "", back };
    // The first evaluation raises although no boundary was seen being crossed later; repeating the
    // same value then stays silent.
    QTest::newRow("start-up value in region, then unchanged") << analogAlarm(5, 1, 0, 10)
        << "1=5 1=5 1=5" << QStringList{ raise, "", "" };
    QTest::newRow("less: the limit itself is normal") << analogAlarm(5, 1, 0, 10) << "1=10 1=9.5 1=10"
                                                      << QStringList{ "", raise, back };
    QTest::newRow("greater: the limit itself is normal") << analogAlarm(5, 1, 1, 10) << "1=10 1=10.1 1=10"
                                                         << QStringList{ "", raise, back };
    QTest::newRow("less or equal includes the limit") << analogAlarm(5, 1, 3, 10) << "1=10 1=10.5"
                                                      << QStringList{ raise, back };
    QTest::newRow("greater or equal includes the limit") << analogAlarm(5, 1, 4, 10) << "1=9.9 1=10 1=9.99"
                                                         << QStringList{ "", raise, back };
    // Mode 1 moves only the raising threshold, to 10 - 2 = 8: 9 is not low enough, 7 raises, and
    // the alarm returns at the plain limit of 10.
    QTest::newRow("deadband on activation only") << analogAlarm(5, 1, 0, 10, 1, 2) << "1=9 1=7 1=9 1=10"
                                                 << QStringList{ "", raise, "", back };
    // Mode 3 moves only the returning threshold, to 10 + 2 = 12: 9 raises at once, 11 keeps the
    // alarm active and 12 returns it.
    QTest::newRow("deadband on return only") << analogAlarm(5, 1, 0, 10, 3, 2) << "1=9 1=11 1=12"
                                             << QStringList{ raise, "", back };
    // Ten percent of 200 is a band of 20, so the alarm is raised above 220 and returned at 180;
    // with a plain band of 10, 190 would already return it.
    QTest::newRow("deadband in percent of the limit") << analogAlarm(5, 1, 1, 200, 2, 10, true)
        << "1=210 1=221 1=190 1=180" << QStringList{ "", raise, "", back };
    QTest::newRow("a fresh crossing raises again") << analogAlarm(5, 1, 1, 100) << "1=150 1=50 1=150"
                                                   << QStringList{ raise, back, raise };
    AnalogAlarm noLimit = analogAlarm(5, 1, 1, 10);
    noLimit.limitKind = AnalogAlarm::NoLimit;
    QTest::newRow("no limit: never evaluated") << noLimit << "1=1 1=100" << QStringList{ "", "" };
    QTest::newRow("unknown condition never alarms") << analogAlarm(5, 1, 9, 10) << "1=1 1=100"
                                                    << QStringList{ "", "" };

    // A link drop must neither return an alarm whose value is still in the
    // region nor raise an active one a second time.
    QTest::newRow("link drop: less stays active") << analogAlarm(5, 1, 0, 10)
        << "1=20 1=5 1=##### 1=5 1=5 1=20" << QStringList{ "", raise, "", "", "", back };
    QTest::newRow("link drop: greater stays active") << analogAlarm(5, 1, 1, 100) << "1=150 1=##### 1=150"
                                                     << QStringList{ raise, "", "" };
    QTest::newRow("link drop: returns when back normal") << analogAlarm(5, 1, 1, 100) << "1=150 1=##### 1=50"
                                                         << QStringList{ raise, "", back };
    QTest::newRow("link drop: raised when back in region") << analogAlarm(5, 1, 0, 10) << "1=20 1=##### 1=5"
                                                           << QStringList{ "", "", raise };
    // After the drop, 98 lies between the thresholds 95 and 105 and decides nothing by itself, so
    // the state from before the drop must hold until 95 returns the alarm.
    QTest::newRow("link drop: inside the deadband keeps the state") << analogAlarm(5, 1, 1, 100, 2, 5)
        << "1=110 1=##### 1=98 1=95" << QStringList{ raise, "", "", back };
}

void tst_AlarmEvaluator::analogRules()
{
    QFETCH(AnalogAlarm, alarm);
    QFETCH(QString, script);
    QFETCH(QStringList, expected);
    AlarmStand stand;
    stand.addTag(1, kDouble);
    stand.load({ alarm });
    QCOMPARE(stand.run(script), expected);
}

void tst_AlarmEvaluator::limitTag_data()
{
    QTest::addColumn<QVector<AnalogAlarm>>("alarms");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("expected");

    // Tag 1 is compared with the current value of tag 7, so a step on tag 7 alone can raise or
    // return the alarm: 150 is above 100 but not above 200.
    const QVector<AnalogAlarm> above7{ limitTagAlarm(5, 1, 1, 7) };
    QTest::newRow("limit moves over and under the value") << above7 << "~7=100 1=150 7=200 7=100"
                                                          << QStringList{ "", "10:0", "10:1", "10:0" };
    // With the limit offline, 1=160 cannot be judged and stays silent. When 100 comes back, 160 is
    // still above it, so the active alarm is not raised a second time.
    QTest::newRow("limit tag offline: judged by the value") << above7 << "~7=100 1=150 7=##### 1=160 7=100"
                                                            << QStringList{ "", "10:0", "", "", "" };
    // The drop to 50 goes unreported while there is no limit to compare with; the return follows
    // on the step that brings the limit back.
    QTest::newRow("value left the region while the limit was offline")
        << above7 << "~7=100 1=150 7=##### 1=50 7=100" << QStringList{ "", "10:0", "", "", "10:1" };
    QTest::newRow("limit gets its first value") << above7 << "~7=##### 1=150 7=100"
                                                << QStringList{ "", "", "10:0" };

    AnalogAlarm percent = limitTagAlarm(5, 1, 1, 7);
    percent.deadbandMode = AnalogAlarm::OnActivationAndReturn;
    percent.deadband = 10;
    percent.deadbandInPercent = true;
    // The band comes from the limit before the step. At 1000 it is 100: 1150 raises above 1100,
    // and 1090 stays active above 900. When the limit becomes 1200, the return threshold is 1200 -
    // 100 = 1100, so 1090 returns; a band of 120 from the new limit would give 1080 and keep the
    // alarm active.
    QTest::newRow("percent deadband of the previous limit") << QVector<AnalogAlarm>{ percent }
        << "~7=1000 1=1150 1=1090 7=1200" << QStringList{ "", "10:0", "", "10:1" };

    // One change of the shared limit tag must reach both alarms, and each must answer with a
    // single event, in table order.
    const QVector<AnalogAlarm> two{ limitTagAlarm(5, 1, 1, 7), limitTagAlarm(6, 1, 1, 7) };
    QTest::newRow("two alarms on one limit tag report once each")
        << two << "~7=100 1=150 7=200" << QStringList{ "", "10:0 12:0", "10:1 12:1" };
}

void tst_AlarmEvaluator::limitTag()
{
    QFETCH(QVector<AnalogAlarm>, alarms);
    QFETCH(QString, script);
    QFETCH(QStringList, expected);
    AlarmStand stand;
    stand.addTag(1, kDouble);
    stand.addTag(7, kDouble);
    stand.load(alarms);
    QCOMPARE(stand.run(script), expected);
}

void tst_AlarmEvaluator::discreteRules_data()
{
    QTest::addColumn<DiscreteAlarm>("alarm");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("expected");

    // Bit 3 (value 8) is the alarm and bit 4 (value 16) its acknowledgement. Alarm 3 reports as
    // event 2 * 3 + 1 = 7.
    const DiscreteAlarm acked = discreteAlarm(3, 2, 3, 0, 4);
    // State 2 is active and acknowledged, state 3 returned and acknowledged. From 24 to 16 only
    // the alarm bit falls, and the acknowledgement was already reported, so state 1 follows. From
    // 8 to 16 the alarm falls while the acknowledgement rises, which gives state 3 in a single
    // event.
    QTest::newRow("acknowledge while active, return, return with acknowledge")
        << acked << "2=0 2=8 2=24 2=16 2=8 2=16" << QStringList{ "", "7:0", "7:2", "7:1", "7:0", "7:3" };
    // Both bits rise in one step, so only the acknowledged state is reported, without a plain
    // raise before it.
    QTest::newRow("acknowledged at activation") << acked << "2=24" << QStringList{ "7:2" };
    // An acknowledgement that comes after the return is still reported, as state 3, because the
    // alarm had been raised before.
    QTest::newRow("acknowledge rose while not active") << acked << "2=8 2=0 2=16"
                                                       << QStringList{ "7:0", "7:1", "7:3" };
    QTest::newRow("acknowledge before any alarm is silent") << acked << "2=16" << QStringList{ "" };
    QTest::newRow("no acknowledge bit") << discreteAlarm(3, 2, 3, 0) << "2=24 2=16"
                                        << QStringList{ "7:0", "7:1" };
    // Trigger 0 needs the bit to rise. It was set from the start, so neither 8 nor the fall to 0
    // reports anything; the next rise from 0 to 8 raises.
    QTest::newRow("trigger 0: already set at start is not raised") << discreteAlarm(3, 2, 3, 0)
        << "~2=8 2=8 2=0 2=8" << QStringList{ "", "", "", "7:0" };
    QTest::newRow("trigger 3: already set at start is raised") << discreteAlarm(3, 2, 3, 3)
        << "~2=8 2=8 2=0" << QStringList{ "", "7:0", "7:1" };
    // Triggers 1 and 2 invert the bit. They differ at the start: trigger 1 waits for a change to
    // clear, trigger 2 also raises when the bit is clear from the beginning.
    QTest::newRow("trigger 1: alarm while clear") << discreteAlarm(3, 2, 0, 1) << "~2=1 2=1 2=0 2=1"
                                                  << QStringList{ "", "", "7:0", "7:1" };
    QTest::newRow("trigger 1: already clear at start is not raised") << discreteAlarm(3, 2, 0, 1)
        << "~2=0 2=0 2=1 2=0" << QStringList{ "", "", "", "7:0" };
    QTest::newRow("trigger 2: already clear at start is raised") << discreteAlarm(3, 2, 0, 2)
        << "~2=0 2=0 2=1" << QStringList{ "", "7:0", "7:1" };
    // 255 means that no bit is assigned, so neither an all-clear nor an all-set word gives an
    // event.
    QTest::newRow("no bit: never evaluated") << discreteAlarm(3, 2, 255) << "2=0 2=65535"
                                             << QStringList{ "", "" };
    QTest::newRow("bit past the word is never set") << discreteAlarm(3, 2, 20) << "2=0 2=65535"
                                                    << QStringList{ "", "" };

    // The alarm remembers what it saw before the link dropped.
    QTest::newRow("link drop: active stays active") << discreteAlarm(3, 2, 0) << "2=1 2=##### 2=1"
                                                    << QStringList{ "7:0", "", "" };
    QTest::newRow("link drop: returns when clear") << discreteAlarm(3, 2, 0) << "2=1 2=##### 2=0"
                                                   << QStringList{ "7:0", "", "7:1" };
    // The return at 1 came before the drop, so finding the bit clear afterwards is a new alarm and
    // not a continued one.
    QTest::newRow("link drop: trigger 2 raised again") << discreteAlarm(3, 2, 0, 2)
        << "~2=0 2=0 2=1 2=##### 2=0" << QStringList{ "", "7:0", "7:1", "", "7:0" };
}

void tst_AlarmEvaluator::discreteRules()
{
    QFETCH(DiscreteAlarm, alarm);
    QFETCH(QString, script);
    QFETCH(QStringList, expected);
    AlarmStand stand;
    stand.addTag(2, kWord);
    stand.load({}, { alarm });
    QCOMPARE(stand.run(script), expected);
}

void tst_AlarmEvaluator::skipsTagsThatCannotBeJudged_data()
{
    QTest::addColumn<int>("dataType");
    QTest::addColumn<bool>("connected");
    QTest::addColumn<bool>("readErrorClear");
    QTest::addColumn<bool>("writeErrorClear");
    QTest::addColumn<bool>("judged");
    QTest::newRow("clean") << kDouble << true << true << true << true;
    // One error alone does not stop the evaluation; the sample is skipped only when the read and
    // the write flag are both false, as in the row for both errors.
    QTest::newRow("read error only") << kDouble << true << false << true << true;
    QTest::newRow("write error only") << kDouble << true << true << false << true;
    QTest::newRow("both errors") << kDouble << true << false << false << false;
    QTest::newRow("not connected") << kDouble << false << true << true << false;
    QTest::newRow("text") << 10 << true << true << true << false;
    QTest::newRow("date and time") << 11 << true << true << true << false;
    QTest::newRow("wide text") << 14 << true << true << true << false;
}

void tst_AlarmEvaluator::skipsTagsThatCannotBeJudged()
{
    QFETCH(int, dataType);
    QFETCH(bool, connected);
    QFETCH(bool, readErrorClear);
    QFETCH(bool, writeErrorClear);
    QFETCH(bool, judged);
    AlarmStand stand;
    // The stand gets no tags: the sample is passed in directly and the limit is a constant.
    stand.load({ analogAlarm(5, 1, 1, 10) });
    AlarmEvaluator::TagSample sample;
    sample.tagId = 1;
    sample.dataType = dataType;
    sample.connected = connected;
    sample.readErrorClear = readErrorClear;
    sample.writeErrorClear = writeErrorClear;
    // 20 is above the limit of 10 and the previous value is 0, so a judged sample must raise; an
    // empty list therefore shows that the sample was skipped.
    sample.value = 20;
    stand.evaluator.alarmDisposal(sample, 0);
    QCOMPARE(stand.events, judged ? QStringList{ "10:0" } : QStringList());
}

void tst_AlarmEvaluator::readsTheTagNode()
{
    AlarmStand stand;
    stand.load({ analogAlarm(5, 1, 1, 10) }, { discreteAlarm(3, 1, 4) });
    UDRuntime::TagNode node;
    node.id = 1;
    node.dataType = TagType_UInt16;
    node.connected = true;
    // 16 serves both alarms: it is above 10 and it sets bit 4. The analog event comes first.
    node.setValue(16);
    stand.evaluator.alarmDisposal(&node, 0);
    // A null node is accepted and adds no event.
    stand.evaluator.alarmDisposal(nullptr, 0);
    QCOMPARE(stand.events, (QStringList{ "10:0", "7:0" }));
    // With both errors set, the fall to 0 would otherwise return both alarms; the count staying at
    // 2 shows that the node was skipped.
    node.readError = UDRuntime::Error(1, UDRuntime::Error::NoAnswer);
    node.writeError = UDRuntime::Error(1, UDRuntime::Error::NotSent);
    node.setValue(0);
    stand.evaluator.alarmDisposal(&node, 16);
    QCOMPARE(stand.events.size(), 2);
}

void tst_AlarmEvaluator::definitionsById()
{
    AlarmStand stand;
    AnalogAlarm first = analogAlarm(5, 1, 1, 10);
    first.text = QStringLiteral("first");
    AnalogAlarm second = analogAlarm(5, 2, 1, 10);
    second.text = QStringLiteral("second");
    // Two analog records share id 5, and the lookup gives the later one. Discrete ids are looked
    // up apart, so id 3 is unknown as an analog alarm and id 5 as a discrete one.
    stand.load({ first, second }, { discreteAlarm(3, 1, 2) });
    QVERIFY(stand.evaluator.analogAlarmInfo(5));
    QCOMPARE(stand.evaluator.analogAlarmInfo(5)->text, QStringLiteral("second"));
    QCOMPARE(stand.evaluator.analogAlarmInfo(5)->loaded, quint8(1));
    QVERIFY(!stand.evaluator.analogAlarmInfo(3));
    QCOMPARE(stand.evaluator.discreteAlarmInfo(3)->tagId, 1);
    QVERIFY(!stand.evaluator.discreteAlarmInfo(5));

    // Both records of id 5 are evaluated, each for its own tag.
    stand.addTag(1, kDouble);
    stand.addTag(2, kDouble);
    // 20 is above 10 and has bit 2 set (16 + 4), so tag 1 raises both kinds. Tag 2 then raises
    // event 10 again: the active state belongs to the record, not to the shared id.
    QCOMPARE(stand.run(QStringLiteral("1=20 2=20")), (QStringList{ "10:0 7:0", "10:0" }));
}

void tst_AlarmEvaluator::idsWithoutEventIdAreNotEvaluated()
{
    AlarmStand stand;
    stand.addTag(1, kDouble);
    // The warnings must be announced before load(), which triggers them; QTest fails the test if
    // one of them does not come.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("alarm id 1073741824 has no event id")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("alarm id -1073741825 has no event id")));
    // The event id must fit an int: 2 * 1073741824 is one past the maximum, while 2 * 1073741823 =
    // 2147483646 fits. The discrete id gives 2 * -1073741825 + 1 = -2147483649, one below the
    // minimum.
    stand.load({ analogAlarm(1 << 30, 1, 1, 10), analogAlarm((1 << 30) - 1, 1, 1, 10) },
               { discreteAlarm(-(1 << 30) - 1, 1, 0) });
    // 21 is above 10 and has bit 0 set, so all three alarms would be raised if they were
    // evaluated; only the one with a valid event id reports.
    QCOMPARE(stand.run(QStringLiteral("1=21")), QStringList{ QStringLiteral("2147483646:0") });
    // A record left out of the evaluation can still be looked up by its id.
    QVERIFY(stand.evaluator.analogAlarmInfo(1 << 30));
}

void tst_AlarmEvaluator::iotRecord()
{
    AlarmStand stand;
    AnalogAlarm analog = analogAlarm(5, 1, 1, 10);
    analog.text = QStringLiteral("Hi");
    analog.classId = 3;
    DiscreteAlarm discrete = discreteAlarm(0, 1, 0);
    discrete.text = QStringLiteral("zero");
    stand.load({ analog }, { discrete, discreteAlarm(2, 1, 0) });

    // The old content shows that a successful call replaces the array instead of appending to it.
    QByteArray out("kept");
    stand.evaluator.get_analogAlarmInfo(5, &out);
    // Little-endian fields: the text length in bytes (4), "Hi" as UTF-16, class 3 and id 5.
    QCOMPARE(out.toHex(), QByteArray("04000000480069000300000005000000"));
    stand.evaluator.get_discreteAlarmInfo(2, &out);
    // This alarm has no text set; a null text is written as length ffffffff with no characters,
    // followed by class 0 and id 2.
    QCOMPARE(out.toHex(), QByteArray("ffffffff0000000002000000"));

    // An unknown id leaves the array alone, and so does discrete id 0 although a record with that
    // id is loaded. A null target is tolerated.
    out = "kept";
    stand.evaluator.get_analogAlarmInfo(6, &out);
    stand.evaluator.get_discreteAlarmInfo(0, &out);
    stand.evaluator.get_analogAlarmInfo(5, nullptr);
    QCOMPARE(out, QByteArray("kept"));
}

// Events leave the evaluator after its lock is released: a handler may ask
// the evaluator again.
void tst_AlarmEvaluator::handlerMayAskTheEvaluator()
{
    AlarmStand stand;
    stand.addTag(1, kDouble);
    stand.load({ analogAlarm(5, 1, 1, 10) });
    QList<bool> seen;
    QObject::connect(&stand.evaluator, &AlarmEvaluator::alarmStateChanged, &stand.evaluator,
                     [&](int, int) {
                         seen.append(stand.evaluator.isAnalogActive(5));
                         seen.append(!stand.evaluator.raisedAnalogIds().isEmpty());
                     },
                     Qt::DirectConnection);
    stand.run(QStringLiteral("1=20 1=0"));
    // Two answers per event. At the raise the alarm is active and listed; at the return it is no
    // longer active, yet raisedAnalogIds() still lists it. The new state is already stored when
    // the handler runs.
    QCOMPARE(seen, (QList<bool>{ true, true, false, true }));
}

void tst_AlarmEvaluator::concurrentEvaluationKeepsEveryEvent()
{
    constexpr int kThreads = 4;
    constexpr int kToggles = 400;
    FakeTagValueSource source;
    AlarmEvaluator evaluator(source);
    AlarmTableContents contents;
    // Each thread gets a tag and an alarm of its own, so the order within one alarm is fixed even
    // though the threads interleave.
    for (int t = 1; t <= kThreads; ++t)
        contents.analog.append(analogAlarm(t, t, 1, 10));
    evaluator.setDefinitions(contents);
    QMutex lock;
    QHash<int, QList<int>> states;
    QObject::connect(&evaluator, &AlarmEvaluator::alarmStateChanged, &evaluator,
                     [&](int id, int state) {
                         // With a direct connection the handler runs on the thread that evaluates,
                         // so the shared hash needs a lock of its own.
                         QMutexLocker guard(&lock);
                         states[id].append(state);
                     },
                     Qt::DirectConnection);
    std::vector<std::thread> threads;
    for (int t = 1; t <= kThreads; ++t) {
        threads.emplace_back([&evaluator, t] {
            AlarmEvaluator::TagSample sample;
            sample.tagId = t;
            sample.dataType = kDouble;
            sample.connected = true;
            for (int i = 0; i < kToggles; ++i) {
                // Even rounds go from 0 to 20 and raise, odd rounds go back and return, so each
                // call must give exactly one event.
                sample.value = i % 2 ? 0 : 20;
                evaluator.alarmDisposal(sample, i % 2 ? 20 : 0);
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    // The last round returns each alarm, but the ids remain in the raised list.
    QCOMPARE(evaluator.raisedAnalogIds().size(), kThreads);
    for (int t = 1; t <= kThreads; ++t) {
        // Analog alarm t reports as event 2 * t. Its states must alternate 0, 1, 0, 1 over all 400
        // rounds; a lost, doubled or swapped event breaks the count or the pattern.
        const QList<int> got = states.value(2 * t);
        QCOMPARE(got.size(), kToggles);
        for (int i = 0; i < got.size(); ++i)
            QCOMPARE(got.at(i), i % 2);
    }
}

QTEST_GUILESS_MAIN(tst_AlarmEvaluator)
#include "tst_AlarmEvaluator.moc"
