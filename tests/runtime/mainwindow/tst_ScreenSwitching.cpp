/*
 * Drives a real MainWindow through screen and language changes on projects built as JSON inside
 * each test. A test describes its project, open() adds the screen-number tag and hands the
 * description to the shared window bed, and cleanup() closes that window before the next test
 * starts. Results are checked from several sides: the window's own state, the internal registers,
 * a Modbus client in a separate process, request counts on test servers and the texts of items and
 * dialogs. Calls that only queue their work are followed by retrying checks, while the Base
 * variants are checked right after the call.
 */
#include "AlarmManager.h"
#include "BitButton.h"
#include "FreePort.h"
#include "Group.h"
#include "HMIMetaInfo.h"
#include "HMIService.h"
#include "LogonDialog.h"
#include "MainWindow.h"
#include "MessageLog.h"
#include "ModbusTestServer.h"
#include "PanelRootDir.h"
#include "ProjectJsonPair.h"
#include "RegAddr.h"
#include "RuntimeProject.h"
#include "RuntimeWindowBed.h"
#include "ScreenScene.h"
#include "ScreenView.h"
#include "QSSPushButton.h"
#include "TextField.h"

#include <QJsonArray>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QtEndian>
#include <QtTest>

namespace {

// Upper limit for the retrying checks. They return as soon as their condition holds, so a generous
// value costs time only when a test fails.
constexpr int SwitchWaitMs = 8000;
constexpr int ScreenTag = 5;   // internal word 300: a screen id for ActivateScreenByNumber

// Reads one holding register of the panel's Modbus TCP slave.
const char *const ReaderScript = R"PY(
import sys
from pymodbus.client import ModbusTcpClient
c = ModbusTcpClient("127.0.0.1", port=int(sys.argv[1]), timeout=3)
if not c.connect():
    sys.exit(2)
r = c.read_holding_registers(int(sys.argv[2]), 1, slave=1)
if r.isError():
    sys.exit(3)
print(r.registers[0])
c.close()
)PY";

// A list of one row, built element by element: braces around a single
// QJsonArray copy it (under clang) instead of nesting it.
QJsonArray oneRow(const QJsonArray &row)
{
    QJsonArray rows;
    rows.append(row);
    return rows;
}

// Asks the panel's slave from a Python process, so the value has really travelled over TCP.
// Returns -1 when no answer was obtained, which no 16-bit register can hold, so a retrying check
// just tries again.
int readSlaveRegister(quint16 port, int address)
{
    QProcess reader;
    // With -c, Python puts "-c" itself in sys.argv[0], so the port arrives as argv[1] and the
    // address as argv[2], as the script expects.
    reader.start("/usr/bin/python3", { "-c", ReaderScript, QString::number(port), QString::number(address) });
    // False also covers an interpreter that could not be started. The script exits with 2 when it
    // cannot connect and with 3 on a Modbus error; an uncaught Python exception gives 1.
    if (!reader.waitForFinished(15000) || reader.exitCode() != 0)
        return -1;
    return reader.readAll().trimmed().toInt();
}

// Reads one internal word straight from the tag service, without the slave in between. The word is
// signed, so a register above 32767 would come back negative.
int registerWord(int address)
{
    RegAddr addr;
    addr.address = address;
    qint16 word = 0;
    // The length is given in bytes: 2 for this single word.
    HMIService::getHMIService()->readInternalRegisters(addr, &word, int(sizeof word));
    return word;
}

// A rectangle with one more [key, value] pair when `extra` is not empty.
QJsonObject rect(int id, const QJsonArray &extra = QJsonArray())
{
    QJsonArray props;
    props.append(pair("rect", QJsonObject{ { "rect", QJsonArray{ 0, 0, 20, 20 } } }));
    // An empty pair is left out, so that the props list holds nothing but [key, value] entries.
    if (!extra.isEmpty())
        props.append(extra);
    return QJsonObject{ { "classId", 10 }, { "id", id }, { "props", props } };
}

// The name is derived from the id, so connection 2 is called "PLC2" and two connections in one
// project stay distinct.
QJsonObject tcpConnection(int id, quint16 port)
{
    return RuntimeProject::modbusTcpConnection(id, QStringLiteral("PLC%1").arg(id), port);
}

// The counter only serves comparisons over time. Statistics that cannot be fetched count as 0
// requests.
quint64 requestsOf(ModbusTestServer &server)
{
    ModbusTestServer::Stats stats;
    return server.stats(&stats) ? stats.requests : 0;
}

} // namespace

