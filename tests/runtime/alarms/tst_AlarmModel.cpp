/*
 * Checks the way of an alarm from the queue thread into the rows of the live models, and the texts
 * shown for system alarms. Most row tests skip the queue: model() has the manager create a view's
 * model, apply() feeds it buffer snapshots and waits for the batches, and summary() turns the rows
 * into one string to compare. The queue tests instead run a ThreadSystemAlarmHandler of their own.
 * One service bed with its alarm definitions serves the whole run, while the manager and the
 * global settings are set up anew for each test.
 */
#include "AlarmManager.h"
#include "AlarmModel.h"
#include "AlarmServiceBed.h"
#include "AlarmViewConfig.h"
#include "HMIMetaInfo.h"
#include "HMIService.h"
#include "SystemAlarmText.h"
#include "ThreadSystemAlarmHandler.h"
#include "UtilsHelper.h"

#include <QColor>
#include <QLibraryInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

#include <memory>
#include <unistd.h>

// Lets QList<AlarmBufferEntry> be stored in a QVariant, which the "entries" test column needs. The
// macro has to stand outside any namespace.
Q_DECLARE_METATYPE(AlarmBufferEntry)

namespace {

// More than the 512 analog alarms that trimAt512() feeds in, so each of its rows has a definition.
constexpr int kAnalogCount = 600;

// What standard output receives while `work` runs.
template <typename Work>
QByteArray capturedStdout(Work work)
{
    // Empties the stdio buffer first; text printed earlier would otherwise end up in the pipe. The
    // flush after work() is the counterpart: it pushes the captured text out while descriptor 1
    // still leads to the pipe. Nothing is read until work() returns, so it may print no more than
    // the pipe can hold.
    std::fflush(stdout);
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return QByteArray();
    const int saved = dup(1);
    dup2(pipeEnds[1], 1);
    work();
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    // The last write end must be closed before reading: read() returns 0 only when no writer is
    // left, and the loop below would otherwise block for good.
    close(pipeEnds[1]);
    QByteArray out;
    char buffer[512];
    ssize_t n = 0;
    while ((n = read(pipeEnds[0], buffer, sizeof buffer)) > 0)
        out.append(buffer, int(n));
    close(pipeEnds[0]);
    return out;
}

AlarmBufferEntry entry(int id, int state, int classId, const QString &time = QStringLiteral("10:00:00"))
{
    AlarmBufferEntry e;
    e.id = id;
    // The category follows from the id, so callers cannot build a snapshot whose kind and id
    // disagree: id 2 becomes analog, id 3 discrete.
    e.category = AlarmBufferEntry::isAnalogId(id) ? AlarmBufferEntry::Analog : AlarmBufferEntry::Discrete;
    e.state = quint8(state);
    e.classId = classId;
    e.groupId = -1;
    e.gradeId = -1;
    // The date is the same in each snapshot, so a fault time depends on the time argument alone.
    e.date = QStringLiteral("2026-03-04");
    e.time = time;
    e.count = 1;
    return e;
}

} // namespace

// The live alarm models, their event threads and the queue thread, on the
// real tag service's alarm definitions.
class tst_AlarmModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void repeatsFoldIntoOneHandOver();
    void fullRingDropsWithMessage();
    void burstIsAppliedByTheTimer();
    void stopReturnsWhileAModelNeverTakes();
    void rowsByModeAndSort_data();
    void rowsByModeAndSort();
    void trimAt512();
    void presentationAndFilter();
    void systemTexts_data();
    void systemTexts();
    void systemTextTable_data();
    void systemTextTable();
    void systemRowsRepeatAndDismiss();
    void systemMessagesLeaveWhenTheirConditionEnds_data();
    void systemMessagesLeaveWhenTheirConditionEnds();
    void separateWindowTakesConnectionStates();
    void deleteSysAlarmEndsWithMissingRows();

private:
    AlarmModel *model(int viewId, int mode, int sortMode);
    // Applies snapshots and waits for their hand-over.
    void apply(AlarmModel *m, const QList<AlarmBufferEntry> &entries);
    static QString summary(AlarmModel *m);

    AlarmServiceBed m_bed;
    std::unique_ptr<AlarmManager> m_manager;
};

