/*
 * Runs scripts in a real main window built from a project written to disk, with a local Modbus TCP
 * server as the controller, and judges them by what they leave behind: register words, alarms, the
 * current screen or tag values. initTestCase sets up the server, project and window that the tests
 * share until the sleeping-script test destroys the last two; the tests after it build their own
 * on the same server object. Qt Test runs the private slots in declaration order, so that order is
 * part of the setup. Scripts run on threads of their own, so most results are polled against a
 * deadline instead of read at once.
 */
#include "AlarmManager.h"
#include "HMIMetaInfo.h"
#include "HMIService.h"
#include "MainWindow.h"
#include "ScriptsEndClock.h"
#include "MessageLog.h"
#include "ModbusTestServer.h"
#include "PanelRootDir.h"
#include "RuntimeProject.h"
#include "ScriptThread.h"
#include "UserModel.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>

namespace {

// Upper bound of a poll, not a pause: the QTRY macros return as soon as the condition holds, so a
// generous value costs time only when a test fails.
constexpr int ScriptWaitMs = 8000;

// The window's teardown beside a script that sleeps: 2 s, or 5 s under
// ThreadSanitizer, which slows the teardown several times over. Waiting for
// the script would take the script thread's whole 10 s limit.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define PANEL_TEST_UNDER_TSAN 1
#endif
#endif
#if defined(__SANITIZE_THREAD__) || defined(PANEL_TEST_UNDER_TSAN)
constexpr qint64 TeardownMs = 5000;
#else
constexpr qint64 TeardownMs = 2000;
#endif

// Builds one tag record for the project. The extra fields are copied first and the fixed ones
// inserted over them, so a key such as "id" in extra would be replaced by the parameter.
// Connection 1 is the test server; the tags with connection 0 are internal and never show up in
// its registers.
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

} // namespace

// Scripts of a builder-made project in the running main window: events'
// calls with tag values, writes to the controller from script threads,
// error alarms, GUI calls handed to the GUI thread and a teardown that does
// not wait for a sleeping script.
class tst_Scripts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void tagValuesReachTheScript();
    void aTextValueStaysAText();
    void errorsRaiseTheScriptAlarm();
    void guiCallsRunOnTheGuiThread_data();
    void guiCallsRunOnTheGuiThread();
    void utilitiesReadTagsAndLogOn();
    void smartTagsTakeTheTagsType_data();
    void smartTagsTakeTheTagsType();
    void unknownNamesRunInEngineZero();
    void widgetSlotsAreHidden();
    // The shared window and project end with this test. A test that needs them has to be declared
    // above it; one declared below has to build its own.
    void teardownDoesNotWaitForASleepingScript();
    void olderProjectsStartTheThreadOnDemand();
    void teardownEndsAScriptLoopingOverServiceCalls();

private:
    int serverWord(ModbusTestServer::Area area, int address);

    // Members are destroyed in reverse order, so a window still alive at the end goes before its
    // project, the server and the root directory.
    PanelRootDir m_root;
    ModbusTestServer m_server;
    std::unique_ptr<RuntimeProject> m_project;
    std::unique_ptr<MainWindow> m_window;
};

