/*
 * Exercises both directions of the channel between the runtime's main window and its supervisor,
 * and some window actions with effects outside it. Tests build the window through open(), which
 * starts the server first and collects what arrives in m_messages; send() carries messages the
 * other way. Effects are read from internal registers, HMIMetaInfo flags, tags, signals or files.
 * Traffic moves through the event loop, so tests that send wait for the client to connect and then
 * poll for the result. HMIMetaInfo and qApp hold state shared by the whole process, so cleanup()
 * and some tests reset it between rows.
 */
#include "HMIMetaInfo.h"
#include "HMIService.h"
#include "MainWindow.h"
#include "ModalAcceptor.h"
#include "PanelChannel.h"
#include "PanelRootDir.h"
#include "PeerProcess.h"
#include "RegAddr.h"
#include "RuntimeIni.h"
#include "RetainedDataFile.h"
#include "RuntimeProject.h"
#include "SaverView.h"
#include "StreamVersion.h"
#include "TcpServer.h"
#include "UdpServer.h"
#include "UserModel.h"
#include "UtilsHelper.h"

#include <QDataStream>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtEndian>
#include <qpa/qwindowsysteminterface.h>
#include <QtTest>

#include <memory>

namespace {

// Upper limit of the polling waits. The QTRY macros return as soon as their condition holds, so
// the full ten seconds are spent when something fails and not in a passing run.
constexpr int MessageWaitMs = 10000;

// Reads one 16-bit word of area 1. The word starts at 0, so 0 is also what a read that fills in
// nothing gives; a nonzero expectation such as 55 is the stronger check.
int registerWord(int address)
{
    RegAddr addr;
    addr.area = 1;
    addr.address = address;
    addr.count = 1;
    qint16 word = 0;
    HMIService::getHMIService()->readInternalRegisters(addr, &word, int(sizeof word));
    return word;
}

// Builds the payload of a message that carries one int: a qint32, four bytes, under the same
// stream version that the test sets when it decodes the runtime's own messages.
QByteArray intPayload(int value)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    setProjectStreamVersion(out);
    out << qint32(value);
    return bytes;
}

using Message = QPair<QString, QByteArray>;

} // namespace

// The runtime's main window in this process, a channel server playing the
// supervisor: what the runtime sends at connection and what the supervisor's
// messages change.
class tst_RuntimeSupervisorMessages : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void displayStateSentAtConnection_data();
    void displayStateSentAtConnection();
    void supervisorMessagesReachRegisters();
    void saverScreen_data();
    void saverScreen();
    void saverViewShowsTheScreen();
    void panelActionsAskTheSupervisor();
    void delayKeepsTheLoopRunning_data();
    void delayKeepsTheLoopRunning();
    void changeModbusMode_data();
    void changeModbusMode();
    void readerLogsOneUserOn_data();
    void readerLogsOneUserOn();
    void noRetainedWriteAfterPoweroff_data();
    void noRetainedWriteAfterPoweroff();
    void delayHoldsOperatorInput();
    void iotModuleMessages_data();
    void iotModuleMessages();
    // Last: a confirmed quit ends the application's event loop.
    void quitAsksFirst_data();
    void quitAsksFirst();

private:
    MainWindow *open(const QJsonObject &runtimeIni, const QJsonObject &extra = QJsonObject());
    void send(const QString &name, const QByteArray &payload = QByteArray());

    // Members are destroyed in reverse order: the window goes before the project and the server it
    // works with, and the root directory goes after them. cleanup() keeps the same order.
    PanelRootDir m_root;
    std::unique_ptr<TcpServer> m_supervisor;
    std::unique_ptr<RuntimeProject> m_project;
    std::unique_ptr<MainWindow> m_window;
    QList<Message> m_messages;
};

// Runs after each data row as well as after each plain test. The window goes first, while its
// project files and its server still exist. The messages are cleared once the server is gone, so
// nothing can be appended behind the clear.
void tst_RuntimeSupervisorMessages::cleanup()
{
    m_window.reset();
    m_project.reset();
    m_supervisor.reset();
    m_messages.clear();
    HMIMetaInfo::setClean();
}

