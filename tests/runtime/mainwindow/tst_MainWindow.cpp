/*
 * Opens a fresh main window for each test function and data row, on a small project written from
 * JSON, and checks what the window made of it. open() writes the project, sets its path and builds
 * the window; the test then reads the window's getters, the internal registers through the tag
 * service, or the signals of the tag relays. cleanup() runs after each row, deletes the window and
 * checks that the service went with it, so the next row starts without one. Tests that need a
 * controller or a supervisor start that server before open(), because the window connects on its
 * own.
 */
#include "HMIMetaInfo.h"
#include "HMIService.h"
#include "KeyObj.h"
#include "MainWindow.h"
#include "ModalAcceptor.h"
#include "ModbusTestServer.h"
#include "PanelChannel.h"
#include "PanelRootDir.h"
#include "RegAddr.h"
#include "ProjectJsonPair.h"
#include "RuntimeProject.h"
#include "ScreenView.h"
#include "ScriptThread.h"
#include "ShortVersionInfo.h"
#include "TagObj.h"
#include "TcpServer.h"
#include "TextGraphLibrary.h"
#include "UtilsHelper.h"
#include "VelScriptEngine.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QJsonArray>
#include <QSignalSpy>
#include <QtEndian>
#include <QSemaphore>
#include <QPointer>
#include <QtTest>

#include <memory>

namespace {

// Upper limit for waits that end early on success. The return after an outage gets twice as long.
constexpr int WaitMs = 8000;
constexpr int CounterTag = 1;   // holding register 0 of the test server
constexpr int FlagTag = 2;      // holding register 1
constexpr int MemoryTag = 3;    // internal word 100

// A list of one row, built element by element: braces around a single
// QJsonArray copy it (under clang) instead of nesting it.
QJsonArray oneRow(const QJsonArray &row)
{
    QJsonArray rows;
    rows.append(row);
    return rows;
}

// Reads internal registers through the running service, so a window must be open: the service
// pointer is used unchecked. The count is in 16-bit words, so 12 registers give 24 bytes. Area 1
// is the one MemoryTag names in its address 1#100#-1.
QByteArray registerBytes(int address, int count)
{
    RegAddr addr;
    addr.area = 1;
    addr.address = address;
    addr.count = count;
    QByteArray bytes(2 * count, '\0');
    HMIService::getHMIService()->readInternalRegisters(addr, bytes.data(), bytes.size());
    return bytes;
}

int registerWord(int address)
{
    // The low byte comes first: the bytes 07 00 give 7. The word is read as signed, so a value
    // above 32767, such as screen id 40000, would come back negative.
    return qFromLittleEndian<qint16>(registerBytes(address, 1).constData());
}

// Linux lists one directory per thread of the process here. The number includes threads of Qt and
// of the test itself, so it is useful just as a difference between two calls.
int threadCount()
{
    return QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
}

} // namespace

// The main window on builder-made projects: project settings, screen sizes,
// the start screen and its registers, script threads, hot keys, a damaged
// project, the supervisor channel and the tag values of the real service.
class tst_MainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test calls this after each data row as well, not just after each function.
    void cleanup();
    void projectVersion_data();
    void projectVersion();
    void screenSize_data();
    void screenSize();
    void adaptiveResolutionTakesTheDisplay_data();
    void adaptiveResolutionTakesTheDisplay();
    void startScreen_data();
    void startScreen();
    void scriptThreadsOfTheEngineTable();
    void hotKeys_data();
    void hotKeys();
    void damagedProject_data();
    void damagedProject();
    void supervisorChannel();
    void valuesReachRelays();
    void startLanguageFromAGarbledIni_data();
    void startLanguageFromAGarbledIni();
    void hungScriptThreadKeptAtStop();

private:
    // Returns null when the project cannot be written. The window stays owned by m_window, so the
    // pointer is valid until cleanup() or an explicit m_window.reset().
    MainWindow *open(const QJsonObject &description, int startScreen = -1, bool adaptive = false);

    PanelRootDir m_root;
    std::unique_ptr<RuntimeProject> m_project;
    std::unique_ptr<MainWindow> m_window;
};