void tst_Scripts::initTestCase()
{
    QVERIFY(m_root.isValid());
    QVERIFY2(m_server.startTcp(), qPrintable(m_server.errorString()));
    // The port is known only once the server has started, so startTcp() has to come before the
    // connection record is built.
    const QJsonObject connection = RuntimeProject::modbusTcpConnection(1, QStringLiteral("PLC"), m_server.tcpPort());
    // The middle number of a server tag's address is the register or coil the tests read back:
    // "36#60#-1" is holding register 60, "32#9#-1" is coil 9. Src starts at 17, the number that
    // the pump and smart scripts are expected to pass on.
    const QJsonArray tags{
        tag(1, "R1", "uint16", 1, "36#60#-1"),
        tag(2, "R2", "uint16", 1, "36#61#-1"),
        tag(9, "Coil", "bit", 1, "32#9#-1"),
        tag(12, "Src", "uint16", 0, "1#400#-1", { { "initial", "17" } }),
        tag(13, "Txt", "string", 0, "1#410#-1", { { "byteLength", 40 }, { "initial", "1);Panelruntime.JS_SetBit(9);//" } }),
        // One internal tag of each type a script reads.
        tag(20, "I16", "int16", 0, "1#500#-1", { { "initial", "-5" } }),
        tag(21, "U16", "uint16", 0, "1#510#-1", { { "initial", "65535" } }),
        tag(22, "I32", "int32", 0, "1#520#-1", { { "initial", "-2147483648" } }),
        tag(23, "U32", "uint32", 0, "1#530#-1", { { "initial", "4294967295" } }),
        tag(24, "F", "float", 0, "1#540#-1", { { "initial", "2.5" } }),
        tag(25, "D", "double", 0, "1#550#-1", { { "initial", "-0.125" } }),
        tag(26, "B", "bit", 0, "1#560#-1", { { "initial", "1" } }),
        tag(27, "S", "string", 0, "1#570#-1", { { "byteLength", 20 }, { "initial", "12:30" } }),
        tag(28, "I64", "int64", 0, "1#580#-1", { { "initial", "7" } }),
    };
    const QJsonObject scripts{
        { "pump", "function pump(a, b) {\n Panelruntime.JS_SetValue(1, a);\n Panelruntime.JS_SetValue(2, b);\n}" },
        { "bad", "function bad() {\n\n\n\n\nthrow 1;\n}" },
        { "gui", "function gui() { Panelruntime.ActivateScreen('2'); }" },
        { "guiJs", "function guiJs() { Panelruntime.JS_ActivateScreen(3); }" },
        { "sleepy", "function sleepy() { Panelruntime.JS_Delay(180000); }" },
        // The window's own widget and object slots are out of a script's reach.
        { "rude", "function rude() { var p = Panelruntime;\n"
                  " p.JS_SetValue(2, typeof p.close == 'undefined' && typeof p.deleteLater == 'undefined'"
                  " && typeof p.hide == 'undefined' ? 5 : 6); }" },
        // Globals stay in the engine that defined them.
        { "mark", "var seen = 1;\nfunction mark() {}" },
        { "where", "function where() { Panelruntime.JS_SetValue(1, typeof seen == 'undefined' ? 1 : 2); }" },
        { "whereElse", "function whereElse() { Panelruntime.JS_SetValue(2, typeof seen == 'undefined' ? 1 : 2); }" },
        // The four reading forms of one tag: 17 each, when every overload is the right one.
        { "smart", "function smart() {\n var p = Panelruntime;\n"
                   " p.JS_SetValue(1, p.JS_SmartTags(12) + p.JS_SmartTags(12, true) + p.JS_SmartTags(11, 1)"
                   " + p.JS_SmartTags(11, 1, true));\n"
                   " p.JS_SetValue(2, (p.JS_Logon(3) ? 1 : 0) + (p.JS_Logon(3) ? 1 : 0) + 10 * p.JS_GetGroupNumber());\n}" },
    };
    // pump and whereElse share engine 1, away from mark, which is not listed. sleepy has engine 3
    // to itself, so its long delay holds up no other script here and an empty queue there can only
    // mean that sleepy was taken.
    const QJsonObject engines{ { "pump", 1 }, { "bad", 0 }, { "gui", 2 }, { "sleepy", 3 }, { "whereElse", 1 } };
    const QJsonObject description{
        { "connections", QJsonObject{ { "records", QJsonArray{ connection } } } },
        { "tags", QJsonObject{ { "records", tags } } },
        { "screens", RuntimeProject::emptyScreens(QJsonArray{ 1, 2, 3 }) },
        { "scripts", scripts },
        { "project", QJsonObject{ { "settings", QJsonArray() }, { "scriptEngines", engines } } },
    };
    m_project.reset(new RuntimeProject);
    // The project is written and its path announced before the window is constructed, because the
    // window is built from that path.
    QVERIFY(m_project->write(description));
    HMIMetaInfo::setProjectPath(m_project->path());
    m_window.reset(new MainWindow(m_project->path(), "test", -1, false, true));
    QTRY_COMPARE_WITH_TIMEOUT(m_window->currentScreenId(), 1, ScriptWaitMs);
    // The table names engines 0 to 3, and their threads have to be up before the first request. A
    // project without the table starts differently, as olderProjectsStartTheThreadOnDemand()
    // shows.
    for (int engine = 0; engine < MainWindow::kScriptEngines; ++engine)
        QVERIFY(m_window->scriptThread(engine)->isRunning());
}