void tst_AlarmModel::initTestCase()
{
    for (int n = 1; n <= kAnalogCount; ++n) {
        AnalogAlarm a;
        a.id = n;
        a.classId = 2;
        a.text = QStringLiteral("Analog %1").arg(n);
        a.secondText = QStringLiteral("help %1").arg(n);
        // Analog 1 alone gets a group and a grade, so a filter on either can leave exactly one row
        // in presentationAndFilter().
        a.groupId = n == 1 ? 5 : -1;
        a.gradeId = n == 1 ? 2 : -1;
        m_bed.project.analogAlarms.append(a);
    }
    for (int n = 1; n <= 5; ++n) {
        DiscreteAlarm d;
        d.id = n;
        d.classId = 1;
        d.text = QStringLiteral("Discrete %1").arg(n);
        d.groupId = -1;
        d.gradeId = -1;
        m_bed.project.discreteAlarms.append(d);
    }
    QVERIFY(m_bed.start());
}

void tst_AlarmModel::init()
{
    // The settings are global, and several tests change them; setting them here keeps one test's
    // choice from reaching the next.
    HMIMetaInfo::setSeparateSystemAlarmWindow(false);
    HMIMetaInfo::setAutoClearSysAlarm(false);
    HMIMetaInfo::setSysAlarmKeepTime(200);
    HMIMetaInfo::setSysAlarmWinBeClosedManually(false);
    m_manager = std::make_unique<AlarmManager>();
    m_manager->loadAlarmConfig(AlarmServiceBed::classConfig());
}

void tst_AlarmModel::cleanup()
{
    m_manager.reset();
}

void tst_AlarmModel::cleanupTestCase()
{
    m_bed.stop();
}

AlarmModel *tst_AlarmModel::model(int viewId, int mode, int sortMode)
{
    AlarmViewConfig v;
    v.viewId = viewId;
    v.alarmMode = mode;
    v.alarmSortMode = sortMode;
    // The configuration takes the same path as a stored one, as a written stream. A call for
    // another view id leaves the models created before in place, which the tests with two models
    // rely on.
    m_manager->createAlarmModels(AlarmViewConfig::writeStream({ v }));
    return AlarmManager::liveModel(viewId);
}

void tst_AlarmModel::apply(AlarmModel *m, const QList<AlarmBufferEntry> &entries)
{
    // appliedEvents() keeps counting over the model's life, so the target is taken before anything
    // is queued. With 3 events applied and 2 new ones, the wait ends at 5.
    const qint64 applied = m->appliedEvents() + entries.size();
    for (const AlarmBufferEntry &e : entries)
        m->enqueueAlarmEvent(&e);
    // The batch timer hands the rest over 300 ms after the last event, and
    // the queue thread's hand-over comes later still on a busy machine.
    QTRY_VERIFY2_WITH_TIMEOUT(m->appliedEvents() >= applied, "the batch was never handed over", 20000);
}

QString tst_AlarmModel::summary(AlarmModel *m)
{
    QStringList rows;
    for (int r = 0; r < m->rowCount(); ++r) {
        // One row reads number:state:state code:fault time, as in "1:IOA:4:125s"; an empty fault
        // time leaves the colon at the end.
        rows << QStringLiteral("%1:%2:%3:%4")
                    .arg(m->cellText(r, AlarmModel::NumberColumn), m->cellText(r, AlarmModel::StateColumn),
                         m->roleText(r, AlarmModel::StateCodeRole), m->cellText(r, AlarmModel::FaultTimeColumn));
    }
    return rows.join(QLatin1Char(' '));
}