// Writes a project with screens 1 to 3 and builds the window on it. Returns null when the server
// cannot listen or the project cannot be written, so callers check the result. m_window keeps
// ownership, and the pointer is valid until cleanup(). The window is not shown here; a test that
// needs it on the display calls show().
MainWindow *tst_RuntimeSupervisorMessages::open(const QJsonObject &runtimeIni, const QJsonObject &extra)
{
    // Listening starts before the window is built, so that a connection tried during construction
    // finds a peer.
    m_supervisor = std::make_unique<TcpServer>();
    if (!m_supervisor->listen(PanelChannel::socketPath()))
        return nullptr;
    // Messages are kept in order of arrival, which the tests rely on when they look at last() or
    // compare lists of names.
    connect(m_supervisor.get(), &TcpServer::received, this,
            [this](const QString &name, const QByteArray &payload) { m_messages.append({ name, payload }); });
    QJsonObject project = RuntimeProject::projectSection(QJsonArray(), QJsonArray{ 1, 2, 3 });
    QJsonObject description{ { "project", project },
                             { "screens", RuntimeProject::emptyScreens(QJsonArray{ 1, 2, 3 }) },
                             { "runtimeIni", runtimeIni } };
    // "alwaysActiveTags" belongs inside the project section, while other keys are sections of
    // their own. insert() replaces an existing key, so an extra "screens" takes the place of the
    // empty screens above, and the project's list of ids 1, 2 and 3 stays as it is.
    for (auto it = extra.begin(); it != extra.end(); ++it) {
        if (it.key() == QLatin1String("alwaysActiveTags"))
            project.insert(it.key(), it.value());
        else
            description.insert(it.key(), it.value());
    }
    // The description holds a copy of the project section from before the loop. Without this
    // second insert, keys added in the loop would be lost.
    description.insert("project", project);
    m_project = std::make_unique<RuntimeProject>();
    if (!m_project->write(description))
        return nullptr;
    HMIMetaInfo::setProjectPath(m_project->path());
    m_window = std::make_unique<MainWindow>(m_project->path(), "test", 1, false, true);
    return m_window.get();
}

// A failed QVERIFY returns from this helper alone: the test is marked as failed, but the caller
// goes on with its next line.
void tst_RuntimeSupervisorMessages::send(const QString &name, const QByteArray &payload)
{
    QVERIFY(m_supervisor->sendMessage(name, payload));
}

// The volume is part of the message on one of the two boards, so each row also tells the decoder
// whether to read it.
void tst_RuntimeSupervisorMessages::displayStateSentAtConnection_data()
{
    QTest::addColumn<int>("deviceType");
    QTest::addColumn<bool>("withVolume");

    QTest::newRow("plain board") << 2 << false;
    QTest::newRow("A40i") << 110 << true;
}

void tst_RuntimeSupervisorMessages::displayStateSentAtConnection()
{
    QFETCH(int, deviceType);
    QFETCH(bool, withVolume);
    // Device type, beep flag and identity must be in place before open(), because the message
    // under test goes out at connection.
    HMIMetaInfo::setDeviceType(deviceType);
    HMIMetaInfo::setBeepClickEnabled(true);
    DeviceIdentify identity;
    identity.deviceType = quint8(deviceType);
    identity.iotSequence = "SEQ42";
    QVERIFY(UtilsHelper::setDeviceIdentify(identity));
    QVERIFY(open(QJsonObject{ { "ScreenSaver/SCRWaitTime", "7" }, { "ScreenSaver/BLWaitTime", "8" },
                              { "BlackLight", "66" }, { "Volume", "44" }, { "StartLanguage", "zh_TW" } }));
    // Gives the payload of the earliest "screenSaver" message. An empty array means that it has
    // not come yet, which is what the wait below polls on.
    auto stateMessage = [this] {
        for (const Message &message : qAsConst(m_messages)) {
            if (message.first == QLatin1String("screenSaver"))
                return message.second;
        }
        return QByteArray();
    };
    QTRY_VERIFY_WITH_TIMEOUT(!stateMessage().isEmpty(), MessageWaitMs);

    QDataStream in(stateMessage());
    setProjectStreamVersion(in);
    // The volume starts at -1, a value that remains if the field is not read; the plain board's
    // row expects exactly that.
    qint32 saverWait = 0, backlightWait = 0, backlight = 0, volume = -1;
    bool cursor = false, beep = false;
    QString language;
    in >> saverWait >> backlightWait >> backlight;
    if (withVolume)
        in >> volume;
    in >> cursor >> beep >> language;
    QCOMPARE(in.status(), QDataStream::Ok);
    // The fields carry no labels, so their order and the end of the stream are the only proof of
    // the layout. A volume sent by the plain board would add four bytes and shift the fields
    // behind it.
    QVERIFY(in.atEnd());
    QCOMPARE(QList<int>({ saverWait, backlightWait, backlight, volume }), QList<int>({ 7, 8, 66, withVolume ? 44 : -1 }));
    QVERIFY(cursor && beep);
    QCOMPARE(language, QStringLiteral("zh_TW"));
    QCOMPARE(registerWord(9190), 7);
    QCOMPARE(registerWord(9191), 8);
    QCOMPARE(registerWord(9192), 66);
    QCOMPARE(registerWord(9375), withVolume ? 44 : 0);
    // Three registers hold six bytes: the five characters of "SEQ42" and a closing zero. On the
    // plain board they stay zero.
    QByteArray deviceId(6, '\0');
    RegAddr idAddr;
    idAddr.area = 1;
    idAddr.address = 9385;
    idAddr.count = 3;
    HMIService::getHMIService()->readInternalRegisters(idAddr, deviceId.data(), deviceId.size());
    QCOMPARE(deviceId, withVolume ? QByteArray("SEQ42\0", 6) : QByteArray(6, '\0'));
}