// Reads one word straight from the server's memory, past the runtime's own tag values. A failed
// read gives -1, which no 16-bit register can hold, so it never passes for a real value.
int tst_Scripts::serverWord(ModbusTestServer::Area area, int address)
{
    const QVector<quint16> words = m_server.values(area, address, 1);
    return words.isEmpty() ? -1 : words.first();
}

void tst_Scripts::tagValuesReachTheScript()
{
    // The first argument is the literal 5, the second the value of tag 12, so pump(5, 17) writes 5
    // to register 60 and 17 to 61. Registers keep their words between tests, so a wait must expect
    // a number the test before did not leave: register 61 goes through 17, 6, 32, 1 and 5 in this
    // file.
    m_window->execScript("pump,5,12%1");
    QTRY_COMPARE_WITH_TIMEOUT(serverWord(ModbusTestServer::HoldingRegisters, 60), 5, ScriptWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(serverWord(ModbusTestServer::HoldingRegisters, 61), 17, ScriptWaitMs);
}

void tst_Scripts::aTextValueStaysAText()
{
    // The text would end the call and set coil 9 were it spliced as code.
    m_window->execScript("pump,13%1,6");
    // pump writes its second argument last, so a 6 here shows that the call got past the text
    // argument and ran to its end.
    QTRY_COMPARE_WITH_TIMEOUT(serverWord(ModbusTestServer::HoldingRegisters, 61), 6, ScriptWaitMs);
    // That something does not happen cannot be polled for: the coil is 0 from the start. The pause
    // gives a stray write time to arrive before the check.
    QTest::qWait(200);
    QCOMPARE(serverWord(ModbusTestServer::Coils, 9), 0);
}

void tst_Scripts::errorsRaiseTheScriptAlarm()
{
    AlarmManager *manager = AlarmManager::instance();
    QVERIFY(manager);
    QStringList raised;
    // With this object as context the lambda runs in the test's thread even when the alarm is
    // emitted from a script thread, so the list needs no lock. The filter on 10005 keeps other
    // system alarms from ending the wait early.
    const QMetaObject::Connection link = connect(
        manager, &AlarmManager::systemAlarmAdded, this, [&raised](int id, const QString &name, const QString &content) {
            if (id == 10005)
                raised << name + QLatin1Char(' ') + content;
        });
    m_window->execScript("bad");
    QTRY_VERIFY_WITH_TIMEOUT(!raised.isEmpty(), ScriptWaitMs);
    disconnect(link);
    QVERIFY2(raised.first().contains("script bad error:Ln3"), qPrintable(raised.first()));
}

void tst_Scripts::guiCallsRunOnTheGuiThread_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("screenId");

    // The rows ask for different screens, 2 and then 3 after the initial 1. With the current
    // screen's id the wait would pass before the script had run.
    QTest::newRow("ActivateScreen text") << "gui" << 2;
    QTest::newRow("JS_ActivateScreen number") << "guiJs" << 3;
}

void tst_Scripts::guiCallsRunOnTheGuiThread()
{
    QFETCH(QString, script);
    QFETCH(int, screenId);
    std::atomic<int> offGuiThread { 0 };
    std::atomic<int> changes { 0 };
    // A direct connection runs the lambda in whichever thread emits the signal, and that thread is
    // what the test is about. A queued one would move the call to the GUI thread and hide a wrong
    // emitter. The counters are atomic because the lambda may then run beside the test.
    const QMetaObject::Connection probe = connect(
        m_window.get(), qOverload<int, bool>(&MainWindow::screenChanged), this,
        [&] {
            ++changes;
            if (QThread::currentThread() != qApp->thread())
                ++offGuiThread;
        },
        Qt::DirectConnection);
    m_window->execScript(script);
    QTRY_COMPARE_WITH_TIMEOUT(m_window->currentScreenId(), screenId, ScriptWaitMs);
    disconnect(probe);
    // Without a recorded change the zero count below would prove nothing.
    QVERIFY(changes > 0);
    QCOMPARE(int(offGuiThread), 0);
}