void tst_AlarmModel::repeatsFoldIntoOneHandOver()
{
    ThreadSystemAlarmHandler handler;
    AlarmModel *m = model(2, 0, 1);
    handler.setModels({ m });
    m_manager->systemAlarmHandler()->stop(true);   // only this test's handler hands over
    m_manager->slot_handleAlarm(2, 0);   // buffer entry of analog 1
    // The handler is not running yet, so nothing can be taken between the calls, and ten reports
    // of the same id must fold into one waiting event.
    for (int i = 0; i < 10; ++i)
        handler.addAlarm(2);
    QCOMPARE(handler.waitingEvents(), 1);
    handler.start(-1, 3);
    QTRY_COMPARE(handler.waitingEvents(), 0);
    // An empty queue only shows that the thread took the event. The pause runs the event loop so
    // that the model receives it, and a second hand-over would show as well.
    QTest::qWait(100);
    QCOMPARE(m->receivedEvents(), 1);
}

void tst_AlarmModel::fullRingDropsWithMessage()
{
    ThreadSystemAlarmHandler handler;   // not started: nothing is taken
    // The ids differ, so none of them folds. The ring takes one event fewer than it has slots.
    for (int id = 0; id < ThreadSystemAlarmHandler::kEventRing - 1; ++id)
        handler.addAlarm(id);
    QCOMPARE(handler.waitingEvents(), ThreadSystemAlarmHandler::kEventRing - 1);
    // -5 is not among the waiting ids and needs a slot of its own, so it is dropped with the
    // message, and the count stays as it was.
    const QByteArray out = capturedStdout([&handler] { handler.addAlarm(-5); });
    QCOMPARE(out, QByteArray("ThreadSystemAlarmHandler::addAlarm() enqueue fail!!\n"));
    QCOMPARE(handler.waitingEvents(), ThreadSystemAlarmHandler::kEventRing - 1);
    handler.addAlarm(7);   // folded into the waiting one: no message
    QCOMPARE(handler.waitingEvents(), ThreadSystemAlarmHandler::kEventRing - 1);
}

// Full batches go at once, the tail with the timer 300 ms after the last
// event; nothing waits for a later alarm.
void tst_AlarmModel::burstIsAppliedByTheTimer()
{
    AlarmModel *m = model(2, 0, 1);
    QList<AlarmBufferEntry> entries;
    for (int n = 1; n <= 25; ++n)
        entries << entry(2 * n, 0, 2);
    QElapsedTimer clock;
    clock.start();
    for (const AlarmBufferEntry &e : entries)
        m->enqueueAlarmEvent(&e);
    // The limit of 250 ms lies below the 300 ms of the timer, so these 20 rows can only come from
    // full batches. The other 5 of the 25 have to wait for the timer, which the lower bound on the
    // clock confirms.
    QTRY_COMPARE_WITH_TIMEOUT(m->rowCount(), 20, 250);
    QTRY_COMPARE_WITH_TIMEOUT(m->rowCount(), 25, 1000);
    QVERIFY2(clock.elapsed() >= 250, qPrintable(QString::number(clock.elapsed())));
}

void tst_AlarmModel::stopReturnsWhileAModelNeverTakes()
{
    ThreadSystemAlarmHandler handler;
    AlarmModel *m = model(2, 0, 1);
    handler.setModels({ m });
    m_manager->systemAlarmHandler()->stop(true);
    m_manager->slot_handleAlarm(2, 0);
    handler.start(-1, 3);
    handler.addAlarm(2);
    // The GUI thread never runs the model's slot here.
    QThread::msleep(100);
    QElapsedTimer clock;
    clock.start();
    handler.stop(true);
    QVERIFY(clock.elapsed() < 10000);
    QVERIFY(!handler.isRunning());
}