// Sends six messages in a row and checks their effects together, after the answer to the last one
// has arrived.
void tst_RuntimeSupervisorMessages::supervisorMessagesReachRegisters()
{
    QVERIFY(open(QJsonObject{ { "Volume", "33" } }));
    QTRY_VERIFY_WITH_TIMEOUT(m_supervisor->hasClient(), MessageWaitMs);
    // Set to true first, so that the false found below is the work of "Poweroff" and not a
    // starting value.
    HMIMetaInfo::setRWRetain(true);

    send(QStringLiteral("BlackLightChange"), intPayload(55));
    send(QStringLiteral("VolumeChange"), intPayload(99));   // its payload is not read
    // Two bools of one byte each, click off and ACK on. They differ, so a swapped reading would
    // show.
    send(QStringLiteral("beepClickEnabled"), QByteArray("\x00\x01", 2));
    send(QStringLiteral("Poweroff"));
    send(QStringLiteral("exportAlarmRecord"));
    send(QStringLiteral("GetIotSysValue"));
    // "LinkStatus" is the second answer to the last request. The messages are handled in the order
    // sent, so once it is here the earlier ones have taken effect and the registers can be read
    // without further waiting.
    QTRY_VERIFY_WITH_TIMEOUT(!m_messages.isEmpty() && m_messages.last().first == QLatin1String("LinkStatus"), MessageWaitMs);

    QCOMPARE(registerWord(9192), 55);
    QCOMPARE(registerWord(9375), 33);
    QVERIFY(!HMIMetaInfo::beepClickEnabled());
    QVERIFY(HMIMetaInfo::beepACKEnabled());
    QVERIFY(!HMIMetaInfo::rwRetain());
    QStringList names;
    for (const Message &message : qAsConst(m_messages))
        names << message.first;
    // These two do not answer any of the six messages, so they are taken out before the replies
    // are compared as a list.
    names.removeAll(QStringLiteral("screenSaver"));
    names.removeAll(QStringLiteral("hide_dlgLoader"));
    QCOMPARE(names, QStringList({ "exportAlarmResult", "IotSysVal", "LinkStatus" }));
    // Counted from the end, where the three replies stand: "IotSysVal" and "LinkStatus" follow the
    // export's result. A single zero byte is how QDataStream writes a false bool.
    QCOMPARE(m_messages.at(m_messages.size() - 3).second, QByteArray(1, '\0'));   // false
}

// The project has screens 1 to 3. Saver screen 3 is therefore switched to, while 9 and -1 leave
// the start screen 1 in place; the saver state and its signals are expected in all three rows.
void tst_RuntimeSupervisorMessages::saverScreen_data()
{
    QTest::addColumn<QString>("saverId");
    QTest::addColumn<int>("shownDuringSaver");
    QTest::addColumn<int>("deactivatedSignals");

    QTest::newRow("listed saver screen") << "3" << 3 << 1;
    QTest::newRow("unlisted saver screen") << "9" << 1 << 1;
    QTest::newRow("no saver screen") << "-1" << 1 << 1;
}