// Screen switching on the real tag service: by id, by a tag's value and
// back through the history; register 9103 read over the panel's Modbus
// slave; template items; and polling that follows the shown screen.
class tst_ScreenSwitching : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs the private slots in the order of declaration: this one once before the tests,
    // cleanup() after each test function and each data row, even after a failure.
    void initTestCase();
    void cleanup();
    void switchesAndPublishesTheScreen();
    void activatingTheShownScreenRewritesOnlyTheRegister();
    void historyKeepsTenScreens();
    void badScreenArguments();
    void templateItemsMoveIn();
    void screenButtonSwitchesTheScreen();
    void pressEndsWithItsScreen();
    void onlyTheShownScreenIsPolled_data();
    void onlyTheShownScreenIsPolled();
    void languageByNameOrNumber();
    void ownTextsFollowTheLanguage();
    void missingTextsShowTheFirstLanguage();

private:
    // Opens a window on the given project; the ids are used only when the description brings no
    // screens of its own.
    MainWindow *open(QJsonObject description, const QJsonArray &screenIds);

    // Declared before the bed and therefore destroyed after it, so the root directory outlives a
    // window that is still open.
    PanelRootDir m_root;
    RuntimeWindowBed m_bed;
};

void tst_ScreenSwitching::initTestCase()
{
    QVERIFY(m_root.isValid());
}

// The pre-read type is a static setting, not a part of the window. Without the reset, the row that
// sets it to 2 would change the polling in the tests that follow.
void tst_ScreenSwitching::cleanup()
{
    m_bed.close();
    HMIMetaInfo::setPreReadType(0);
}

// Takes the description by value, because it is extended here and the caller's object must stay as
// it was. Tests with their own "screens" pass an empty id list. The window belongs to the bed, so
// a test must not delete it.
MainWindow *tst_ScreenSwitching::open(QJsonObject description, const QJsonArray &screenIds)
{
    if (!description.contains("screens"))
        description.insert("screens", RuntimeProject::emptyScreens(screenIds));
    // QJsonObject::value() returns a copy. The extended records therefore have to be put back into
    // the tags, and the tags back into the description, or the added tag would be lost.
    QJsonObject tags = description.value("tags").toObject();
    QJsonArray records = tags.value("records").toArray();
    // The tag sits on connection 0, in the panel's own memory, so it needs no controller. Tests
    // that define tags must keep clear of id 5.
    records.append(QJsonObject{ { "id", ScreenTag }, { "name", "Screen" }, { "type", "uint16" },
                                { "connection", 0 }, { "address", "1#300#-1" } });
    tags.insert("records", records);
    description.insert("tags", tags);
    return m_bed.open(description);
}

// Follows one window from screen 1 to 2 by id, to 3 by a tag's value and back to 2 through the
// history, then once more to 3 through the script call.
void tst_ScreenSwitching::switchesAndPublishesTheScreen()
{
    // The port has to be known before the window opens, since it goes into the project's slave
    // connection and later to the Python reader.
    const quint16 slavePort = freePort();
    const QJsonObject slave{ { "id", 9 }, { "name", "Panel slave" }, { "port", "Ethernet" },
                             { "driver", "Velantra MODBUS TCP Slave" }, { "properties", oneRow(pair("Port", slavePort)) } };
    MainWindow *window = open(QJsonObject{ { "connections", QJsonObject{ { "records", QJsonArray{ slave } } } } },
                              QJsonArray{ 1, 2, 3 });
    QVERIFY(window);
    QSignalSpy changed(window, SIGNAL(screenChanged(int, bool)));
    QCOMPARE(window->currentScreenId(), 1);

    window->ActivateScreen("2");
    QCOMPARE(window->currentScreenId(), 1);   // queued
    QTRY_COMPARE_WITH_TIMEOUT(window->currentScreenId(), 2, SwitchWaitMs);
    // The view must have taken over the very scene that was loaded for screen 2. The scene that
    // was left stays loaded, but invisible.
    QCOMPARE(window->mainView()->scene(), window->loadedScene(2));
    QVERIFY(window->loadedScene(2)->isVisible());
    QVERIFY(!window->loadedScene(1)->isVisible());
    // The internal word is compared at once, as it must be written by the time the current id has
    // changed. The answer over TCP gets time to arrive.
    QCOMPARE(registerWord(MainWindow::kRegisterCurrentScreen), 2);
    QTRY_VERIFY_WITH_TIMEOUT(readSlaveRegister(slavePort, MainWindow::kRegisterCurrentScreen) == 2, SwitchWaitMs);

    // The call below takes a tag id, not a screen id: "5" leads to tag 5, whose value 3 names the
    // screen to show.
    QVERIFY(HMIService::getHMIService()->setTagValue(ScreenTag, 3, 0, 0, true, true, 0, false));
    window->ActivateScreenByNumber(QString::number(ScreenTag));
    QTRY_COMPARE_WITH_TIMEOUT(window->currentScreenId(), 3, SwitchWaitMs);
    window->ActivatePreviousScreen();
    QTRY_COMPARE_WITH_TIMEOUT(window->currentScreenId(), 2, SwitchWaitMs);
    // Going to 2 and then 3 stored 1 and 2. The step back took 2 off again and did not store 3, so
    // only 1 is left.
    QCOMPARE(window->screenHistory(), QList<int>{ 1 });
    QCOMPARE(readSlaveRegister(slavePort, MainWindow::kRegisterCurrentScreen), 2);
    // Three switches give at least three signals. The count is not exact, because a queued signal
    // of the start screen may still reach the spy.
    QTRY_VERIFY(changed.count() >= 3);
    QCOMPARE(changed.last(), (QVariantList{ 2, false }));

    // The project has no screen 0. This call must not keep the next one from reaching screen 3.
    window->JS_ActivateScreen(0);
    window->JS_ActivateScreen(3);
    QTRY_COMPARE_WITH_TIMEOUT(window->currentScreenId(), 3, SwitchWaitMs);
}