void tst_MainWindow::initTestCase()
{
    QVERIFY(m_root.isValid());
}

void tst_MainWindow::cleanup()
{
    // The window is deleted before the project it was opened on. For tests that have already reset
    // it, this does nothing.
    m_window.reset();
    QVERIFY(!HMIService::getHMIService());
    m_project.reset();
}

MainWindow *tst_MainWindow::open(const QJsonObject &description, int startScreen, bool adaptive)
{
    // Meant for one call per test: the project is replaced first, and a second window would be
    // built before reset() deletes the first.
    m_project.reset(new RuntimeProject);
    if (!m_project->write(description))
        return nullptr;
    HMIMetaInfo::setProjectPath(m_project->path());
    m_window.reset(new MainWindow(m_project->path(), "test", startScreen, adaptive, true));
    return m_window.get();
}

void tst_MainWindow::projectVersion_data()
{
    QTest::addColumn<QJsonArray>("settings");
    QTest::addColumn<QString>("version");

    QTest::newRow("0.9.0.9 after NewVersion is not applied")
        << QJsonArray{ pair("NewVersion", "1.4.0.76"), pair("Version", "0.9.0.9") } << "1.4.0.76";
    QTest::newRow("a later Version applies")
        << QJsonArray{ pair("NewVersion", "1.4.0.76"), pair("Version", "1.0.0.0") } << "1.0.0.0";
    QTest::newRow("old integer version") << oneRow(pair("Version", 0x908)) << "0.9.8.0";
    QTest::newRow("0.9.0.9 as an old integer applies") << oneRow(pair("Version", 0x900)) << "0.9.0.0";
}

void tst_MainWindow::projectVersion()
{
    QFETCH(QJsonArray, settings);
    QFETCH(QString, version);
    QVERIFY(open(QJsonObject{ { "project", RuntimeProject::projectSection(settings, QJsonArray{ 1 }) } }));
    QCOMPARE(UtilsHelper::newVersionToString(HMIMetaInfo::projectVersion(), true), version);
}

void tst_MainWindow::screenSize_data()
{
    QTest::addColumn<QJsonArray>("settings");
    QTest::addColumn<QSize>("size");

    // Rotation 1 swaps the sides of the 1024 by 600 panel, while rotation 2 turns it over and
    // keeps them.
    QTest::newRow("type 3 rotated") << QJsonArray{ pair("DeviceType", 3), pair("IsRotate", 1) } << QSize(600, 1024);
    QTest::newRow("type 3 upside down") << QJsonArray{ pair("DeviceType", 3), pair("IsRotate", 2) } << QSize(1024, 600);
    QTest::newRow("type 5 keeps its size")
        << QJsonArray{ pair("DeviceType", 5), pair("ScreenSize", QJsonArray{ 1280, 800 }) } << QSize(1280, 800);
    QTest::newRow("small panel") << QJsonArray{ pair("DeviceType", 16), pair("IsRotate", 0) } << QSize(480, 272);
    // A type without a size of its own gets 800 by 480; neither the ScreenSize of 320 by 240 nor
    // the rotation in the settings has an effect.
    QTest::newRow("other types") << QJsonArray{ pair("DeviceType", 77), pair("IsRotate", 3),
                                                pair("ScreenSize", QJsonArray{ 320, 240 }) }
                                 << QSize(800, 480);
}

void tst_MainWindow::screenSize()
{
    QFETCH(QJsonArray, settings);
    QFETCH(QSize, size);
    MainWindow *window = open(RuntimeProject::withScreens(settings, QJsonArray{ 1 }));
    QVERIFY(window);
    QCOMPARE(window->screenSize(), size);
    QCOMPARE(window->size(), size);
    // The shown scene has to fill the window exactly. The main view needs a scene for this, so the
    // project is built with its screens.
    QCOMPARE(window->mainView()->scene()->sceneRect().size(), QSizeF(size));
}