void tst_RuntimeSupervisorMessages::saverScreen()
{
    QFETCH(QString, saverId);
    QFETCH(int, shownDuringSaver);
    QFETCH(int, deactivatedSignals);
    MainWindow *window = open(QJsonObject{ { "ScreenSaver/OnScreenId", saverId } });
    QVERIFY(window);
    QTRY_VERIFY_WITH_TIMEOUT(m_supervisor->hasClient(), MessageWaitMs);
    QSignalSpy activated(window, &MainWindow::screenSaverActivated);
    QSignalSpy deactivated(window, &MainWindow::screenSaverDeactivated);
    // The start screen is confirmed before the saver runs, since two of the rows expect screen 1
    // during the saver as well and would not notice a wrong start.
    QCOMPARE(window->currentScreenId(), 1);

    send(QStringLiteral("screenSaverActivated"));
    QTRY_COMPARE_WITH_TIMEOUT(activated.count(), 1, MessageWaitMs);
    QVERIFY(HMIMetaInfo::isScreenSaverVisible());
    QTRY_COMPARE_WITH_TIMEOUT(window->currentScreenId(), shownDuringSaver, MessageWaitMs);

    send(QStringLiteral("screenSaverDisabled"));
    QTRY_VERIFY_WITH_TIMEOUT(!HMIMetaInfo::isScreenSaverVisible(), MessageWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(window->currentScreenId(), 1, MessageWaitMs);
    QCOMPARE(deactivated.count(), deactivatedSignals);
}

void tst_RuntimeSupervisorMessages::saverViewShowsTheScreen()
{
    // One object that fills the 800 by 480 screen with a single colour, so one pixel from the
    // middle tells whether the saver really draws screen 3.
    const QJsonObject fill{ { "classId", 10 }, { "id", 1 },
                            { "props", QJsonArray{ QJsonArray{ "pos", QJsonObject{ { "point", QJsonArray{ 0, 0 } } } },
                                                   QJsonArray{ "rect", QJsonObject{ { "rect", QJsonArray{ 0, 0, 800, 480 } } } },
                                                   QJsonArray{ "brush", QJsonObject{ { "brush", QJsonObject{ { "color", "#ff00ff" } } } } },
                                                   QJsonArray{ "fillStyle", 1 } } } };
    const QJsonArray screens{ QJsonObject{ { "id", 1 } }, QJsonObject{ { "id", 2 } },
                              QJsonObject{ { "id", 3 }, { "objects", QJsonArray{ fill } } } };
    MainWindow *window = open(QJsonObject{ { "ScreenSaver/OnScreenId", "3" } }, QJsonObject{ { "screens", screens } });
    QVERIFY(window);
    window->show();
    QTRY_VERIFY_WITH_TIMEOUT(m_supervisor->hasClient(), MessageWaitMs);
    QSignalSpy deactivated(window, &MainWindow::screenSaverDeactivated);

    send(QStringLiteral("screenSaverActivated"));
    // The pointer is part of the polled condition because the view may not exist until the saver
    // is activated.
    QTRY_VERIFY_WITH_TIMEOUT(window->saverView() && window->saverView()->isVisible(), MessageWaitMs);
    SaverView *saver = window->saverView();
    // The saver must be a top-level window above the others, not a child drawn inside the main
    // window.
    QVERIFY(saver->isWindow());
    QVERIFY(saver->windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(QTest::qWaitForWindowExposed(saver));
    const QImage shown = saver->grab().toImage();
    QCOMPARE(shown.pixelColor(shown.width() / 2, shown.height() / 2), QColor("#ff00ff"));

    // The waking touch tells the supervisor and operates nothing under it.
    m_messages.clear();
    // The list was emptied just before, so first() is the message this click caused. The view is
    // already hidden at that point, before the supervisor has answered.
    QTest::mouseClick(saver->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(400, 240));
    QTRY_VERIFY_WITH_TIMEOUT(!m_messages.isEmpty(), MessageWaitMs);
    QCOMPARE(m_messages.first().first, QStringLiteral("deleteSaver"));
    QVERIFY(!saver->isVisible());

    send(QStringLiteral("screenSaverDisabled"));
    // One signal for the whole run, although a touch hid the view first and the supervisor's
    // message came after it.
    QTRY_COMPARE_WITH_TIMEOUT(deactivated.count(), 1, MessageWaitMs);
    QCOMPARE(window->currentScreenId(), 1);

    // A second saver run shows the same view again.
    send(QStringLiteral("screenSaverActivated"));
    QTRY_VERIFY_WITH_TIMEOUT(saver->isVisible(), MessageWaitMs);
    // The same pointer as before: the view is hidden between runs and not destroyed, so it can be
    // used again.
    QCOMPARE(window->saverView(), saver);
}

void tst_RuntimeSupervisorMessages::panelActionsAskTheSupervisor()
{
    MainWindow *window = open(QJsonObject());
    QVERIFY(window);
    QTRY_VERIFY_WITH_TIMEOUT(m_supervisor->hasClient(), MessageWaitMs);
    window->OpenControlPanel();
    window->CalibrateTouchScreen();
    window->CloseScreenSaver();   // no saver shown: nothing to close
    // The flag alone makes CloseScreenSaver() ask the supervisor; no saver is really on the
    // display. If the call before it had sent something too, the list below would hold
    // "deleteSaver" twice.
    HMIMetaInfo::setScreenSaverVisible(true);
    window->CloseScreenSaver();
    QTRY_VERIFY_WITH_TIMEOUT(!m_messages.isEmpty() && m_messages.last().first == QLatin1String("deleteSaver"), MessageWaitMs);
    QStringList names;
    for (const Message &message : qAsConst(m_messages))
        names << message.first;
    // Starting at the first action drops whatever the window sent at connection.
    QCOMPARE(names.mid(names.indexOf(QStringLiteral("openControlPanel"))),
             QStringList({ "openControlPanel", "calibrateTouchScreen", "deleteSaver" }));
}

// The lower limit of 290 leaves 10 ms of slack for timers. An argument that is negative or no
// number must return within 100 ms.
void tst_RuntimeSupervisorMessages::delayKeepsTheLoopRunning_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<int>("minimumMs");
    QTest::addColumn<int>("maximumMs");

    QTest::newRow("300 ms") << "300" << 290 << 5000;
    QTest::newRow("negative") << "-5" << 0 << 100;
    QTest::newRow("not a number") << "soon" << 0 << 100;
}

void tst_RuntimeSupervisorMessages::delayKeepsTheLoopRunning()
{
    QFETCH(QString, argument);
    QFETCH(int, minimumMs);
    QFETCH(int, maximumMs);
    MainWindow *window = open(QJsonObject());
    QVERIFY(window);

    // The screens' timers and the channel keep running during the delay.
    int ticks = 0;
    // The ticker can fire only while Delay() runs an event loop; a plain sleep would leave the
    // count at 0.
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, this, [&ticks] { ++ticks; });
    ticker.start(20);

    QElapsedTimer clock;
    clock.start();
    window->Delay(argument);
    const qint64 elapsed = clock.elapsed();
    QVERIFY2(elapsed >= minimumMs && elapsed <= maximumMs, qPrintable(QString::number(elapsed)));
    if (minimumMs > 0) {
        // 300 ms at one tick per 20 ms makes about 15 ticks, and asking for 5 leaves room on a
        // loaded machine. The rows with no minimum return at once and have no ticks to count.
        QVERIFY2(ticks >= 5, qPrintable(QString::number(ticks)));
    }
}