void tst_ScreenSwitching::activatingTheShownScreenRewritesOnlyTheRegister()
{
    MainWindow *window = open(QJsonObject(), QJsonArray{ 1, 2 });
    QVERIFY(window);
    QTest::qWait(50);   // the start screen's queued signals
    // The signal has two overloads, one with the id and a flag and one without arguments. Both are
    // watched, since neither may fire here.
    QSignalSpy changed(window, SIGNAL(screenChanged(int, bool)));
    QSignalSpy switched(window, SIGNAL(screenChanged()));
    RegAddr addr;
    addr.address = MainWindow::kRegisterCurrentScreen;
    const quint16 zero = 0;
    // The register already holds 1 from the start. Clearing it first proves that the 1 read below
    // was written by the activation itself.
    HMIService::getHMIService()->writeInternalRegisters(addr, &zero, 2, true);
    window->ActivateScreenBase("1");
    QCOMPARE(registerWord(MainWindow::kRegisterCurrentScreen), 1);
    // A signal could still be queued, so the event loop runs for a moment before the counts are
    // taken as final.
    QTest::qWait(50);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(switched.count(), 0);
    QVERIFY(window->screenHistory().isEmpty());
}

// The history is a list with the oldest screen first, limited to ten entries; going back takes
// from its end.
void tst_ScreenSwitching::historyKeepsTenScreens()
{
    MainWindow *window = open(QJsonObject(), QJsonArray{ 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 });
    QVERIFY(window);
    // Eleven switches, from 1 up to 12, leave the screens 1 to 11 behind. Only ten fit, so the
    // oldest entry, 1, drops out and 2 to 11 remain.
    for (int id = 2; id <= 12; ++id)
        window->ActivateScreenBase(QString::number(id));
    QCOMPARE(window->currentScreenId(), 12);
    QCOMPARE(window->screenHistory(), (QList<int>{ 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 }));
    // Ten steps back use the list up, from 11 down to 2. A step back that stored the screen it
    // leaves would never empty the list.
    for (int expected = 11; expected >= 2; --expected) {
        window->ActivatePreviousScreenBase();
        QCOMPARE(window->currentScreenId(), expected);
    }
    QVERIFY(window->screenHistory().isEmpty());
    // With nothing left to go back to, screen 2 stays and a single system alarm is raised, whose
    // first signal argument is the number 100010.
    QSignalSpy raised(AlarmManager::instance(), &AlarmManager::systemAlarmAdded);
    window->ActivatePreviousScreenBase();
    QCOMPARE(window->currentScreenId(), 2);
    QCOMPARE(raised.count(), 1);
    QCOMPARE(raised.at(0).at(0).toInt(), 100010);
}

