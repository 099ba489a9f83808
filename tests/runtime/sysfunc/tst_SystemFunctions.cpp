/*
 * Fires system functions from a button, a tag change, jobs and direct calls in a shown main
 * window, and checks what reaches a local Modbus server or the internal tags. initTestCase builds
 * one project whose event records tie those sources to functions such as SetValue and
 * IncreaseValue, and the tests share its window to the end. Functions are queued to another
 * thread, so their results are polled. The last tests look at scripts instead: engine 0's thread
 * is not running, so requests stay in its queue, where name and priority can be read. Registers,
 * tags and that queue keep their content from test to test.
 */
#include "BitButton.h"
#include "HMIMetaInfo.h"
#include "HMIService.h"
#include "MainWindow.h"
#include "ModbusTestServer.h"
#include "PanelRootDir.h"
#include "ProjectJsonPair.h"
#include "RuntimeProject.h"
#include "ScreenView.h"
#include "JobObj.h"
#include "MessageLog.h"
#include "ScriptThread.h"
#include "TagObj.h"
#include "UtilsHelper.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace {

constexpr int FunctionWaitMs = 8000;

// Tags of the project: registers of the test server and internal words.
enum Tag { Register = 1, Second = 2, Text = 3, Random = 4, Trigger = 5, Counter = 6, Daily = 7, Started = 8, Changes = 9 };

// Jobs of the project.
enum JobId { DailyJob = 1, StartupJob = 2, ScreenJob = 3 };

// Builds one tag record. The caller's extra fields go in first and the fixed ones over them, so
// extra can add limits or an initial value but cannot change the id or address.
QJsonObject tag(int id, const char *name, const char *type, int connection, const QString &address,
                const QJsonObject &extra = QJsonObject())
{
    QJsonObject record = extra;
    record.insert("id", id);
    record.insert("name", name);
    record.insert("type", type);
    record.insert("connection", connection);
    record.insert("address", address);
    return record;
}

// Builds one project event fired by a job. Kind -1 makes "object" a job id, while the tag event in
// initTestCase() uses -2 with a tag id. The parameter key is "argument" here but "arguments" in a
// screen's connections; the two record forms are not interchangeable.
QJsonObject jobEvent(int jobId, const char *slot, const QString &argument)
{
    return QJsonObject{ { "kind", -1 }, { "object", jobId }, { "signal", "triggered()" }, { "slot", slot },
                        { "argument", argument } };
}

// holding(50) gives "36#50#-1", which serverWord(50) reads back as holding register 50.
QString holding(int address)
{
    return QStringLiteral("36#%1#-1").arg(address);
}

} // namespace

// The system functions from events to the controller: a bit button's
// clicked() and a tag's valueChanged() queue their functions to the
// system-call thread, which writes the test server's registers in order.
class tst_SystemFunctions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void tapWritesTheRegister();
    void tapDoesNotWaitForAMutedController();
    void requestsRunInOrder();
    void calculationSystemCallRunsOnlyDirectFunctions();
    void tagEventStepsARegister();
    void dailyJobFiresOnceOnThePanelClock();
    void eventJobsFire();
    void scheduledJobsRunTheirScriptsLast();
    void senderDecidesPriorityAndEngine_data();
    void senderDecidesPriorityAndEngine();

private:
    int serverWord(int address);
    void tap(int itemId);

    PanelRootDir m_root;
    ModbusTestServer m_server;
    std::unique_ptr<RuntimeProject> m_project;
    std::unique_ptr<MainWindow> m_window;
};