void tst_AlarmModel::rowsByModeAndSort_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("sortMode");
    QTest::addColumn<QList<AlarmBufferEntry>>("entries");
    QTest::addColumn<QString>("rows");
    // Ids, not numbers: 3, 5 and 7 are discrete 1 to 3, and 2 is analog 1. Class 1 wants an
    // acknowledgement and class 2 does not, so the class given to entry() decides whether a gone
    // alarm keeps its row.
    const int d1 = 3, d2 = 5, d3 = 7, a1 = 2;
    QTest::newRow("0: gone, not acked, stays") << 0 << 1 << QList<AlarmBufferEntry>{ entry(d1, 0, 1), entry(d1, 1, 1) }
                                               << "1:IO:1:";
    QTest::newRow("0: gone and acked leaves")
        << 0 << 1 << QList<AlarmBufferEntry>{ entry(d1, 0, 1), entry(d1, 1, 1), entry(d1, 4, 1) } << "";
    QTest::newRow("0: not acked class leaves when gone")
        << 0 << 1 << QList<AlarmBufferEntry>{ entry(a1, 0, 2), entry(a1, 1, 2) } << "";
    QTest::newRow("1: ack removes") << 1 << 1 << QList<AlarmBufferEntry>{ entry(d1, 0, 1), entry(d1, 2, 1) } << "";
    QTest::newRow("1: not acked class not shown") << 1 << 1 << QList<AlarmBufferEntry>{ entry(a1, 0, 2) } << "";
    QTest::newRow("2: gone removes unacked") << 2 << 1 << QList<AlarmBufferEntry>{ entry(d1, 0, 1), entry(d1, 1, 1) }
                                             << "";
    QTest::newRow("2: acked present stays") << 2 << 1 << QList<AlarmBufferEntry>{ entry(d1, 0, 1), entry(d1, 2, 1) }
                                            << "1:IA:2:";
    QTest::newRow("gone without row makes none") << 0 << 1 << QList<AlarmBufferEntry>{ entry(d1, 1, 1) } << "";
    QTest::newRow("sort 1 appends") << 0 << 1 << QList<AlarmBufferEntry>{ entry(d1, 0, 1), entry(d2, 0, 1) }
                                    << "1:I:0: 2:I:0:";
    QTest::newRow("sort 2 enters at the top") << 0 << 2 << QList<AlarmBufferEntry>{ entry(d1, 0, 1), entry(d2, 0, 1) }
                                              << "2:I:0: 1:I:0:";
    // New rows enter at the top, giving 3 2 1. When 3 goes, it drops below the rows still raised,
    // giving 2 1 3.
    QTest::newRow("sort 3 sinks below raised rows")
        << 0 << 3 << QList<AlarmBufferEntry>{ entry(d1, 0, 1), entry(d2, 0, 1), entry(d3, 0, 1), entry(d3, 1, 1) }
        << "2:I:0: 1:I:0: 3:IO:1:";
    QTest::newRow("sort 3 raised again to the top")
        << 0 << 3
        << QList<AlarmBufferEntry>{ entry(d1, 0, 1), entry(d2, 0, 1), entry(d1, 1, 1), entry(d1, 0, 1) }
        << "1:I:0: 2:I:0:";
    // Mode 4 adds a row per change instead of updating one. The raise has no duration yet and
    // shows "#####"; going at 10:02:05 after 10:00:00 gives 2 * 60 + 5 = 125 s, and the
    // acknowledgement repeats that value and does not count up to 10:03:00.
    QTest::newRow("4: raise, go, ack: three rows and the fault time")
        << 4 << 2
        << QList<AlarmBufferEntry>{ entry(d1, 0, 1, "10:00:00"), entry(d1, 1, 1, "10:02:05"),
                                    entry(d1, 4, 1, "10:03:00") }
        << "1:IOA:4:125s 1:IO:1:125s 1:I:0:#####";
}

void tst_AlarmModel::rowsByModeAndSort()
{
    QFETCH(int, mode);
    QFETCH(int, sortMode);
    QFETCH(QList<AlarmBufferEntry>, entries);
    QFETCH(QString, rows);
    AlarmModel *m = model(2, mode, sortMode);
    apply(m, entries);
    QCOMPARE(summary(m), rows);
}

void tst_AlarmModel::trimAt512()
{
    AlarmModel *m = model(2, 0, 2);
    QList<AlarmBufferEntry> entries;
    for (int n = 1; n <= 512; ++n)
        entries << entry(2 * n, 0, 2);
    apply(m, entries);
    // Reaching 512 rows cuts the list by 51, to 461. Sort mode 2 has the newest row at the top, so
    // number 512 in row 0 shows that the oldest rows were the ones to go.
    QTRY_COMPARE(m->rowCount(), 461);
    QCOMPARE(m->cellText(0, AlarmModel::NumberColumn), QStringLiteral("512"));
}