void tst_ScreenSwitching::badScreenArguments()
{
    MainWindow *window = open(QJsonObject(), QJsonArray{ 1, 2 });
    QVERIFY(window);
    // The log has to exist before the calls, as it is asked for their messages afterwards.
    MessageLog log;
    window->ActivateScreen("x");
    // This argument is a number, but no such screen exists. The window must stay on screen 1.
    window->ActivateScreenBase("99");
    QTest::qWait(50);
    QCOMPARE(log.messages(QtDebugMsg, "ActivateScreen args error. args: [x]").size(), 1);
    QCOMPARE(window->currentScreenId(), 1);
    // Leading digits count and reading stops at the first other character: "12%1" gives 12, and a
    // text without leading digits gives 0.
    QCOMPARE(MainWindow::argumentNumber("12%1"), 12);
    QCOMPARE(MainWindow::argumentNumber("abc"), 0);
}

// Two items of screen 1 belong to template 9, which screen 2 names in its scene settings. The test
// tells apart an item that is free to move from one that sits in a group.
void tst_ScreenSwitching::templateItemsMoveIn()
{
    // The pair inside "scene" is wrapped in a QJsonValue, so that it stays one nested element
    // instead of becoming the list itself.
    const QJsonArray screens{
        QJsonObject{ { "id", 1 }, { "objects", QJsonArray{ rect(10, pair("isTemplate", 9)),
                                                           rect(11, pair("isTemplate", 9)) } } },
        QJsonObject{ { "id", 2 }, { "scene", QJsonArray{ QJsonValue(pair("templateIds", QJsonObject{ { "strings", QJsonArray{ "9" } } })) } } },
        QJsonObject{ { "id", 3 }, { "objects", QJsonArray{ QJsonObject{ { "classId", 5 }, { "id", 30 } } } } },
    };
    MainWindow *window = open(QJsonObject{ { "screens", screens } }, QJsonArray());
    QVERIFY(window);
    QGraphicsItem *loose = window->itemById(10);
    QGraphicsItem *grouped = window->itemById(11);
    // A template item exists by id although it is in no scene yet; it enters one when a screen
    // that uses the template is activated.
    QCOMPARE(loose->scene(), nullptr);
    // Screen 3 is loaded ahead of any switch to it, so that its scene and its group 30 are there
    // to take the second item.
    window->loadScreens(3);
    auto *group = dynamic_cast<Group *>(window->itemById(30));
    // The item joins scene 3 first and the group after that, so group and item share a scene when
    // they are tied together.
    window->loadedScene(3)->addItem(grouped);
    group->addToGroup(grouped);
    window->ActivateScreenBase("2");
    // Activating screen 2 moves the free item into its scene. The grouped one must stay where its
    // group is, or the group on screen 3 would lose a member.
    QCOMPARE(loose->scene(), window->loadedScene(2));
    QCOMPARE(grouped->scene(), window->loadedScene(3));
}

void tst_ScreenSwitching::screenButtonSwitchesTheScreen()
{
    // A bit button in screen-switch mode (writeTagMode 5) on screen 1, aimed at screen 2.
    const auto button = [](int id, int target) {
        // The rectangle is 80 by 40, the size of the image that the second button is drawn into
        // further down.
        return QJsonObject{ { "classId", 50 }, { "id", id },
                            { "props", QJsonArray{ pair("geometry", QJsonObject{ { "rect", QJsonArray{ 0, 0, 80, 40 } } }),
                                                   pair("writeTagMode", 5), pair("activeScreenId", target) } } };
    };
    const QJsonArray screens{
        QJsonObject{ { "id", 1 }, { "objects", QJsonArray{ button(10, 2) } } },
        QJsonObject{ { "id", 2 }, { "objects", QJsonArray{ button(20, 2) } } },
    };
    MainWindow *window = open(QJsonObject{ { "screens", screens } }, QJsonArray());
    QVERIFY(window);
    QTRY_COMPARE_WITH_TIMEOUT(window->currentScreenId(), 1, SwitchWaitMs);
    auto *toTwo = dynamic_cast<BitButton *>(window->itemById(10));
    QVERIFY(toTwo);
    // Press and release are called directly, so this test does not depend on mouse positions;
    // pressEndsWithItsScreen() covers the way through the view.
    QVERIFY(toTwo->doPress());
    toTwo->doRelease();
    QTRY_COMPARE_WITH_TIMEOUT(window->currentScreenId(), 2, SwitchWaitMs);
    // A screen button shows state 1 while its screen is the one shown.
    auto *onTwo = dynamic_cast<BitButton *>(window->itemById(20));
    QVERIFY(onTwo);
    // The button is drawn once before its state is read. Only the index counts, so the image needs
    // no initial fill and its pixels are not compared.
    QImage image(80, 40, QImage::Format_ARGB32);
    QPainter painter(&image);
    window->loadedScene(2)->render(&painter, QRectF(0, 0, 80, 40), onTwo->sceneBoundingRect());
    QCOMPARE(onTwo->currentIndex(), 1);
}