// The argument counts ports from 0 and the ini key from 1, so port 1 ends up in
// "connect/com2_slave"; a second part of 1 means slave. An invalid QVariant marks a row after
// which the key must be absent, because the port does not exist or the third part is missing.
void tst_RuntimeSupervisorMessages::changeModbusMode_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value");

    QTest::newRow("port 1 slave") << "1,1,0" << "connect/com2_slave" << QVariant(true);
    QTest::newRow("port 0 master") << "0,0,0" << "connect/com1_slave" << QVariant(false);
    QTest::newRow("port 3 is no port") << "3,1,0" << "connect/com4_slave" << QVariant();
    QTest::newRow("negative port") << "-1,1,0" << "connect/com0_slave" << QVariant();
    QTest::newRow("two parts") << "1,1" << "connect/com2_slave" << QVariant();
}

void tst_RuntimeSupervisorMessages::changeModbusMode()
{
    QFETCH(QString, argument);
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    MainWindow *window = open(QJsonObject());
    QVERIFY(window);
    window->ChangeModbusMode(argument);
    const QVariant stored = RuntimeIni::open(m_project->path())->value(key);
    // Validity is compared first: toBool() of an invalid QVariant is false, so a key that was not
    // written would otherwise pass for a stored master setting.
    QCOMPARE(stored.isValid(), value.isValid());
    if (value.isValid())
        QCOMPARE(stored.toBool(), value.toBool());
}

// The payload is the reader's number, a space and the card's data. bob and cid share "5555", so
// neither is logged on and a box says so; "9q8w7e" fits nobody and raises no box. dee's card is
// refused with a box although the password matches. An empty tagText means that the tag is not
// looked at.
void tst_RuntimeSupervisorMessages::readerLogsOneUserOn_data()
{
    QTest::addColumn<QString>("payload");
    QTest::addColumn<QString>("tagText");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QStringList>("boxTexts");

    QTest::newRow("one user's card") << "2 4711" << "4711" << "ann" << QStringList();
    QTest::newRow("two users' card") << "2 5555" << "5555" << "" << QStringList({ "Duplicate login user" });
    QTest::newRow("nobody's card") << "2 9q8w7e" << "9q8w7e" << "" << QStringList();
    QTest::newRow("reader without logon") << "1 4711" << "" << "" << QStringList();
    QTest::newRow("default password card") << "2 583920" << "583920" << ""
                                           << QStringList({ "Replace the default password at the logon dialog first!" });
}