void tst_MainWindow::adaptiveResolutionTakesTheDisplay_data()
{
    QTest::addColumn<int>("deviceType");
    QTest::addColumn<bool>("takesDisplay");

    QTest::newRow("type 9") << 9 << true;
    QTest::newRow("type 5") << 5 << true;
    // This row expects a size that differs from the display, so it cannot pass on a display that
    // has the very size of type 3.
    QTest::newRow("type 3 keeps its size") << 3 << false;
}

void tst_MainWindow::adaptiveResolutionTakesTheDisplay()
{
    QFETCH(int, deviceType);
    QFETCH(bool, takesDisplay);
    // ScreenSize is given in every row, so a type that takes the display has to override an
    // explicit setting.
    const QJsonArray settings{ pair("DeviceType", deviceType), pair("ScreenSize", QJsonArray{ 640, 400 }) };
    MainWindow *window = open(QJsonObject{ { "project", RuntimeProject::projectSection(settings, QJsonArray{ 1 }) } },
                              -1, true);
    QVERIFY(window);
    const QSize display = QGuiApplication::primaryScreen()->geometry().size();
    // Compares a yes or no and not two sizes, so one line serves both the types that follow the
    // display and the one that does not.
    QCOMPARE(window->screenSize() == display, takesDisplay);
    QCOMPARE(HMIMetaInfo::screenSize(), display);   // the settings object always gets the display
}

void tst_MainWindow::startScreen_data()
{
    QTest::addColumn<int>("startScreen");
    QTest::addColumn<int>("shown");
    QTest::addColumn<bool>("firstLoaded");

    // First means first in the project's list, not the lowest id: the list is 7, 3, 5, 40000, so
    // -1 opens 7.
    QTest::newRow("-1 is the first screen") << -1 << 7 << true;
    QTest::newRow("another screen loads the first too") << 3 << 3 << true;
}

void tst_MainWindow::startScreen()
{
    QFETCH(int, startScreen);
    QFETCH(int, shown);
    QFETCH(bool, firstLoaded);
    QJsonObject project = RuntimeProject::projectSection(QJsonArray(), QJsonArray{ 7, 3, 5, 40000 });
    // Popup screens are loaded at start although they are not shown. Screen 5 is neither first,
    // shown nor a popup, so it is the one that must stay unloaded.
    project.insert("popupScreens", QJsonArray{ 40000 });
    MainWindow *window = open(QJsonObject{ { "project", project },
                                           { "screens", RuntimeProject::emptyScreens(QJsonArray{ 7, 3, 5, 40000 }) } },
                              startScreen);
    QVERIFY(window);
    QCOMPARE(window->startScreenId(), shown);
    QCOMPARE(window->currentScreenId(), shown);
    QCOMPARE(window->isScreenLoaded(7), firstLoaded);
    QVERIFY(window->isScreenLoaded(shown));
    QVERIFY(window->isScreenLoaded(40000));
    QVERIFY(!window->isScreenLoaded(5));
    // The registers must agree with the getters, since a controller or script sees the screen
    // number through them. Both rows show ids that fit the signed word.
    QCOMPARE(registerWord(MainWindow::kRegisterStartScreen), shown);
    QCOMPARE(registerWord(MainWindow::kRegisterCurrentScreen), shown);
    QVERIFY(window->timersRunning());
}

void tst_MainWindow::scriptThreadsOfTheEngineTable()
{
    QJsonObject project = RuntimeProject::projectSection(QJsonArray(), QJsonArray{ 1 });
    // The values are engine numbers. Number 2 appears twice and still means one thread; 5 has no
    // thread among those checked below.
    project.insert("scriptEngines", QJsonObject{ { "a", 0 }, { "b", 2 }, { "c", 2 }, { "d", 5 } });
    MainWindow *window = open(QJsonObject{ { "project", project } });
    QVERIFY(window);
    // Threads 1 and 3 exist but do not run, so the pointer is valid for each index in the loop.
    // The array needs an entry for every engine and must grow with kScriptEngines.
    const bool running[] = { true, false, true, false };
    for (int i = 0; i < MainWindow::kScriptEngines; ++i)
        QCOMPARE(window->scriptThread(i)->isRunning(), running[i]);
    QVERIFY(!window->scriptThread(4));
    QCOMPARE(VelScriptEngine::mainEngine(), window->scriptThread(0)->engine());
    // The engine must live in its own script thread; otherwise calls queued to it would run in the
    // window's thread.
    QCOMPARE(window->scriptThread(0)->engine()->thread(), window->scriptThread(0));
    // Deletes the window here and not in cleanup(), so that the global engine pointer can be
    // checked afterwards.
    m_window.reset();
    QVERIFY(!VelScriptEngine::mainEngine());
}