void tst_ScreenSwitching::pressEndsWithItsScreen()
{
    // A finger on screen 1's button to screen 2, lifted once screen 2 shows
    // (the button switches on the press); back on screen 1, a tap beside the
    // button must not reach it.
    const auto button = [](int id, int target, int x) {
        // The x position keeps the buttons of the two screens apart: one covers 0 to 80, the other
        // 200 to 280. A release at the first button's place therefore hits nothing on screen 2.
        return QJsonObject{ { "classId", 50 }, { "id", id },
                            { "props", QJsonArray{ pair("pos", QJsonObject{ { "point", QJsonArray{ x, 0 } } }),
                                                   pair("geometry", QJsonObject{ { "rect", QJsonArray{ 0, 0, 80, 40 } } }),
                                                   pair("writeTagMode", 5), pair("activeScreenId", target) } } };
    };
    const QJsonArray screens{
        QJsonObject{ { "id", 1 }, { "objects", QJsonArray{ button(10, 2, 0) } } },
        QJsonObject{ { "id", 2 }, { "objects", QJsonArray{ button(20, 1, 200) } } },
    };
    MainWindow *window = open(QJsonObject{ { "screens", screens } }, QJsonArray());
    QVERIFY(window);
    QTRY_COMPARE_WITH_TIMEOUT(window->currentScreenId(), 1, SwitchWaitMs);
    auto *toTwo = dynamic_cast<BitButton *>(window->itemById(10));
    QVERIFY(toTwo);
    // Counts the clicks of screen 1's button over the whole test. One is right after the press and
    // release, and the later tap must not add another.
    QSignalSpy clicks(toTwo, &BitButton::clicked);
    // A graphics view receives its mouse events on the viewport, and mapFromScene() gives
    // positions in the viewport's coordinates.
    QWidget *viewport = window->mainView()->viewport();
    const QPoint onButton = window->mainView()->mapFromScene(QPointF(20, 20));
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, onButton);
    QTRY_COMPARE_WITH_TIMEOUT(window->currentScreenId(), 2, SwitchWaitMs);
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, onButton);
    // The release arrives while scene 2 is shown, yet scene 1 must let go of its grabber. A
    // graphics scene sends mouse events to the item that grabs the mouse, wherever the pointer is,
    // so a leftover grabber would get the next tap.
    QTRY_VERIFY(!window->loadedScene(1)->mouseGrabberItem());
    QCOMPARE(clicks.count(), 1);

    window->ActivateScreen(QStringLiteral("1"));
    QTRY_COMPARE_WITH_TIMEOUT(window->currentScreenId(), 1, SwitchWaitMs);
    // The point (300, 200) lies outside both buttons, so nothing may react to it.
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, window->mainView()->mapFromScene(QPointF(300, 200)));
    // A switch would be queued and come a little later. Without this wait the check below could
    // pass too early.
    QTest::qWait(300);
    QCOMPARE(window->currentScreenId(), 1);
    QCOMPARE(clicks.count(), 1);
}

void tst_ScreenSwitching::onlyTheShownScreenIsPolled_data()
{
    // The column name has to match the variable in QFETCH, which looks the value up by that name.
    QTest::addColumn<int>("preRead");

    QTest::newRow("the shown screen") << 0;
    QTest::newRow("with the bound pages read first") << 2;
}