void tst_AlarmModel::presentationAndFilter()
{
    AlarmModel *m = model(2, 0, 1);
    // Sort mode 1 keeps the order of arrival: row 0 is analog 1, row 1 analog 2 and row 2 discrete
    // 1. Row 3, asked for below, does not exist and gives an empty text.
    apply(m, { entry(2, 0, 2), entry(4, 0, 2), entry(3, 0, 1) });
    QCOMPARE(m->rowCount(), 3);
    QCOMPARE(m->data(m->index(0, 0), Qt::BackgroundRole).value<QColor>(), QColor(Qt::red));
    QCOMPARE(m->data(m->index(0, AlarmModel::GroupColumn)).toString(), QStringLiteral("Pumps"));
    QCOMPARE(m->data(m->index(1, AlarmModel::GradeColumn)).toString(), QString());   // "<Undefined>" untranslated
    QCOMPARE(m->infoText(1), QStringLiteral("help 2"));
    QCOMPARE(m->infoText(3), QString());
    m->setGradeFilter(2);
    QCOMPARE(m->activeRowCount(), 1);
    QCOMPARE(m->activeModel()->index(0, AlarmModel::NumberColumn).data().toString(), QStringLiteral("1"));
    m->setGradeFilter(2.0);   // a double switches the filter off
    QCOMPARE(m->activeRowCount(), 3);
    // A string does not set the filter even when it holds a number; both filters stay at -1, which
    // means off.
    m->setGroupFilter(QStringLiteral("5"));
    QCOMPARE(m->gradeFilter(), -1);
    QCOMPARE(m->groupFilter(), -1);
}

void tst_AlarmModel::systemTexts_data()
{
    // Content that starts with "__#ARG#__" carries arguments separated by "##" for the template of
    // the id, and a code after "__#ERROR#__" is added as "err:" and the code. Content without the
    // prefix is shown as it is, whatever the id.
    QTest::addColumn<QString>("content");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("text");
    QTest::newRow("arguments") << "__#ARG#__PLC1##2" << 100003 << "Connection failure: PLC1, station 2.";
    QTest::newRow("error suffix") << "__#ARG#__PLC1##2__#ERROR#__5" << 100003
                                  << "Connection failure: PLC1, station 2.err:5";
    QTest::newRow("plain content") << "ready" << 999 << "ready";
    QTest::newRow("no arguments") << "__#ARG#__" << 100016 << "SD card has not been detected.";
    QTest::newRow("unknown id") << "__#ARG#__x" << 123 << "";
    // Here the first argument itself holds "%2". Filling the places one after the other would put
    // the 9 into it as well, so both arguments have to go in together.
    QTest::newRow("placeholder in an argument kept") << "__#ARG#__%2 up##9" << 100003
                                                     << "Connection failure: %2 up, station 9.";
    QTest::newRow("missing argument") << "__#ARG#__A" << 100002 << "Log A is %2 percent full.";
    QTest::newRow("remote link down") << "__#ARG#__MQTT 127.0.0.1:1883__#ERROR#__1" << 100024
                                      << "Remote link down: MQTT 127.0.0.1:1883.err:1";
    // The device results write their code in hexadecimal, the links in decimal.
    QTest::newRow("hexadecimal code kept") << "__#ARG#__PLC1##2__#ERROR#__2a" << 100003
                                           << "Connection failure: PLC1, station 2.err:2a";
    QTest::newRow("refused login") << "__#ARG#__MQTT__#ERROR#__-1" << 100024 << "Remote link down: MQTT.err:-1";
    // A code that cannot be read as a number is shown as 0, so the suffix stays.
    QTest::newRow("no code") << "__#ARG#__PLC1##2__#ERROR#__x!" << 100003 << "Connection failure: PLC1, station 2.err:0";
}

void tst_AlarmModel::systemTexts()
{
    QFETCH(QString, content);
    QFETCH(int, id);
    QFETCH(QString, text);
    QCOMPARE(composeSystemAlarmText(content, id), text);
}