void tst_Scripts::utilitiesReadTagsAndLogOn()
{
    m_window->execScript("smart");
    // Four readings of 17 add up to 68; JS_SmartTags(11, 1) reaches tag 12 as id plus offset. The
    // second word is 1 + 1 for two successful logons plus 10 times group 3, so 32; a failed logon
    // or another group gives a different number.
    QTRY_COMPARE_WITH_TIMEOUT(serverWord(ModbusTestServer::HoldingRegisters, 60), 68, ScriptWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(serverWord(ModbusTestServer::HoldingRegisters, 61), 32, ScriptWaitMs);
    // The logon has to show in the application's user model too, not just in what the script reads
    // back.
    QCOMPARE(userModel()->currentGroupNumber(), 3);
}

void tst_Scripts::smartTagsTakeTheTagsType_data()
{
    QTest::addColumn<int>("tagId");
    QTest::addColumn<QString>("kind");   // number, string, bool or none
    QTest::addColumn<QString>("shown");

    QTest::newRow("int16") << 20 << "number" << "-5";
    // The limits of the ranges expose a wrong conversion: 65535 taken as signed 16 bits would show
    // -1, and so would 4294967295 taken as signed 32 bits.
    QTest::newRow("uint16") << 21 << "number" << "65535";
    QTest::newRow("int32 lowest") << 22 << "number" << "-2147483648";
    QTest::newRow("uint32 highest") << 23 << "number" << "4294967295";
    QTest::newRow("float") << 24 << "number" << "2.5";
    QTest::newRow("double") << 25 << "number" << "-0.125";
    QTest::newRow("bit") << 26 << "bool" << "true";
    QTest::newRow("text") << 27 << "string" << "12:30";
    // Other types are the calling engine's conversion: off a script thread there is none.
    QTest::newRow("int64 off a script thread") << 28 << "none" << "";
    QTest::newRow("unknown tag") << 99 << "none" << "";
}

void tst_Scripts::smartTagsTakeTheTagsType()
{
    QFETCH(int, tagId);
    QFETCH(QString, kind);
    QFETCH(QString, shown);
    // Called directly from the test's thread, with no script engine running the call. The kind is
    // compared apart from the text because a number -5 and a text "-5" look the same once turned
    // into strings.
    const QScriptValue value = m_window->JS_SmartTags(tagId);
    const QString actual = value.isNumber() ? "number"
                           : value.isString() ? "string"
                           : value.isBool()   ? "bool"
                                              : "none";
    QCOMPARE(actual, kind);
    if (kind != QLatin1String("none"))
        QCOMPARE(value.toString(), shown);
    // The offset forms name the same tag.
    QCOMPARE(m_window->JS_SmartTags(tagId - 1, 1).toString(), value.toString());
}

void tst_Scripts::unknownNamesRunInEngineZero()
{
    m_window->execScript("mark");    // not in the table: engine 0
    m_window->execScript("where");   // engine 0 as well: sees the global
    m_window->execScript("whereElse");
    // where writes 2 when it finds the global and 1 when it does not. mark is requested first, so
    // the global exists by the time where runs in the same engine; whereElse runs in engine 1,
    // where mark never ran, and must write 1.
    QTRY_COMPARE_WITH_TIMEOUT(serverWord(ModbusTestServer::HoldingRegisters, 60), 2, ScriptWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(serverWord(ModbusTestServer::HoldingRegisters, 61), 1, ScriptWaitMs);
}

void tst_Scripts::widgetSlotsAreHidden()
{
    m_window->execScript("rude");
    // 5 means that close, deleteLater and hide are all undefined to the script, 6 that at least
    // one can be reached. Failure has its own number, so it can be told from a script that did not
    // run.
    QTRY_COMPARE_WITH_TIMEOUT(serverWord(ModbusTestServer::HoldingRegisters, 61), 5, ScriptWaitMs);
}

void tst_Scripts::teardownDoesNotWaitForASleepingScript()
{
    m_window->execScript("sleepy");
    // An empty queue means the thread has taken the request; the short pause after it lets the
    // script get into its delay. Destroying the window earlier could catch the script before it
    // sleeps.
    QTRY_VERIFY(m_window->scriptThread(3)->pendingRequests().isEmpty());
    QTest::qWait(100);
    // Created while the window still exists, since it takes the window, and read after the window
    // is gone. The check on running() makes sure there is a script thread whose end can be timed.
    const ScriptsEndClock scripts(m_window.get());
    QVERIFY(scripts.running() > 0);
    m_window.reset();
    QVERIFY2(scripts.lastEndMs() >= 0 && scripts.lastEndMs() < TeardownMs, qPrintable(QString::number(scripts.lastEndMs())));
    m_project.reset();
}

void tst_Scripts::olderProjectsStartTheThreadOnDemand()
{
    const QJsonObject connection = RuntimeProject::modbusTcpConnection(1, QStringLiteral("PLC"), m_server.tcpPort());
    // No "scriptEngines" entry here, which is what sets this project apart from the one in
    // initTestCase(). Register 62 is used by no other test, so a 9 in it can only come from this
    // script.
    const QJsonObject description{
        { "connections", QJsonObject{ { "records", QJsonArray{ connection } } } },
        { "tags", QJsonObject{ { "records", QJsonArray{ tag(1, "R1", "uint16", 1, "36#62#-1") } } } },
        { "screens", RuntimeProject::emptyScreens(QJsonArray{ 1 }) },
        { "scripts", QJsonObject{ { "old", "function old() { Panelruntime.JS_SetValue(1, 9); }" } } },
        { "project", QJsonObject{ { "settings", (QJsonArray() << QJsonArray{ "NewVersion", "0.9.0.2" }) } } },
    };
    m_project.reset(new RuntimeProject);
    QVERIFY(m_project->write(description));
    HMIMetaInfo::setProjectPath(m_project->path());
    m_window.reset(new MainWindow(m_project->path(), "test", -1, false, true));
    QVERIFY(!m_window->scriptThread(0)->isRunning());
    m_window->execScript("old");
    // Checked without polling: execScript() has to have started the thread by the time it returns.
    QVERIFY(m_window->scriptThread(0)->isRunning());
    QTRY_COMPARE_WITH_TIMEOUT(serverWord(ModbusTestServer::HoldingRegisters, 62), 9, ScriptWaitMs);
    m_window.reset();
    m_project.reset();
}

// A script that never ends on its own, writing a tag over and over: the
// teardown neither waits for it nor keeps its thread running past the
// service's deletion (a call under way when the service went was a use after
// free); the script ends at its first call after the teardown began.
void tst_Scripts::teardownEndsAScriptLoopingOverServiceCalls()
{
    // The tag is internal, so the loop needs no controller. It writes 1 to 1000 and starts over (i
    // = 999 gives 1000, i = 1000 gives 1) and never writes 0, so a value above 0 shows that the
    // loop is under way.
    const QJsonObject description{
        { "tags", QJsonObject{ { "records", QJsonArray{ tag(12, "Count", "uint16", 0, "1#400#-1") } } } },
        { "screens", RuntimeProject::emptyScreens(QJsonArray{ 1 }) },
        { "scripts", QJsonObject{ { "looper", "function looper() {\n for (var i = 0;; ++i)\n"
                                              "  Panelruntime.JS_SetValue(12, i % 1000 + 1);\n}" } } },
        { "project", QJsonObject{ { "settings", QJsonArray() } } },
    };
    m_window.reset();   // one window, one service at a time
    m_project.reset(new RuntimeProject);
    QVERIFY(m_project->write(description));
    HMIMetaInfo::setProjectPath(m_project->path());
    m_window.reset(new MainWindow(m_project->path(), "test", -1, false, true));
    QTRY_COMPARE_WITH_TIMEOUT(m_window->currentScreenId(), 1, ScriptWaitMs);
    m_window->execScript("looper");
    // Fetched after the new window is built, and not used again once that window is reset.
    HMIService *service = HMIService::getHMIService();
    QVERIFY(service);
    QTRY_VERIFY_WITH_TIMEOUT(service->tagValue(12).toInt() > 0, ScriptWaitMs);
    const ScriptsEndClock scripts(m_window.get());
    QVERIFY(scripts.running() > 0);
    m_window.reset();
    QVERIFY2(scripts.lastEndMs() >= 0 && scripts.lastEndMs() < TeardownMs, qPrintable(QString::number(scripts.lastEndMs())));
    m_project.reset();
}

// The test class is declared in a .cpp file, so the moc output has to be included here, after the
// class.
QTEST_MAIN(tst_Scripts)
#include "tst_Scripts.moc"