// Each screen's tag has a server of its own, so the request counters show which screen is being
// polled. The two data rows differ only in whether screen 2's tag is read once in advance.
void tst_ScreenSwitching::onlyTheShownScreenIsPolled()
{
    QFETCH(int, preRead);
    ModbusTestServer first;
    ModbusTestServer second;
    QVERIFY2(first.startTcp(), qPrintable(first.errorString()));
    QVERIFY2(second.startTcp(), qPrintable(second.errorString()));
    // Both tags have the same address on different connections, so only the connection decides
    // which server is asked.
    const QJsonArray tags{
        QJsonObject{ { "id", 1 }, { "name", "A" }, { "type", "uint16" }, { "connection", 1 }, { "address", "36#0#-1" }, { "cycle", 100 } },
        QJsonObject{ { "id", 2 }, { "name", "B" }, { "type", "uint16" }, { "connection", 2 }, { "address", "36#0#-1" }, { "cycle", 100 },
                     { "writeGuarded", 1 } },   // takes part in pre-reads
    };
    // Screen 1 binds page 2 through an event's argument.
    const QJsonArray events{ QJsonObject{ { "sender", 10 }, { "signal", "visibleChanged()" },
                                          { "slot", "ActivateScreen" }, { "arguments", "2" } } };
    const QJsonArray screens{
        QJsonObject{ { "id", 1 }, { "objects", QJsonArray{ rect(10, pair("tagId", "A")) } }, { "connections", events } },
        QJsonObject{ { "id", 2 }, { "objects", QJsonArray{ rect(20, pair("tagId", "B")) } } },
    };
    const QJsonObject description{
        { "connections", QJsonObject{ { "records", QJsonArray{ tcpConnection(1, first.tcpPort()),
                                                                tcpConnection(2, second.tcpPort()) } } } },
        { "tags", QJsonObject{ { "records", tags } } },
        { "screens", screens },
    };
    // Set before the window opens, so that it already applies while the project is loaded;
    // cleanup() puts it back to 0.
    HMIMetaInfo::setPreReadType(preRead);
    MainWindow *window = open(description, QJsonArray());
    QVERIFY(window);
    // More than two requests show that polling is under way. Only then does silence on the other
    // server mean anything.
    QTRY_VERIFY_WITH_TIMEOUT(requestsOf(first) > 2, SwitchWaitMs);
    QTest::qWait(500);
    const quint64 before = requestsOf(second);
    QCOMPARE(before > 0, preRead == 2);   // the bound page read once, when the service knew it
    // The counter must now stand still in both rows: a read in advance happens once and must not
    // turn into polling.
    QTest::qWait(600);
    QCOMPARE(requestsOf(second), before);

    window->ActivateScreenBase("2");
    // Two requests more than before are more than a single read would explain, so screen 2 is
    // really polled now.
    QTRY_VERIFY_WITH_TIMEOUT(requestsOf(second) > before + 2, SwitchWaitMs);
    // Requests already on their way to the first server get time to finish before its counter is
    // taken as the final value.
    QTest::qWait(500);
    const quint64 firstAfter = requestsOf(first);
    QTest::qWait(600);
    QCOMPARE(requestsOf(first), firstAfter);
}