void tst_RuntimeSupervisorMessages::readerLogsOneUserOn()
{
    QFETCH(QString, payload);
    QFETCH(QString, tagText);
    QFETCH(QString, user);
    QFETCH(QStringList, boxTexts);
    constexpr int ReaderTag = 21;
    UserModel::setDerivationCost(1000);
    const auto account = [](int id, const char *name, const char *password) {
        return QJsonObject{ { "id", id }, { "name", name }, { "password", password }, { "group", 1 },
                            { "logoff", 0 }, { "grade", id }, { "changeable", true } };
    };
    const QJsonObject extra{
        { "tags", QJsonObject{ { "records", QJsonArray{ QJsonObject{
                      { "id", ReaderTag }, { "name", "Card" }, { "type", "string" }, { "connection", 0 },
                      { "address", "1#300#-1" }, { "byteLength", 20 } } } } } },
        { "alwaysActiveTags", QJsonArray{ ReaderTag } },
        { "users", QJsonObject{ { "groups", QJsonArray{ QJsonObject{ { "id", 1 }, { "rights", 1 } } } },
                                { "list", QJsonArray{ account(1, "ann", "4711"), account(2, "bob", "5555"),
                                                      account(3, "cid", "5555"),
                                                      account(4, "dee", "583920") } } } },
    };
    // Reader 2 is switched on, tied to the tag and allowed to log users on. Logon is off for
    // reader 1, so the same "4711" that logs ann on at reader 2 must do nothing there.
    MainWindow *window = open(QJsonObject{ { "PrintSettings/SetUsbConnectOpen", "true" },
                                           { "PrintSettings/Device2State", "true" },
                                           { "PrintSettings/Device2TagId", QString::number(ReaderTag) },
                                           { "PrintSettings/OpenLogon1", "false" },
                                           { "PrintSettings/OpenLogon2", "true" } },
                              extra);
    QVERIFY(window);
    QTRY_VERIFY_WITH_TIMEOUT(m_supervisor->hasClient(), MessageWaitMs);
    QSignalSpy logons(userModel(), &UserModel::logon);

    // A card's data may be a password: no line of the program may hold it.
    static QStringList lines;
    // The list is static because a message handler is a plain function pointer, which a lambda can
    // give only without captures. Being static it still holds the previous row's lines, hence the
    // clear.
    lines.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext &, const QString &line) { lines.append(line); });
    // A failing check returns from the test at once, and the guard puts the old handler back on
    // those paths. On the normal path this is done by hand further down and the guard is
    // dismissed.
    auto restore = qScopeGuard([previous] { qInstallMessageHandler(previous); });

    // Must exist before the message is sent: the box is modal and waits for an answer.
    ModalAcceptor operatorHand;
    send(QStringLiteral("UsbIdToReadData"), payload.toLatin1());
    // The tag takes the card's data even when nobody is logged on, as in the "9q8w7e" row.
    if (!tagText.isEmpty())
        QTRY_COMPARE_WITH_TIMEOUT(HMIService::getHMIService()->tagValue(ReaderTag).toString(), tagText, MessageWaitMs);
    if (!boxTexts.isEmpty())
        QTRY_COMPARE_WITH_TIMEOUT(operatorHand.seen().size(), 1, MessageWaitMs);
    // A marker message behind it: the reader's data has been handled.
    send(QStringLiteral("BlackLightChange"), intPayload(41));
    // Once 41 is in the register, the reader's message before it has been handled. Without this
    // wait the rows that expect no logon could pass simply by looking too early.
    QTRY_COMPARE_WITH_TIMEOUT(registerWord(9192), 41, MessageWaitMs);
    QCOMPARE(userModel()->currentUserName(), user);
    QCOMPARE(logons.count(), user.isEmpty() ? 0 : 1);
    qInstallMessageHandler(previous);
    restore.dismiss();
    // Shows that the capture did see this message being logged; with an empty list the next check
    // would pass without proving anything.
    QVERIFY(!lines.filter(QStringLiteral("UsbIdToReadData")).isEmpty());
    // mid(2) takes off the reader's number and the space, so "2 4711" is searched for as "4711".
    QVERIFY2(lines.filter(payload.mid(2)).isEmpty(), qPrintable(lines.filter(payload.mid(2)).join('|')));
    QCOMPARE(operatorHand.seen().size(), boxTexts.size());
    if (!boxTexts.isEmpty()) {
        QCOMPARE(operatorHand.seen().first().title, QStringLiteral("Logon"));
        QVERIFY(operatorHand.seen().first().texts.contains(boxTexts.first()));
    }
}

void tst_RuntimeSupervisorMessages::noRetainedWriteAfterPoweroff_data()
{
    QTest::addColumn<int>("deviceType");

    QTest::newRow("plain board") << 2;
    QTest::newRow("A40i") << 110;
}