void tst_SystemFunctions::initTestCase()
{
    QVERIFY(m_root.isValid());
    QVERIFY2(m_server.startTcp(), qPrintable(m_server.errorString()));
    const QJsonObject connection = RuntimeProject::modbusTcpConnection(1, QStringLiteral("PLC"), m_server.tcpPort());
    // Daily and Changes start at 0 because the job tests count their steps. Random's limits, 20 to
    // 40, are the range its test expects the random value in.
    const QJsonArray tags{
        tag(Register, "Register", "uint16", 1, holding(50)),
        tag(Second, "Second", "uint16", 1, holding(51)),
        tag(Text, "Text", "string", 0, QStringLiteral("1#300#-1"), { { "byteLength", 20 } }),
        tag(Random, "Random", "uint16", 1, holding(52),
            { { "limits", QJsonObject{ { "upper", 40 }, { "lower", 20 } } } }),
        tag(Trigger, "Trigger", "uint16", 0, QStringLiteral("1#310#-1")),
        tag(Counter, "Counter", "uint16", 1, holding(53)),
        tag(Daily, "Daily", "uint16", 0, QStringLiteral("1#320#-1"), { { "initial", "0" } }),
        tag(Started, "Started", "uint16", 0, QStringLiteral("1#321#-1")),
        tag(Changes, "Changes", "uint16", 0, QStringLiteral("1#322#-1"), { { "initial", "0" } }),
    };
    const QJsonObject button{ { "classId", 50 }, { "id", 10 },
                              { "props", (QJsonArray() << pair("geometry", QJsonObject{ { "rect", QJsonArray{ 0, 0, 80, 40 } } })) } };
    // A timer item and a canvas item run scripts (neither ticks nor draws on its own here).
    QJsonObject timer = button;
    // The timer and canvas records start as copies of the button's, so only class and id differ.
    timer.insert("classId", 23);
    timer.insert("id", 11);
    QJsonObject canvas = button;
    canvas.insert("classId", 33);
    canvas.insert("id", 12);
    // A screen event names the sending item by id. The button's argument becomes "1,100": tag 1,
    // value 100. A slot with the prefix "script_" requests the script named after it, so
    // "script_timerScript" is queued as "timerScript". The canvas item uses opacityChanged(), a
    // signal that QGraphicsObject itself provides.
    const QJsonArray screenEvents{ QJsonObject{ { "sender", 10 }, { "signal", "clicked()" }, { "slot", "SetValue" },
                                                { "arguments", QStringLiteral("%1,100").arg(Register) } },
                                   QJsonObject{ { "sender", 11 }, { "signal", "timeout()" }, { "slot", "script_timerScript" },
                                                { "arguments", "" } },
                                   QJsonObject{ { "sender", 12 }, { "signal", "opacityChanged()" }, { "slot", "script_canvasScript" },
                                                { "arguments", "" } } };
    const QJsonArray screens{ QJsonObject{ { "id", 1 }, { "objects", QJsonArray{ button, timer, canvas } },
                                           { "connections", screenEvents } },
                              QJsonObject{ { "id", 2 } } };
    // A change of Trigger adds 1 to Counter, from "6,1,0". The daily job has two events, a step of
    // Daily and a script, so one run of it changes a tag and also leaves a request in a script
    // queue.
    const QJsonArray events{ QJsonObject{ { "kind", -2 }, { "object", Trigger }, { "signal", "valueChanged()" },
                                          { "slot", "IncreaseValue" }, { "argument", QStringLiteral("%1,1,0").arg(Counter) } },
                             jobEvent(DailyJob, "IncreaseValue", QStringLiteral("%1,1,0").arg(Daily)),
                             jobEvent(StartupJob, "SetValue", QStringLiteral("%1,5").arg(Started)),
                             jobEvent(ScreenJob, "IncreaseValue", QStringLiteral("%1,1,0").arg(Changes)),
                             jobEvent(DailyJob, "script_jobScript", QString()) };
    // The daily job's time has the minutes first: "30:8" is 08:30, the moment its test moves the
    // clock to. Type 12 is the job that slot_startup() fires, type 8 the one that follows a change
    // of screen.
    const QJsonArray jobs{ QJsonObject{ { "type", 4 }, { "id", DailyJob }, { "parameters", "30:8" } },
                           QJsonObject{ { "type", 12 }, { "id", StartupJob } },
                           QJsonObject{ { "type", 8 }, { "id", ScreenJob } } };
    const QJsonObject description{
        { "connections", QJsonObject{ { "records", QJsonArray{ connection } } } },
        { "tags", QJsonObject{ { "records", tags } } },
        { "screens", screens },
        { "jobs", jobs },
        { "project", QJsonObject{ { "settings", (QJsonArray() << QJsonArray{ "NewVersion", "1.4.0.76" }) }, { "events", events },
                                  { "screens", QJsonArray{ 1, 2 } },
                                  // Engine 3 runs (and empties its queue); a canvas item's script still goes to 0.
                                  { "scriptEngines", QJsonObject{ { "canvasScript", 3 } } },
                                  { "jobIds", QJsonArray{ DailyJob, StartupJob, ScreenJob } },
                                  { "alwaysActiveTags", QJsonArray{ Trigger, Counter, Daily, Changes } } } },
    };
    m_project.reset(new RuntimeProject);
    QVERIFY(m_project->write(description));
    HMIMetaInfo::setProjectPath(m_project->path());
    m_window.reset(new MainWindow(m_project->path(), "test", -1, false, true));
    // The window has to be on screen before the tests: tap() works out its point from the view's
    // mapping and sends mouse events there.
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QTRY_COMPARE_WITH_TIMEOUT(m_window->currentScreenId(), 1, FunctionWaitMs);
}