void tst_ScreenSwitching::languageByNameOrNumber()
{
    // A caption finds its text under its id: item 10 uses the key "10_text".
    const QJsonObject caption{ { "classId", 13 }, { "id", 10 } };
    const QJsonObject fontEn{ { "family", "Sans" }, { "pixelSize", 14 } };
    const QJsonObject fontDe{ { "family", "Sans" }, { "pixelSize", 19 } };
    const QJsonObject description{
        { "screens", QJsonArray{ QJsonObject{ { "id", 1 }, { "objects", QJsonArray{ caption } } },
                                 QJsonObject{ { "id", 2 }, { "objects", QJsonArray{ QJsonObject{ { "classId", 13 }, { "id", 20 } } } } } } },
        { "texts", QJsonObject{ { "English", QJsonObject{ { "10_text", "Pump" }, { "20_text", "Valve" } } },
                                { "Deutsch", QJsonObject{ { "10_text", "Pumpe" }, { "20_text", "Ventil" } } } } },
        { "project", QJsonObject{ { "settings", QJsonArray{ QJsonValue(pair("StartLanguage", "English")) } },
                                  { "languageFonts", QJsonObject{ { "English", fontEn }, { "Deutsch", fontDe } } },
                                  { "languageCodes", QJsonObject{ { "English", "en_US" }, { "Deutsch", "de_DE" } } },
                                  { "languageNumbers", QJsonObject{ { "1", "English" }, { "2", "Deutsch" } } } } },
        { "runtimeIni", QJsonObject{ { "StartLanguage", "English" } } },
    };
    MainWindow *window = open(description, QJsonArray());
    QVERIFY(window);
    // The text is read as a QObject property, which works only for items that are graphics
    // objects. It is fetched anew at each call, so it can stand in a retrying check.
    auto text = [window](int id) { return window->itemById(id)->toGraphicsObject()->property("text").toString(); };
    QTRY_COMPARE(text(10), QStringLiteral("Pump"));   // the start screen, once the language change arrives
    QCOMPARE(HMIMetaInfo::currentI18n(), QStringLiteral("en_US"));

    // The number is looked up in "languageNumbers", where "2" stands for "Deutsch". Texts,
    // language code and font all have to follow.
    window->SetLanguage("2");
    QTRY_COMPARE(text(10), QStringLiteral("Pumpe"));
    QCOMPARE(HMIMetaInfo::currentI18n(), QStringLiteral("de_DE"));
    QCOMPARE(HMIMetaInfo::currentI18nFont().pixelSize(), 19);
    QCOMPARE(TextField::currentI18n(), QStringLiteral("de_DE"));
    RegAddr addr;
    addr.address = MainWindow::kRegisterLanguage;
    addr.count = MainWindow::kTextRegisters;
    // The language is published as text in registers. "Deutsch" fills 7 of the 24 bytes and the
    // other 17 must be zero.
    QByteArray name(24, '\0');
    HMIService::getHMIService()->readInternalRegisters(addr, name.data(), name.size());
    QCOMPARE(name, QByteArray("Deutsch").leftJustified(24, '\0'));
    // Saved off the GUI thread: on the disk a little later.
    QTRY_COMPARE(QSettings(m_bed.projectPath() + "/runtime.ini", QSettings::IniFormat).value("StartLanguage").toString(),
                 QStringLiteral("Deutsch"));
    window->ActivateScreenBase("2");   // loaded now, translated by the loader
    QCOMPARE(text(20), QStringLiteral("Ventil"));

    MessageLog log;
    window->SetLanguage("Klingon");
    window->SetLanguage("7");   // no such number
    // The two calls together leave this message once, and neither may change the language that is
    // set.
    QCOMPARE(log.messages(QtDebugMsg, "does not exist!").size(), 1);
    QCOMPARE(HMIMetaInfo::currentI18n(), QStringLiteral("de_DE"));
}

// The runtime's own dialogs speak the language's code: Chinese codes their
// catalogue, other codes English; a project that translates one of these
// texts keeps its word.
void tst_ScreenSwitching::ownTextsFollowTheLanguage()
{
    const QJsonObject font{ { "family", "Sans" }, { "pixelSize", 14 } };
    const QJsonObject caption{ { "classId", 13 }, { "id", 10 } };
    // Only "Simplified" translates the dialog's Cancel itself, so its other dialog texts must come
    // from the catalogue. The codes "zh_CN" and "zh-TW" use different separators on purpose of the
    // check: both must find their catalogue.
    const QJsonObject description{
        { "screens", QJsonArray{ QJsonObject{ { "id", 1 }, { "objects", QJsonArray{ caption } } } } },
        { "texts", QJsonObject{ { "English", QJsonObject{ { "10_text", "Pump" } } },
                                { "Simplified", QJsonObject{ { "10_text", "泵" },
                                                             { "LogonDialog", QJsonObject{ { "Cancel", "放弃" } } } } },
                                { "Traditional", QJsonObject{ { "10_text", "泵" } } },
                                { "Deutsch", QJsonObject{ { "10_text", "Pumpe" } } } } },
        { "project", QJsonObject{ { "settings", QJsonArray{ QJsonValue(pair("StartLanguage", "English")) } },
                                  { "languageFonts", QJsonObject{ { "English", font }, { "Simplified", font },
                                                                  { "Traditional", font }, { "Deutsch", font } } },
                                  { "languageCodes", QJsonObject{ { "English", "en_US" }, { "Simplified", "zh_CN" },
                                                                  { "Traditional", "zh-TW" }, { "Deutsch", "de_DE" } } },
                                  { "languageNumbers", QJsonObject{ { "1", "English" }, { "2", "Simplified" },
                                                                    { "3", "Traditional" }, { "4", "Deutsch" } } } } },
        { "runtimeIni", QJsonObject{ { "StartLanguage", "English" } } },
    };
    MainWindow *window = open(description, QJsonArray());
    QVERIFY(window);
    LogonDialog *logon = nullptr;
    // The dialog may appear only after the window has opened, so the search is repeated. The
    // pointer is kept for the whole test, which means that the existing dialog has to change its
    // texts.
    QTRY_VERIFY((logon = HMIMetaInfo::mainWidget()->findChild<LogonDialog *>()) != nullptr);
    // Title and button are judged together, so a step passes only when both show the new language
    // at the same moment.
    const auto says = [&logon](const QString &title, const QString &cancel) {
        return logon->windowTitle() == title && logon->cancelButton()->text() == cancel;
    };
    QTRY_VERIFY(says("User logon", "Cancel"));

    struct Step { const char *language; QString title; QString cancel; };
    // The order matters: Simplified comes back after German, which shows that a catalogue can be
    // dropped and taken up again, and the last step returns to the start language.
    const Step steps[] = {
        { "2", QStringLiteral("用户登录"), QStringLiteral("放弃") },        // the project's word first
        { "3", QStringLiteral("使用者登入"), QStringLiteral("取消") },
        { "4", QStringLiteral("User logon"), QStringLiteral("Cancel") },    // no catalogue for German
        { "2", QStringLiteral("用户登录"), QStringLiteral("放弃") },
        { "1", QStringLiteral("User logon"), QStringLiteral("Cancel") },
    };
    for (const Step &step : steps) {
        window->SetLanguage(QString::fromLatin1(step.language));
        // The message carries the texts actually shown, so a failure tells which of the two was
        // wrong.
        QTRY_VERIFY2(says(step.title, step.cancel),
                     qPrintable(QStringLiteral("language %1: \"%2\", \"%3\"")
                                    .arg(QLatin1String(step.language), logon->windowTitle(), logon->cancelButton()->text())));
    }
}