void tst_MainWindow::hotKeys_data()
{
    QTest::addColumn<int>("deviceType");
    QTest::addColumn<bool>("read");

    QTest::newRow("model with keys") << 4 << true;
    QTest::newRow("model without keys") << 1 << false;
}

void tst_MainWindow::hotKeys()
{
    QFETCH(int, deviceType);
    QFETCH(bool, read);
    QJsonObject project = RuntimeProject::projectSection(oneRow(pair("DeviceType", deviceType)), QJsonArray{ 1 });
    // Both entries have id 1. The later one wins, so the relay ends up with key F2 and screen 7.
    project.insert("hotKeys", QJsonArray{ QJsonObject{ { "id", 1 }, { "key", "F1" } },
                                          QJsonObject{ { "id", 1 }, { "screen", 7 }, { "key", "F2" } } });
    MainWindow *window = open(QJsonObject{ { "project", project } });
    QVERIFY(window);
    QCOMPARE(window->keyRelay(1) != nullptr, read);
    // A model without keys has no relay, and the checks below would dereference null.
    if (!read)
        return;
    QCOMPARE(window->keyRelay(1)->keyText(), QStringLiteral("F2"));
    QCOMPARE(window->keyRelay(1)->screenId(), 7);
    // One child in all, so the relay of the replaced F1 entry does not live on beside the new one.
    QCOMPARE(window->findChildren<KeyObj *>().size(), 1);
}

void tst_MainWindow::damagedProject_data()
{
    QTest::addColumn<bool>("withSettings");

    // Two ways to be damaged: a project section that names no screens, or no project section at
    // all. The tag service exists in the first case and not in the second.
    QTest::newRow("no screen ids") << true;
    QTest::newRow("no project settings") << false;
}

void tst_MainWindow::damagedProject()
{
    QFETCH(bool, withSettings);
    // A real server stands behind the connection, so polling, if it ran, would show up in its
    // request count.
    ModbusTestServer server;
    QVERIFY2(server.startTcp(), qPrintable(server.errorString()));
    const QJsonArray records{ QJsonObject{
        { "id", 1 }, { "name", "PLC" }, { "port", "Ethernet" }, { "driver", "MODBUS TCP/IP" },
        { "properties", QJsonArray{ pair("IP_Address", "127.0.0.1"), pair("Port", server.tcpPort()) } } } };
    QJsonObject description{
        { "connections", QJsonObject{ { "version", 2 }, { "records", records } } },
        { "tags", QJsonObject{ { "records", QJsonArray{ QJsonObject{ { "id", CounterTag }, { "name", "Counter" },
                                                                     { "type", "uint16" }, { "connection", 1 },
                                                                     { "address", "36#0#-1" }, { "cycle", 100 } } } } } },
    };
    // The always active tag would be polled even without a screen, which makes the silence checked
    // below meaningful.
    if (withSettings)
        description.insert("project", QJsonObject{ { "alwaysActiveTags", QJsonArray{ CounterTag } } });
    // Must exist before open(), because the damage message appears while the window is being built
    // and has to be answered there.
    ModalAcceptor acceptor;
    MainWindow *window = open(description);
    QVERIFY(window);
    QCOMPARE(acceptor.seen().size(), 1);
    QCOMPARE(acceptor.seen().first().title, QStringLiteral("PanelRuntime"));
    QVERIFY(acceptor.seen().first().texts.contains("Project is damaged!"));
    QVERIFY(window->projectDamaged());
    QVERIFY(!window->timersRunning());
    QCOMPARE(window->currentScreenId(), -1);
    QCOMPARE(HMIService::getHMIService() != nullptr, withSettings);
    ModbusTestServer::Stats stats;
    QVERIFY(server.stats(&stats));
    // Six cycles of the 100 ms tag: if polling ran, the second request count would be higher than
    // the first.
    QTest::qWait(600);
    ModbusTestServer::Stats later;
    QVERIFY(server.stats(&later));
    QCOMPARE(later.requests, stats.requests);   // no connection polls
    if (withSettings)
        QCOMPARE(registerWord(9000), 0);        // nor does the status thread write the clock
}