// Stores a retained value through the periodic slot, announces the power-off, changes the value
// and runs the slot again: the file must stay byte for byte the same.
void tst_RuntimeSupervisorMessages::noRetainedWriteAfterPoweroff()
{
    QFETCH(int, deviceType);
    HMIMetaInfo::setDeviceType(deviceType);
    MainWindow *window = open(QJsonObject());
    QVERIFY(window);
    QTRY_VERIFY_WITH_TIMEOUT(m_supervisor->hasClient(), MessageWaitMs);
    const QString rwFile = RetainedDataFile::defaultDirectory() + QStringLiteral("/rw.dat");
    // A file left by an earlier row would make the "before" check pass without the tick having
    // written anything.
    QFile::remove(rwFile);
    const auto retainWord = [](qint16 value) {
        RegAddr addr;
        addr.area = 2;
        addr.address = 20;
        addr.count = 1;
        HMIService::getHMIService()->writeInternalRegisters(addr, &value, int(sizeof value), false);
    };
    // Calls the periodic slot directly, so the test does not wait for its timer. invokeMethod()
    // returns false when no slot of that name exists, which the check reports.
    const auto tick = [window] { QVERIFY(QMetaObject::invokeMethod(window, "slot_timeout10s", Qt::DirectConnection)); };
    const auto stored = [&rwFile] {
        QFile file(rwFile);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };

    retainWord(41);
    tick();
    const QByteArray before = stored();
    QVERIFY2(!before.isEmpty(), "the tick stores retained data");

    send(QStringLiteral("Poweroff"));
    QTRY_VERIFY_WITH_TIMEOUT(!HMIMetaInfo::rwRetain(), MessageWaitMs);
    // The value has to change: with 41 still in place, a forbidden write would produce the same
    // bytes and go unnoticed.
    retainWord(42);
    tick();
    QCOMPARE(stored(), before);
}

void tst_RuntimeSupervisorMessages::delayHoldsOperatorInput()
{
    MainWindow *window = open(QJsonObject());
    QVERIFY(window);
    // A window separate from the main window, so the test shows that the delay holds input for
    // other windows of the application too.
    QWidget target;
    target.resize(100, 100);
    target.show();
    QVERIFY(QTest::qWaitForWindowExposed(&target));
    int presses = 0;
    // Counts the presses that are delivered to the target and returns false, so they still go on
    // to it.
    struct PressCounter : QObject
    {
        int *count;
        explicit PressCounter(int *c) : count(c) {}
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::MouseButtonPress)
                ++*count;
            return false;
        }
    } counter(&presses);
    target.installEventFilter(&counter);

    // The operator presses while the delay runs: the press waits for its end.
    int pressesDuringDelay = -1;
    // The press is queued through the platform interface, as input from a real device is. QTest's
    // mouse functions for widgets deliver straight to the widget and would bypass the queue that
    // Delay() holds back.
    QTimer::singleShot(50, &target, [&target] {
        QWindow *handle = target.windowHandle();
        QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::AsynchronousDelivery>(
            handle, QPointF(10, 10), handle->mapToGlobal(QPoint(10, 10)), Qt::LeftButton, Qt::LeftButton,
            QEvent::MouseButtonPress);
    });
    // Sampled 200 ms after the press and 150 ms before the delay's end. The variable starts at -1,
    // so a timer that did not fire during the delay fails the comparison with 0.
    QTimer::singleShot(250, &target, [&] { pressesDuringDelay = presses; });
    window->Delay(QStringLiteral("400"));
    QCOMPARE(pressesDuringDelay, 0);
    // The press was held back and not dropped: it arrives exactly once after the delay.
    QTRY_COMPARE_WITH_TIMEOUT(presses, 1, MessageWaitMs);
}

void tst_RuntimeSupervisorMessages::quitAsksFirst_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<QString>("property");

    QTest::newRow("reboot refused") << "Reboot" << false << "";
    QTest::newRow("power-off refused") << "Shutdown" << false << "";
    QTest::newRow("reboot confirmed") << "Reboot" << true << "reboot";
    QTest::newRow("power-off confirmed") << "Shutdown" << true << "shutdown";
}

void tst_RuntimeSupervisorMessages::quitAsksFirst()
{
    QFETCH(QString, action);
    QFETCH(bool, confirm);
    QFETCH(QString, property);
    // qApp outlives the rows, and a confirmed one leaves its property set, so both are put back
    // before the next action.
    qApp->setProperty("reboot", false);
    qApp->setProperty("shutdown", false);
    MainWindow *window = open(QJsonObject());
    QVERIFY(window);
    QTRY_VERIFY_WITH_TIMEOUT(m_supervisor->hasClient(), MessageWaitMs);
    bool quitAsked = false;
    auto connection = connect(qApp, &QCoreApplication::aboutToQuit, this, [&quitAsked] { quitAsked = true; });
    {
        ModalAcceptor operatorHand(confirm ? ModalAcceptor::Accept : ModalAcceptor::Reject);
        // The row's word is also the name of the method. The direct call returns after the box has
        // been answered, so the box can be checked without waiting.
        QVERIFY(QMetaObject::invokeMethod(window, action.toLatin1().constData(), Qt::DirectConnection));
        QCOMPARE(operatorHand.seen().size(), 1);
        QCOMPARE(operatorHand.seen().first().title, QStringLiteral("PanelRuntime"));
    }
    // The lambda writes to a local variable, so the connection must not outlive this function.
    disconnect(connection);
    // A refused row has an empty property name, so both flags must be false; a confirmed row must
    // set its own flag and leave the other alone.
    QCOMPARE(qApp->property("reboot").toBool(), property == QLatin1String("reboot"));
    QCOMPARE(qApp->property("shutdown").toBool(), property == QLatin1String("shutdown"));
    if (confirm) {
        QVERIFY(window->isHidden());
        // The quit is asked of the application's loop: it ends. (Run here,
        // it also leaves the application able to run loops again.)
        bool timedOut = false;
        // If no quit were pending, exec() would not return. The timer ends it after ten seconds,
        // and the flag turns that into a failure.
        QTimer safety;
        safety.setSingleShot(true);
        connect(&safety, &QTimer::timeout, qApp, [&timedOut] { timedOut = true; QCoreApplication::quit(); });
        safety.start(MessageWaitMs);
        QCoreApplication::exec();
        QVERIFY2(!timedOut, "the event loop kept running");
        QTRY_VERIFY_WITH_TIMEOUT(!m_messages.isEmpty() && m_messages.last().first == QLatin1String("deleteSaver"), MessageWaitMs);
    } else {
        QVERIFY(!quitAsked);
        for (const Message &message : qAsConst(m_messages))
            QVERIFY(message.first != QLatin1String("deleteSaver"));
    }
}