// A language that leaves a text out shows the project's own text, the one of
// its first language, never a blank or a key; the runtime's own texts still
// come from its catalogue, above that fall-back.
void tst_ScreenSwitching::missingTextsShowTheFirstLanguage()
{
    const QJsonObject font{ { "family", "Sans" }, { "pixelSize", 14 } };
    // Chinese leaves out "20_text" and the dialog's Cancel. English defines both, so a plain
    // fall-back would show the English Cancel in Chinese; the catalogue has to win there.
    const QJsonObject description{
        { "screens", QJsonArray{ QJsonObject{ { "id", 1 }, { "objects", QJsonArray{ QJsonObject{ { "classId", 13 }, { "id", 10 } },
                                                                                    QJsonObject{ { "classId", 13 }, { "id", 20 } } } } } } },
        { "texts", QJsonObject{ { "English", QJsonObject{ { "10_text", "Pump" }, { "20_text", "Valve" },
                                                          { "LogonDialog", QJsonObject{ { "Cancel", "Cancel" } } } } },
                                { "Chinese", QJsonObject{ { "10_text", "泵" } } } } },
        { "project", QJsonObject{ { "settings", QJsonArray{ QJsonValue(pair("StartLanguage", "English")) } },
                                  { "languageFonts", QJsonObject{ { "English", font }, { "Chinese", font } } },
                                  { "languageCodes", QJsonObject{ { "English", "en_US" }, { "Chinese", "zh_CN" } } },
                                  { "languageNumbers", QJsonObject{ { "1", "English" }, { "2", "Chinese" } } } } },
        { "runtimeIni", QJsonObject{ { "StartLanguage", "English" } } },
    };
    MainWindow *window = open(description, QJsonArray());
    QVERIFY(window);
    auto text = [window](int id) { return window->itemById(id)->toGraphicsObject()->property("text").toString(); };
    QTRY_COMPARE(text(20), QStringLiteral("Valve"));
    LogonDialog *logon = nullptr;
    QTRY_VERIFY((logon = HMIMetaInfo::mainWidget()->findChild<LogonDialog *>()) != nullptr);

    window->SetLanguage("2");
    QTRY_COMPARE(text(10), QStringLiteral("泵"));
    // Compared without waiting, because the change of item 10 shows that the new language has
    // reached the screen.
    QCOMPARE(text(20), QStringLiteral("Valve"));
    QTRY_COMPARE(logon->cancelButton()->text(), QStringLiteral("取消"));

    // Back in the first language, the Chinese catalogue must no longer supply the button's text.
    window->SetLanguage("1");
    QTRY_COMPARE(text(10), QStringLiteral("Pump"));
    QCOMPARE(text(20), QStringLiteral("Valve"));
    QTRY_COMPARE(logon->cancelButton()->text(), QStringLiteral("Cancel"));
}

// The macro supplies main() with an application object. The moc file is included after it because
// the Q_OBJECT class is declared in this .cpp and not in a header.
QTEST_MAIN(tst_ScreenSwitching)
#include "tst_ScreenSwitching.moc"