void tst_MainWindow::supervisorChannel()
{
    TcpServer supervisor;
    // Listening starts before the window is opened, so the channel finds its other end.
    QVERIFY2(supervisor.listen(PanelChannel::socketPath()), qPrintable(supervisor.errorString()));
    QList<QPair<QString, QByteArray>> messages;
    connect(&supervisor, &TcpServer::received,
            [&messages](const QString &name, const QByteArray &payload) { messages.append({ name, payload }); });
    // The project's own StartLanguage must lose against the one in runtimeIni. English is also
    // listed in languageFonts, which makes it a language of the project.
    QJsonObject project = RuntimeProject::projectSection(
        QJsonArray{ pair("NewVersion", "1.4.0.76"), pair("StartLanguage", "ignored") }, QJsonArray{ 1 });
    project.insert("languageFonts", QJsonObject{ { "English", QJsonObject{ { "family", "Sans" } } } });
    project.insert("textLists", QJsonArray{ QJsonObject{
                                    { "id", 5 }, { "entries", QJsonArray{ QJsonObject{ { "low", 0 }, { "text", "Off" } } } } } });
    const QJsonObject description{ { "project", project }, { "runtimeIni", QJsonObject{ { "StartLanguage", "English" } } } };
    // Counted after the supervisor is listening, so threads it may own are in both counts and the
    // difference belongs to the window.
    const int threadsBefore = threadCount();
    MainWindow *window = open(description);
    QVERIFY(window);
    // Attached after the constructor has returned, so the signal can be counted only if it is sent
    // later, from the event loop.
    QSignalSpy startup(window, &MainWindow::startup);
    QCOMPARE(window->startLanguage(), QStringLiteral("English"));
    QCOMPARE(TextGraphLibrary::listOf(5, true), QStringList{ "Off" });

    QTRY_COMPARE_WITH_TIMEOUT(startup.count(), 1, WaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!messages.isEmpty(), WaitMs);
    // The loader message has to be the first one sent; messages after it are not checked.
    QCOMPARE(messages.first(), qMakePair(QStringLiteral("hide_dlgLoader"), QByteArray()));
    // Twelve registers hold 24 bytes: the 8 characters of the version and 16 zero bytes. Comparing
    // the padding too would reveal characters left over behind a shorter text.
    QCOMPARE(registerBytes(MainWindow::kRegisterVersion, 12), QByteArray("1.4.0.76").leftJustified(24, '\0'));
    QCOMPARE(registerBytes(MainWindow::kRegisterLanguage, 12), QByteArray("English").leftJustified(24, '\0'));

    m_window.reset();
    QVERIFY(!HMIService::getHMIService());
    // Polled and not compared at once, because a finished thread can stay listed in /proc for a
    // moment.
    QTRY_COMPARE_WITH_TIMEOUT(threadCount(), threadsBefore, WaitMs);
}