void tst_AlarmModel::systemTextTable_data()
{
    QTest::addColumn<bool>("translated");
    QTest::newRow("no catalogue") << false;
    QTest::newRow("lrelease catalogue") << true;
}

// Every system-alarm id has its message, in the catalogue's language when
// one is installed, with its arguments in place.
void tst_AlarmModel::systemTextTable()
{
    QFETCH(bool, translated);
    QList<int> ids;
    // An id without a message gives an empty template and not a null pointer, so its first
    // character tells the two apart.
    for (int id = 100000; id < 100300; ++id) {
        if (*systemAlarmTemplate(id))
            ids << id;
    }
    QCOMPARE(ids.size(), 35);
    QTemporaryDir dir;
    QTranslator translator;
    if (translated) {
        // The context name must be QObject, the one under which the texts are looked up; under
        // another name the translator would find nothing and the untranslated text would be
        // returned.
        QString ts = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE TS>\n"
                                    "<TS version=\"2.1\" language=\"de_DE\"><context><name>QObject</name>\n");
        for (int id : qAsConst(ids)) {
            // Escaped because the text goes into XML. One arg() call below fills both places, and
            // a "%1" inside the message itself is inserted as plain text and stays for the
            // composer to fill.
            const QString source = QString::fromLatin1(systemAlarmTemplate(id)).toHtmlEscaped();
            ts += QStringLiteral("<message><source>%1</source><translation>DE %1</translation></message>\n").arg(source);
        }
        ts += QStringLiteral("</context></TS>\n");
        QFile file(dir.filePath(QStringLiteral("system.ts")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(ts.toUtf8());
        file.close();
        // The tool in Qt's own directory comes first, the one on the search path second; without
        // either the test fails and is not skipped.
        QString lrelease = QLibraryInfo::location(QLibraryInfo::BinariesPath) + QStringLiteral("/lrelease");
        if (!QFile::exists(lrelease))
            lrelease = QStandardPaths::findExecutable(QStringLiteral("lrelease"));
        QVERIFY2(!lrelease.isEmpty(), "lrelease is missing");
        QProcess compile;
        compile.start(lrelease, { file.fileName(), QStringLiteral("-qm"), dir.filePath(QStringLiteral("system.qm")) });
        QVERIFY(compile.waitForFinished(30000));
        QCOMPARE(compile.exitCode(), 0);
        QVERIFY(translator.load(dir.filePath(QStringLiteral("system.qm"))));
        QVERIFY(QCoreApplication::installTranslator(&translator));
    }
    for (int id : qAsConst(ids)) {
        // The expected text is built by plain replacement in a fixed order: "%1" goes first, so
        // that the "%1" brought in with the second argument is not replaced in turn.
        QString expected = QString::fromLatin1(systemAlarmTemplate(id));
        if (translated)
            expected.prepend(QStringLiteral("DE "));
        // "%1" and "%2" take the arguments; the second argument holds a "%1" that stays as it is.
        expected.replace(QStringLiteral("%1"), QStringLiteral("<one>")).replace(QStringLiteral("%2"), QStringLiteral("t%1"));
        QCOMPARE(composeSystemAlarmText(QStringLiteral("__#ARG#__<one>##t%1"), id), expected);
    }
    // The translator is local to this function, and the tests after this one expect the
    // untranslated texts.
    if (translated)
        QCoreApplication::removeTranslator(&translator);
}

void tst_AlarmModel::systemRowsRepeatAndDismiss()
{
    HMIMetaInfo::setAutoClearSysAlarm(true);
    m_manager->loadAlarmConfig(AlarmServiceBed::classConfig(true));
    AlarmModel *a = model(2, 3, 1);
    AlarmModel *b = model(3, 0, 1);
    // The same id with the same content adds no row; the one row counts the arrivals in its total
    // column, here 3.
    for (int i = 0; i < 3; ++i)
        a->applySystemAlarm(100001, QString(), QStringLiteral("__#ARG#__L1"));
    QCOMPARE(a->rowCount(), 1);
    QCOMPARE(a->cellText(0, AlarmModel::TotalColumn), QStringLiteral("3"));
    QVERIFY(!a->cellText(0, AlarmModel::EndColumn).isEmpty());
    a->clearRows();
    // Failure, then recovery: the failure row turns "CD"; its acknowledgement
    // removes it from every kind-2 model.
    for (AlarmModel *m : { a, b }) {
        m->applySystemAlarm(100003, QStringLiteral("PLC1"), QStringLiteral("__#ARG#__PLC1##1"));
        m->applySystemAlarm(100004, QStringLiteral("PLC1"), QStringLiteral("__#ARG#__PLC1##1"));
    }
    // Rows are looked up by id and content because the position depends on the recovery message
    // too; -1 means that there is no such row. The index is valid only until rows change, so it is
    // used at once.
    const int failure = a->rowOfSystemContent(100003, QStringLiteral("__#ARG#__PLC1##1"));
    QVERIFY(failure >= 0);
    QCOMPARE(a->cellText(failure, AlarmModel::StateColumn), QStringLiteral("CD"));
    a->slot_ackClicked(failure);
    QCOMPARE(a->rowOfSystemContent(100003, QStringLiteral("__#ARG#__PLC1##1")), -1);
    QCOMPARE(b->rowOfSystemContent(100003, QStringLiteral("__#ARG#__PLC1##1")), -1);
}

void tst_AlarmModel::systemMessagesLeaveWhenTheirConditionEnds_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("autoClear");
    QTest::addColumn<QStringList>("arrivals");   // id|connection|content, in order
    QTest::addColumn<QString>("listed");         // the rows right after them: number:state
    QTest::addColumn<QString>("kept");           // the rows once the keep time has passed
    const QString down = QStringLiteral("100003|Simulator|__#ARG#__Simulator##1__#ERROR#__2");
    const QString up = QStringLiteral("100004|Simulator|__#ARG#__Simulator##1");
    QTest::newRow("link down stands") << 0 << true << QStringList{ down } << "100003:S" << "100003:S";
    QTest::newRow("link back clears its down and is no row") << 0 << true << QStringList{ down, up } << "" << "";
    QTest::newRow("link up at start is no row") << 2 << true << QStringList{ up } << "" << "";
    // The two downs differ in their content by the error code alone, 2 and 5, so the message of
    // the return has to find them by connection and not by equal content.
    QTest::newRow("link back clears the downs of every error code")
        << 0 << true << QStringList{ down, QString(down).replace("__#ERROR#__2", "__#ERROR#__5"), up } << "" << "";
    QTest::newRow("link down again after it was back") << 2 << true << QStringList{ down, up, down } << "100003:S"
                                                       << "100003:S";
    QTest::newRow("set off line, then connected")
        << 0 << true << QStringList{ "100013|Simulator|__#ARG#__Simulator##1", up } << "" << "";
    QTest::newRow("remote link down, then up")
        << 2 << true << QStringList{ "100024|MQTT|__#ARG#__MQTT__#ERROR#__7", "100025|MQTT|__#ARG#__MQTT" } << "" << "";
    QTest::newRow("USB disk in and out are events")
        << 0 << true << QStringList{ "100020||__#ARG#__", "100021||__#ARG#__" } << "100020:S 100021:S" << "";
    QTest::newRow("write error is an event")
        << 0 << true << QStringList{ "100015||__#ARG#__Simulator.Speed##64" } << "100015:S" << "";
    QTest::newRow("event beside a standing down")
        << 2 << true << QStringList{ down, "100015||__#ARG#__Simulator.Pump##64" } << "100003:S 100015:S"
        << "100003:S";
    // Without automatic clearing a down stands until the operator's clear;
    // its return is an event all the same.
    QTest::newRow("no automatic clearing") << 0 << false << QStringList{ down, up } << "100003:S 100004:S"
                                           << "100003:S";
    QTest::newRow("an event list keeps every row")
        << 4 << true << QStringList{ "100020||__#ARG#__", "100015||__#ARG#__Simulator.Speed##64" }
        << "100020:S 100015:S" << "100020:S 100015:S";
}