// The window goes first, while the project it was built from still exists.
void tst_SystemFunctions::cleanupTestCase()
{
    m_window.reset();
    m_project.reset();
}

// Reads a holding register from the server's memory, not through the tag service. A failed read
// gives -1, which is below any register value and so satisfies neither an exact comparison nor the
// lower limit of 20.
int tst_SystemFunctions::serverWord(int address)
{
    const QVector<quint16> words = m_server.values(ModbusTestServer::HoldingRegisters, address, 1);
    return words.isEmpty() ? -1 : words.first();
}

// Clicks an item through the view, as an operator would. The item's centre is mapped from scene to
// viewport coordinates, and the events go to the viewport because that is the widget of a graphics
// view that receives the mouse. Press and release are both needed for a click.
void tst_SystemFunctions::tap(int itemId)
{
    QGraphicsItem *item = m_window->itemById(itemId);
    QVERIFY(item);
    ScreenView *view = m_window->mainView();
    const QPoint at = view->mapFromScene(item->sceneBoundingRect().center());
    QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

void tst_SystemFunctions::tapWritesTheRegister()
{
    tap(10);
    QTRY_COMPARE_WITH_TIMEOUT(serverWord(50), 100, FunctionWaitMs);
}

void tst_SystemFunctions::tapDoesNotWaitForAMutedController()
{
    // The test before left 100 here. Without the reset the final wait would pass on the old value,
    // with no new write.
    QVERIFY(m_server.setValues(ModbusTestServer::HoldingRegisters, 50, { 0 }));
    QVERIFY(m_server.mute());
    QElapsedTimer timer;
    timer.start();
    tap(10);
    // The time covers press, release and whatever their handlers do in the GUI thread. It stays
    // short only if the write is handed to another thread; waiting for an answer from the muted
    // server would show here.
    QVERIFY2(timer.elapsed() < 50, qPrintable(QString::number(timer.elapsed())));
    QTest::qWait(300);
    // Still 0 after the pause: the write is held up, so the 100 that arrives after unmute()
    // belongs to this tap and shows that the request was not lost.
    QCOMPARE(serverWord(50), 0);
    QVERIFY(m_server.unmute());
    QTRY_COMPARE_WITH_TIMEOUT(serverWord(50), 100, FunctionWaitMs);
}

void tst_SystemFunctions::requestsRunInOrder()
{
    // Both requests write the same register, so the final word tells their order: 1 then 2 leaves
    // 2, the reverse would leave 1.
    m_window->SetValue(QStringLiteral("%1,1").arg(Second));
    m_window->SetValue(QStringLiteral("%1,2").arg(Second));
    // The argument may hold a ":": the request splits at the first one only.
    m_window->SetValue(QStringLiteral("%1,12:30").arg(Text));
    QTRY_COMPARE_WITH_TIMEOUT(HMIService::getHMIService()->tagValue(Text).toString(), QStringLiteral("12:30"), FunctionWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(serverWord(51), 2, FunctionWaitMs);
    // In the wrong order the poll above could catch the 2 just before a 1 replaces it. The pause
    // and second look rule that out.
    QTest::qWait(200);
    QCOMPARE(serverWord(51), 2);
}

void tst_SystemFunctions::calculationSystemCallRunsOnlyDirectFunctions()
{
    // Zero lies outside the limits of 20 to 40, so a word of at least 20 can only be a newly
    // written random value.
    QVERIFY(m_server.setValues(ModbusTestServer::HoldingRegisters, 52, { 0 }));
    // The log and the spy have to exist before the calls, since neither can report what happened
    // earlier.
    const MessageLog log;
    QSignalSpy popups(m_window.get(), &MainWindow::popupAboutToShow);
    m_window->CalculationSystemCall(QStringLiteral("ShowPopup:5,0,0"));
    // The part before the colon is the function, the rest its argument: "Direct_Random:4" runs for
    // tag 4, while "ShowPopup", without the "Direct_" prefix, is expected to be turned away.
    m_window->CalculationSystemCall(QStringLiteral("Direct_Random:%1").arg(Random));
    QTRY_VERIFY_WITH_TIMEOUT(serverWord(52) >= 20, FunctionWaitMs);
    QVERIFY(serverWord(52) <= 40);
    // The requests run in order: the popup's was refused before the random value landed.
    QCOMPARE(log.messages(QtWarningMsg, QStringLiteral("refused request \"ShowPopup\"")).size(), 1);
    QCOMPARE(popups.count(), 0);
}

void tst_SystemFunctions::tagEventStepsARegister()
{
    QVERIFY(HMIService::getHMIService()->setTagValue(Counter, 7, 0, 0, true, true, 0, false));
    // IncreaseValue starts from the tag's present value, so the 7 has to be in place before
    // Trigger changes. Then one step gives exactly 8; stepping from an older value would give some
    // other number.
    QTRY_COMPARE_WITH_TIMEOUT(HMIService::getHMIService()->tagValue(Counter).toInt(), 7, FunctionWaitMs);
    QVERIFY(m_window->tagRelay(Trigger));
    // The spy tells two failures apart: a tag change that raised no signal, and a signal whose
    // function did not reach the controller.
    QSignalSpy fired(m_window->tagRelay(Trigger), SIGNAL(valueChanged()));
    QVERIFY(HMIService::getHMIService()->setTagValue(Trigger, 1, 0, 0, true, true, 0, false));
    QTRY_VERIFY_WITH_TIMEOUT(fired.count() > 0, FunctionWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(serverWord(53), 8, FunctionWaitMs);
}

void tst_SystemFunctions::dailyJobFiresOnceOnThePanelClock()
{
    HMIService *service = HMIService::getHMIService();
    // The panel's clock two seconds before 08:30, some days ahead.
    const QDateTime target(QDate::currentDate().addDays(3), QTime(8, 29, 58));
    // The offset is the distance from the real time to the target, so the panel's clock reads
    // 08:29:58 now and runs on from there. It crosses 08:30 about two seconds later, well within
    // the wait. Starting before the minute lets the job see it begin.
    UtilsHelper::setTestClockOffset(QDateTime::currentDateTime().msecsTo(target));
    QTRY_COMPARE_WITH_TIMEOUT(service->tagValue(Daily).toInt(), 1, FunctionWaitMs);
    QTest::qWait(1500);   // still 08:30: no second run
    QCOMPARE(service->tagValue(Daily).toInt(), 1);
    // Back to real time, so the tests that follow do not run on a clock three days ahead.
    UtilsHelper::setTestClockOffset(0);
}

void tst_SystemFunctions::eventJobsFire()
{
    HMIService *service = HMIService::getHMIService();
    QVERIFY(QMetaObject::invokeMethod(m_window.get(), "slot_startup"));
    QTRY_COMPARE_WITH_TIMEOUT(service->tagValue(Started).toInt(), 5, FunctionWaitMs);
    // Screen changes before this point may have been counted already, so the test compares with
    // the value just read instead of a fixed number.
    const int before = service->tagValue(Changes).toInt();
    m_window->ActivateScreenBase("2");
    QTRY_COMPARE_WITH_TIMEOUT(service->tagValue(Changes).toInt(), before + 1, FunctionWaitMs);
    // The timer and canvas items are on screen 1, and senderDecidesPriorityAndEngine() looks them
    // up by id, so this test must not leave screen 2 active.
    m_window->ActivateScreenBase("1");
}

void tst_SystemFunctions::scheduledJobsRunTheirScriptsLast()
{
    // The project starts no script thread: requests wait in engine 0's queue.
    ScriptThread *engine0 = m_window->scriptThread(0);
    QVERIFY(!engine0->isRunning());
    // The job's script is requested first and the direct one second, yet the direct one has to
    // come out in front: priority 1 goes ahead of 0 whatever the order of arrival. The project has
    // no script called "direct", which does not matter because only the queue is read.
    m_window->jobRelay(DailyJob)->trigger();
    m_window->execScript(QStringLiteral("direct"));
    const QList<ScriptRequest> queued = engine0->pendingRequests();
    // At least two, not exactly two: nothing empties this queue, and the daily job's earlier run
    // requested the same script. The last-entry check also depends on this test running before the
    // timer row, which adds another request of priority 0.
    QVERIFY(queued.size() >= 2);
    QCOMPARE(queued.first().name, QStringLiteral("direct"));
    QCOMPARE(queued.first().priority, 1);
    QCOMPARE(queued.last().name, QStringLiteral("jobScript"));
    QCOMPARE(queued.last().priority, 0);
}

void tst_SystemFunctions::senderDecidesPriorityAndEngine_data()
{
    QTest::addColumn<int>("itemId");
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("priority");

    // Timer items' scripts wait behind the operator's; canvas items' run in
    // engine 0 whatever the table says, where their globals live.
    QTest::newRow("timer item") << 11 << "timerScript" << 0;
    QTest::newRow("canvas item") << 12 << "canvasScript" << 1;
}

void tst_SystemFunctions::senderDecidesPriorityAndEngine()
{
    QFETCH(int, itemId);
    QFETCH(QString, script);
    QFETCH(int, priority);
    ScriptThread *engine0 = m_window->scriptThread(0);
    QVERIFY(!engine0->isRunning());
    // Engine 3 is running and would soon have taken a request sent to it by mistake, so its queue
    // could not show the error. Finding the script in engine 0's queue is the proof.
    QVERIFY(m_window->scriptThread(3)->isRunning());
    QGraphicsItem *item = m_window->itemById(itemId);
    QObject *sender = item ? item->toGraphicsObject() : nullptr;
    QVERIFY(sender);
    // Emits the item's own signal by name through the meta-object system, so the item is the
    // sender, which is what decides priority and engine. Item and window live in the same thread,
    // so the request is queued by the time the call returns and no wait is needed.
    QVERIFY(QMetaObject::invokeMethod(sender, itemId == 11 ? "timeout" : "opacityChanged"));
    const QList<ScriptRequest> queued = engine0->pendingRequests();
    // Searched by name, because requests from earlier tests and rows are still in the queue.
    const auto found = std::find_if(queued.cbegin(), queued.cend(),
                                    [&](const ScriptRequest &r) { return r.name == script; });
    QVERIFY2(found != queued.cend(), qPrintable(script + " not in engine 0's queue"));
    QCOMPARE(found->priority, priority);
}

// As the test class is declared in this .cpp file, its moc output is included below it.
QTEST_MAIN(tst_SystemFunctions)
#include "tst_SystemFunctions.moc"