void tst_MainWindow::valuesReachRelays()
{
    ModbusTestServer server;
    // The registers are preset before the server starts, so the first poll already reads 11 and 1.
    QVERIFY2(server.startTcp(1, { ModbusTestServer::preset(ModbusTestServer::HoldingRegisters, 0, { 11, 1 }) }),
             qPrintable(server.errorString()));
    const QJsonArray records{ RuntimeProject::modbusTcpConnection(1, QStringLiteral("PLC"), server.tcpPort()) };
    const QJsonArray tags{
        QJsonObject{ { "id", CounterTag }, { "name", "Counter" }, { "type", "uint16" }, { "connection", 1 },
                     { "address", "36#0#-1" }, { "cycle", 100 } },
        QJsonObject{ { "id", FlagTag }, { "name", "Flag" }, { "type", "bit" }, { "connection", 1 },
                     { "address", "36#1#0" }, { "cycle", 100 } },
        QJsonObject{ { "id", MemoryTag }, { "name", "Memory" }, { "type", "uint16" }, { "connection", 0 },
                     { "address", "1#100#-1" }, { "initial", "42" } },
    };
    QJsonObject project = RuntimeProject::projectSection(QJsonArray(), QJsonArray{ 1 });
    // No screen uses these tags, so this list is what keeps them polled.
    project.insert("alwaysActiveTags", QJsonArray{ "Counter", "Flag", "Memory" });
    // A tag event whose signal does not exist still turns the relay's events on.
    project.insert("events", QJsonArray{ QJsonObject{ { "kind", -2 }, { "object", CounterTag },
                                                      { "signal", "noSuchSignal()" }, { "slot", "SetBit" },
                                                      { "argument", "1" } } });
    const QJsonObject description{ { "connections", QJsonObject{ { "version", 2 }, { "records", records } } },
                                   { "tags", QJsonObject{ { "records", tags } } },
                                   { "project", project } };
    MainWindow *window = open(description);
    QVERIFY(window);
    TagObj *counter = window->tagRelay(CounterTag);
    QVERIFY(counter && window->tagRelay(FlagTag) && window->tagRelay(MemoryTag));
    QVERIFY(counter->eventsEnabled());
    QVERIFY(!window->tagRelay(FlagTag)->eventsEnabled());

    QList<QVariantList> reports;   // value, state, tag id
    for (int id : { CounterTag, FlagTag, MemoryTag }) {
        // The relays exist as soon as the window does, but a report sent before this point is not
        // recorded.
        connect(window->tagRelay(id), &TagObj::update, this,
                [&reports](QVariant value, int state, int tagId, QByteArray) {
                    reports.append({ value, state, tagId });
                });
    }
    // Searches everything reported so far, so a value that was replaced quickly still counts.
    auto hasReport = [&reports](int tagId, const QString &value) {
        for (const QVariantList &r : reports) {
            if (r.at(2).toInt() == tagId && r.at(0).toString() == value)
                return true;
        }
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(hasReport(CounterTag, "11"), WaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(hasReport(FlagTag, "1"), WaitMs);
    // Asked from the service directly: a report of the initial value sent before the connections
    // above would not be in the list.
    QCOMPARE(HMIService::getHMIService()->tagValue(MemoryTag).toInt(), 42);
    // The new value has to differ from 42, so that there is a change to report.
    QVERIFY(HMIService::getHMIService()->setTagValue(MemoryTag, 43, 0, 0, true, true, 0, false));
    QTRY_VERIFY_WITH_TIMEOUT(hasReport(MemoryTag, "43"), WaitMs);
    for (const QVariantList &r : reports)
        QVERIFY(r.at(1).toInt() >= 0 && r.at(1).toInt() <= 5);

    QVERIFY(server.setValues(ModbusTestServer::HoldingRegisters, 0, { 12 }));
    QTRY_VERIFY_WITH_TIMEOUT(hasReport(CounterTag, "12"), WaitMs);

    // The server no longer answers, and the relay reports ##### in place of a number.
    QVERIFY(server.mute());
    QTRY_VERIFY_WITH_TIMEOUT(hasReport(CounterTag, QStringLiteral("#####")), WaitMs);
    // Drops the reports from before and during the outage, so what follows can only be met by new
    // ones.
    reports.clear();
    // Written while the server is still mute, so 13 can reach the relay only after it answers
    // again.
    QVERIFY(server.setValues(ModbusTestServer::HoldingRegisters, 0, { 13 }));
    QVERIFY(server.unmute());
    QTRY_VERIFY_WITH_TIMEOUT(hasReport(CounterTag, "13"), 2 * WaitMs);
}

void tst_MainWindow::startLanguageFromAGarbledIni_data()
{
    QTest::addColumn<QString>("inIni");   // null: no StartLanguage line
    QTest::addColumn<QString>("language");
    QTest::newRow("a project language") << "English" << "English";
    // A number is accepted as it stands: startLanguage() gives back 2, not the name English that
    // the number belongs to.
    QTest::newRow("by number") << "2" << "2";
    QTest::newRow("unknown name") << "\x01\x7f#garbled" << "Deutsch";
    QTest::newRow("unknown number") << "9" << "Deutsch";
    // Deutsch is the fallback for an unknown or missing entry. It has number 1 and is also the
    // first key of languageFonts, since JSON objects are sorted by key; these rows do not tell
    // which of the two decides.
    QTest::newRow("missing") << QString() << "Deutsch";
}

void tst_MainWindow::startLanguageFromAGarbledIni()
{
    QFETCH(QString, inIni);
    QFETCH(QString, language);
    QJsonObject project = RuntimeProject::projectSection(
        QJsonArray{ pair("NewVersion", "1.4.0.76"), pair("StartLanguage", "ignored") }, QJsonArray{ 1 });
    project.insert("languageFonts", QJsonObject{ { "English", QJsonObject{ { "family", "Sans" } } },
                                                 { "Deutsch", QJsonObject{ { "family", "Sans" } } } });
    project.insert("languageNumbers", QJsonObject{ { "1", "Deutsch" }, { "2", "English" } });
    QJsonObject ini;
    // A null string leaves the key out, which is not the same as an empty value in the file.
    if (!inIni.isNull())
        ini.insert("StartLanguage", inIni);
    MainWindow *window = open(QJsonObject{ { "project", project }, { "runtimeIni", ini } });
    QVERIFY(window);
    QCOMPARE(window->startLanguage(), language);
}

void tst_MainWindow::hungScriptThreadKeptAtStop()
{
    QJsonObject project = RuntimeProject::projectSection(QJsonArray(), QJsonArray{ 1 });
    project.insert("scriptEngines", QJsonObject{ { "a", 0 } });
    MainWindow *window = open(QJsonObject{ { "project", project } });
    QVERIFY(window);
    QVERIFY(window->scriptThread(0)->isRunning());
    VelScriptEngine *engine = VelScriptEngine::mainEngine();
    QVERIFY(engine);
    QThread *scriptThread = engine->thread();
    // The blocking call below must run elsewhere: in the test's own thread it could not start
    // while the test waits for it.
    QVERIFY(scriptThread != QThread::currentThread());
    // A script that outlasts the teardown's wait: the thread is kept, not
    // deleted under itself, and goes with its engine once it ends.
    QSemaphore release;
    QSemaphore entered;
    // Queued, so it runs in the engine's thread and holds it there like a script that does not
    // end. It uses the two semaphores by reference, so they have to outlive it. The limit of 60 s
    // frees the thread even if release is never signalled.
    QMetaObject::invokeMethod(engine, [&] { entered.release(); release.tryAcquire(1, 60000); }, Qt::QueuedConnection);
    // Goes on only when the thread is really inside the call; otherwise the teardown could stop it
    // before it ever got stuck.
    QVERIFY(entered.tryAcquire(1, WaitMs));
    // QPointer turns null when its object is deleted, so the test can look at both without owning
    // them.
    QPointer<QThread> kept(scriptThread);
    QPointer<VelScriptEngine> keptEngine(engine);
    // Set before the teardown that prints the warning. Qt Test also fails the test if the expected
    // message does not come.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("still runs after its time limit")));
    m_window.reset();
    QVERIFY(kept);
    QVERIFY(kept->isRunning());
    QVERIFY(keptEngine);
    release.release();
    // The wait runs the event loop, so a deletion put off until the thread ends can take place.
    // The engine is then checked without a wait: it must be gone no later than its thread.
    QTRY_VERIFY_WITH_TIMEOUT(!kept, WaitMs);
    QVERIFY(!keptEngine);
}

QTEST_MAIN(tst_MainWindow)
#include "tst_MainWindow.moc"