// The supervisor's IoT messages and SetNetMode reach the module's double as
// frames on A40i IoT panels only.
void tst_RuntimeSupervisorMessages::iotModuleMessages_data()
{
    // A frame is written the way the double reports it, with "none" for no frame. The mode 3
    // arrives as 03000000, four bytes with the lowest first. Link mode change and module reboot
    // are expected to give the same frame.
    QTest::addColumn<int>("deviceType");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("frame");
    QTest::newRow("link mode change") << 122 << "LinkModChange" << "frame 0 0xCA05 1 02";
    QTest::newRow("module reboot") << 122 << "RebootIot" << "frame 0 0xCA05 1 02";
    QTest::newRow("wait acknowledgement") << 122 << "WaitIOTArk" << "frame 0 0xCA20 1 01";
    QTest::newRow("network mode") << 122 << "SetNetMode 3" << "frame 0 0xCA02 1 03000000";
    QTest::newRow("no module: reboot") << 2 << "RebootIot" << "none";
    QTest::newRow("no module: network mode") << 2 << "SetNetMode 3" << "none";
}

void tst_RuntimeSupervisorMessages::iotModuleMessages()
{
    QFETCH(int, deviceType);
    QFETCH(QString, message);
    QFETCH(QString, frame);
    PeerProcess module(QStringLiteral("/usr/bin/python3"), { QStringLiteral(PANEL_IOT_MODULE_DOUBLE) });
    QVERIFY(module.start());
    // Port 0 lets the system pick a free port for the panel, and the module's port is what follows
    // the first space of the double's ready line. Both are set before the window is built and
    // removed once it is connected, so that later tests do not inherit them.
    qputenv("PANEL_IOT_PORT", "0");
    qputenv("PANEL_IOT_MODULE_PORT", module.readyLine().section(QLatin1Char(' '), 1).toLatin1());
    HMIMetaInfo::setDeviceType(deviceType);
    QVERIFY(open(QJsonObject()));
    QTRY_VERIFY_WITH_TIMEOUT(m_supervisor->hasClient(), MessageWaitMs);
    qunsetenv("PANEL_IOT_PORT");
    qunsetenv("PANEL_IOT_MODULE_PORT");
    const quint16 panelPort = UdpServer::instance()->localPort();
    // The panel has a UDP port exactly when the device type is 122; on type 2 it must stay closed.
    QCOMPARE(panelPort != 0, deviceType == 122);
    // The panel's port was chosen by the system, so the double has to be told where to find it.
    if (panelPort)
        QCOMPARE(module.request(QStringLiteral("panel %1").arg(panelPort)), QStringLiteral("ok"));
    // The network mode is set by a call on the window and not by a supervisor message; section()
    // cuts the "3" out of "SetNetMode 3".
    if (message.startsWith(QLatin1String("SetNetMode")))
        m_window->SetNetMode(message.section(QLatin1Char(' '), 1));
    else
        send(message);
    // The module's frames, the start-up notice aside, while the window's loop runs.
    QString got = QStringLiteral("none");
    // That no frame comes can be shown only by waiting, so those rows listen for a full second.
    // The others stop at the first frame that counts, and a frame in a "none" row ends the loop
    // and fails the comparison.
    QDeadlineTimer deadline(frame == QLatin1String("none") ? 1000 : MessageWaitMs);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        const QString next = module.request(QStringLiteral("next 20"));
        if (next != QLatin1String("none") && !next.startsWith(QLatin1String("frame 0 0xCAA0"))) {
            got = next;
            break;
        }
    }
    QCOMPARE(got, frame);
}

QTEST_MAIN(tst_RuntimeSupervisorMessages)
#include "tst_RuntimeSupervisorMessages.moc"