// What each system message of a link, a disk or a write leaves in a screen's
// live list: a condition (a link down) stands until the message of its end,
// which removes it and leaves no row of its own; an event (a disk in or out,
// a failed write) leaves after the keep time.
void tst_AlarmModel::systemMessagesLeaveWhenTheirConditionEnds()
{
    QFETCH(int, mode);
    QFETCH(bool, autoClear);
    QFETCH(QStringList, arrivals);
    QFETCH(QString, listed);
    QFETCH(QString, kept);
    HMIMetaInfo::setAutoClearSysAlarm(autoClear);
    // With a keep time of 0 an event is due as soon as it is listed, so the test can call the
    // expiry itself and need not wait.
    HMIMetaInfo::setSysAlarmKeepTime(0);
    AlarmModel *m = model(2, mode, 1);
    // The content is the third field; an event without a connection leaves the second one empty,
    // as in "100020||__#ARG#__".
    for (const QString &arrival : qAsConst(arrivals))
        m->applySystemAlarm(arrival.section('|', 0, 0).toInt(), arrival.section('|', 1, 1), arrival.section('|', 2));
    const auto rows = [m] {
        QStringList out;
        for (int r = 0; r < m->rowCount(); ++r)
            out << m->cellText(r, AlarmModel::NumberColumn) + QLatin1Char(':') + m->cellText(r, AlarmModel::StateColumn);
        return out.join(QLatin1Char(' '));
    };
    QCOMPARE(rows(), listed);
    // Model and test share a thread, so the call runs directly and its effect is there for the
    // next line. QVERIFY also fails if no slot of that name can be invoked.
    QVERIFY(QMetaObject::invokeMethod(m, "slot_expireSystemEvents"));
    QCOMPARE(rows(), kept);
}

void tst_AlarmModel::separateWindowTakesConnectionStates()
{
    HMIMetaInfo::setSeparateSystemAlarmWindow(true);
    // View id 0 is the general list and view id 1 the separate window. Both get the same message,
    // and only the window makes a row of it.
    AlarmModel *general = model(0, 0, 1);
    AlarmModel *window = model(1, 0, 1);
    for (AlarmModel *m : { general, window })
        m->applySystemAlarm(100003, QStringLiteral("PLC1"), QStringLiteral("__#ARG#__PLC1##1"));
    QCOMPARE(general->rowCount(), 0);
    QCOMPARE(window->rowCount(), 1);
    window->applySystemAlarm(100004, QStringLiteral("PLC1"), QStringLiteral("__#ARG#__PLC1##1"));
    // The recovery takes the place of the failure row, so there is still one row, now with number
    // 100004. It leaves by itself after the keep time of 200 set in init().
    QCOMPARE(window->rowCount(), 1);
    QCOMPARE(window->cellText(0, AlarmModel::NumberColumn), QStringLiteral("100004"));
    QTRY_COMPARE(window->rowCount(), 0);   // after the keep time
}

// The timed removal ends even when a listed row has gone another way.
void tst_AlarmModel::deleteSysAlarmEndsWithMissingRows()
{
    HMIMetaInfo::setSysAlarmWinBeClosedManually(true);
    AlarmModel *m = model(0, 0, 1);
    m->applySystemAlarm(100001, QString(), QStringLiteral("__#ARG#__L1"));
    m->applySystemAlarm(100002, QString(), QStringLiteral("__#ARG#__L1##80"));
    // Takes one of the two rows away behind the back of the timed removal, which still has to
    // remove the other and come to an end.
    m->removeRow(0);
    m->slot_deleteSysAlarm();
    QCOMPARE(m->rowCount(), 0);
    // A further alarm after that shows that nothing left over from the first removal keeps the
    // second from clearing the list.
    m->applySystemAlarm(100001, QString(), QStringLiteral("__#ARG#__L2"));
    m->slot_deleteSysAlarm();
    QCOMPARE(m->rowCount(), 0);
}

QTEST_MAIN(tst_AlarmModel)
#include "tst_AlarmModel.moc"
