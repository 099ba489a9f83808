// The IoT status page through the supervisor on a display of its own, driven
// with xdotool, on an A40i IoT panel whose runtime is linked to the IoT module
// double: the module reads and subscribes to the IoT tags' present values
// before their screen was ever shown, the APN item asks before it restores
// and says how the send went, the module's values and an error reach the
// page, the value view asks the module to wait, and "Reboot Mod" reboots it
// after a yes.

#include "FreePort.h"
#include "OwnXvfb.h"
#include "PeerProcess.h"
#include "ScreenText.h"
#include "SupervisedDemo.h"
#include "TestTimeScale.h"
#include "UtilsHelper.h"
#include "XdoDisplay.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <QProcess>
#include <QtTest>

#include <cstdio>

namespace {

const int WaitMs = scaledMs(20000);
// The demo's start screen: "Settings"; the menu's "FaultSummary" (third row,
// third column on a panel with Ethernet and an identity); the page's buttons
// (no "SIM Status" without a 4G module) and the question's Yes.
const QPoint kStartToSettings(755, 342);
// The demo's way to its "IoT" screen, the Wi-Fi item's "Flush", the APN
// item's "Restore Default Settings" and the screens' "Back".
const QPoint kStartToMore(755, 430);
const QPoint kMoreToMore2(645, 305);
const QPoint kMore2ToIot(105, 95);
const QPoint kIotFlush(268, 302);
const QPoint kIotApnRestore(454, 429);
const QPoint kScreenBack(755, 438);
const QPoint kMenuFaultSummary(402, 330);
const QPoint kRebootMod(110, 440);
const QPoint kSysValue(300, 440);
const QPoint kErrorStatus(490, 440);
const QPoint kLinkStatus(688, 440);
const QPoint kQuestionYes(337, 220);
// The screens' titles: what tells one screen from another.
const QRect kTitle(0, 0, 420, 60);
const QRect kIotValue620(592, 106, 166, 40);
const QRect kIotValue621(592, 206, 166, 40);
// The status page's cells: the notice, the value view's value column beside
// each label (rows of 34 pixels under the title row), the error view's and
// the link view's first rows.
const QRect kNotice(20, 76, 760, 48);
QRect sysValue(int row, int column) { return QRect(column == 1 ? 200 : 560, 76 + 34 * row, 176, 30); }
const QRect kErrorCode(20, 102, 176, 48);
const QRect kErrorText(200, 102, 176, 48);
QRect firstLink(int column) { return QRect(20 + 240 * column, 103, 236, 28); }
// Where a message box of the runtime shows its text, centred on the panel.
const QRect kBoxArea(100, 100, 600, 280);

QByteArray pair(const QByteArray &name, const QByteArray &value)
{
    return char(name.size()) + name + char(value.size()) + value;
}

} // namespace

class tst_SupervisorIot : public QObject
{
    Q_OBJECT

private slots:
    void statusPage();

private:
    bool waitForLog(qint64 from, const QString &text);
    // Taps `at` until the screen's title changes and stays (a tap landing
    // while a screen is still being built is lost); true when the title then
    // is `expected` (any other, when none is given). The title reached goes
    // to `reached`.
    bool switchScreen(const QPoint &at, const QImage &expected = QImage(), QImage *reached = nullptr);
    // Waits for a frame of `command` from the panel at the double, skipping
    // the others (start-up notices, heartbeats).
    bool waitForFrame(PeerProcess &module, const QString &command, QString *frame = nullptr, int waitMs = WaitMs);
    // Clicks `at` until the panel sends a frame of `command` (a click landing
    // while the page is still busy is lost on a loaded machine; an operator
    // taps again).
    bool clickUntilFrame(PeerProcess &module, const QPoint &at, const QString &command, QString *frame);
    // Clicks `at` until the log tells `text`.
    bool clickUntilLog(qint64 from, const QPoint &at, const QString &text);
    // Waits until the display reads `expected` in `area` (the page refreshes
    // every 5 s); what it read last goes to `read`.
    static bool waitForText(const QRect &area, const QString &expected, QString *read);
    // Waits until a box whose text holds `words` shows, then closes it with
    // Return (its OK); the box's text as read goes to `read`.
    bool answerBox(const QString &words, QString *read);

    QString m_logFile;
};

bool tst_SupervisorIot::waitForLog(qint64 from, const QString &text)
{
    return QTest::qWaitFor([&] { return readText(m_logFile).mid(int(from)).contains(text); }, WaitMs);
}

namespace {

// A title seen in the middle of a screen's first paint is not yet the
// screen's: it counts once two grabs a moment apart agree.
QImage settledTitle()
{
    QImage title = grabDisplay().copy(kTitle);
    for (QDeadlineTimer settled(WaitMs); !settled.hasExpired();) {
        QTest::qWait(scaledMs(400));
        const QImage again = grabDisplay().copy(kTitle);
        if (again == title)
            break;
        title = again;
    }
    return title;
}

} // namespace

bool tst_SupervisorIot::switchScreen(const QPoint &at, const QImage &expected, QImage *reached)
{
    const QImage before = grabDisplay().copy(kTitle);
    // A tap is given again only while the title it was given on still shows
    // after a full wait: a second tap taken late would land on the next
    // screen (the start screen's "More" lies under the others' "Back").
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (!clickAt(at))
            return false;
        if (!QTest::qWaitFor([&] { return grabDisplay().copy(kTitle) != before; }, WaitMs))
            continue;
        const QImage title = settledTitle();
        if (reached)
            *reached = title;
        QTest::qWait(scaledMs(400));
        const bool right = expected.isNull() ? title != before : title == expected;
        if (!right) {
            saveGrab(grabDisplay(), QStringLiteral("iot_switch_failed.png"));
            saveGrab(title, QStringLiteral("iot_switch_reached.png"));
            if (!expected.isNull())
                saveGrab(expected, QStringLiteral("iot_switch_expected.png"));
        }
        return right;
    }
    saveGrab(grabDisplay(), QStringLiteral("iot_switch_failed.png"));
    return false;
}

bool tst_SupervisorIot::waitForFrame(PeerProcess &module, const QString &command, QString *frame, int waitMs)
{
    QDeadlineTimer deadline(waitMs);
    while (!deadline.hasExpired()) {
        const QString next = module.request(QStringLiteral("next 200"));
        if (next.section(QLatin1Char(' '), 2, 2) == command) {
            if (frame)
                *frame = next;
            return true;
        }
        QCoreApplication::processEvents();
    }
    return false;
}

bool tst_SupervisorIot::clickUntilFrame(PeerProcess &module, const QPoint &at, const QString &command, QString *frame)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (!clickAt(at))
            return false;
        if (waitForFrame(module, command, frame, WaitMs / 2))
            return true;
    }
    return false;
}

bool tst_SupervisorIot::clickUntilLog(qint64 from, const QPoint &at, const QString &text)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (!clickAt(at))
            return false;
        if (QTest::qWaitFor([&] { return readText(m_logFile).mid(int(from)).contains(text); }, WaitMs / 2))
            return true;
    }
    return false;
}

bool tst_SupervisorIot::waitForText(const QRect &area, const QString &expected, QString *read)
{
    const bool shown = QTest::qWaitFor([&] { return (*read = screenText(grabDisplay(), area)) == expected; }, WaitMs);
    if (!shown)
        saveGrab(grabDisplay(), QStringLiteral("iot_text_failed.png"));
    return shown;
}

bool tst_SupervisorIot::answerBox(const QString &words, QString *read)
{
    QDeadlineTimer deadline(WaitMs);
    do {
        QTest::qWait(scaledMs(500));
        *read = screenText(grabDisplay(), kBoxArea);
    } while (!read->contains(words) && !deadline.hasExpired());
    if (!read->contains(words))
        return false;
    saveGrab(grabDisplay(), QStringLiteral("iot_box.png"));
    if (!xdotool({ QStringLiteral("key"), QStringLiteral("Return") }))
        return false;
    return QTest::qWaitFor([&words] { return !screenText(grabDisplay(), kBoxArea).contains(words); }, WaitMs);
}

void tst_SupervisorIot::statusPage()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    SupervisedDemo demo;
    DeviceIdentify identity;
    identity.deviceType = 122;
    QVERIFY(UtilsHelper::setDeviceIdentify(identity));
    QVERIFY(demo.root.writeFile(QStringLiteral("/etc/noticeMsg"), "Module service: Monday"));
    PeerProcess module(QStringLiteral("/usr/bin/python3"), { QStringLiteral(PANEL_IOT_MODULE_DOUBLE) });
    QVERIFY2(module.start(), qPrintable(module.errorString()));
    const quint16 panelPort = freePort();
    QCOMPARE(module.request(QStringLiteral("panel %1").arg(panelPort)), QStringLiteral("ok"));
    // The runtime takes its model from the project: the demo built for an A40i IoT panel.
    QString error;
    QVERIFY2(demo.prepare(QStringLiteral(PANEL_DEMO_DESCRIPTION), &error, 0, 122), qPrintable(error));
    PeerProcess &simulator = *demo.simulator;
    qputenv("PANEL_IOT_PORT", QByteArray::number(panelPort));
    qputenv("PANEL_IOT_MODULE_PORT", module.readyLine().section(QLatin1Char(' '), 1).toLatin1());
    const bool started = demo.start(demo.root.filePath(QStringLiteral("/supervisor-diagnostics.txt")));
    qunsetenv("PANEL_IOT_PORT");
    qunsetenv("PANEL_IOT_MODULE_PORT");
    m_logFile = demo.logFile();
    QVERIFY2(started, qPrintable(demo.log()));
    // The runtime's link is up once its start-up notice reaches the module.
    QVERIFY2(waitForFrame(module, QStringLiteral("0xCAA0")), "no start-up notice from the panel");

    // The module's values (online, the SIM's) and its error 104; the status
    // page shows them back.
    const QByteArray balance = "88.50", used = "1.5G", remaining = "8.5G", moduleId = "MOD-7", customer = "ACME";
    const QByteArray values = QByteArray::fromHex("0000") + pair("$IOTLoginStatus", "1") + pair("$SimNum", "13800138000")
                              + pair("$AccountBalance", balance) + pair("$SimUsageFlow", used)
                              + pair("$SimRemainFlow", remaining) + pair("$SimModeID", moduleId)
                              + pair("$Customer", customer);
    QCOMPARE(module.request(QStringLiteral("send 21 0xCA0F 0 ") + values.toHex()), QStringLiteral("ok"));
    QVERIFY(waitForFrame(module, QStringLiteral("0xCB0F")));
    QCOMPARE(module.request(QStringLiteral("send 22 0xCA0D 0 6800010000000000000000")), QStringLiteral("ok"));
    QVERIFY(waitForFrame(module, QStringLiteral("0xCB0D")));
    QString frame;

    // Before the IoT screen was ever shown: a read of hr 620 answers the
    // controller's present value, valid, and a subscription uploads it.
    QCOMPARE(simulator.request(QStringLiteral("set hr 620 5151")), QStringLiteral("ok"));
    const QString text5151 = QString::fromLatin1(QByteArray("5151").toHex().toUpper());
    const QString present = QStringLiteral("0100" "6C020000" "0000" "01" "04" "02001F14" "0400") + text5151;
    QString answered;
    for (QDeadlineTimer deadline(WaitMs); answered != present && !deadline.hasExpired();) {
        QCOMPARE(module.request(QStringLiteral("send 11 0xCA16 0 0100" "6C020000")), QStringLiteral("ok"));
        QVERIFY2(waitForFrame(module, QStringLiteral("0xCB16"), &frame), "the read was not answered");
        answered = frame.section(QLatin1Char(' '), 4);
    }
    QCOMPARE(answered, present);
    const QByteArray early = QByteArray::fromHex("3C000000" "0100" "6C02000064000000");
    QCOMPARE(module.request(QStringLiteral("send 12 0xCA12 0 ") + early.toHex()), QStringLiteral("ok"));
    QVERIFY2(waitForFrame(module, QStringLiteral("0xCA13"), &frame), "no values after the subscription");
    QVERIFY2(frame.contains(QLatin1String("6C020000")) && frame.contains(QLatin1String("02001F14"))
                 && frame.contains(text5151),
             qPrintable(frame));

    // "More", "More 2", "IoT": the Wi-Fi item asks the module for a scan when
    // it is made and at "Flush"; the APN item's "Restore Default Settings"
    // asks, sends three empty texts and says it sent them.
    // The runtime answers before its start screen is drawn over the
    // supervisor's dark start-up screen. Each screen's title on the way in
    // is the one awaited on the way back.
    QVERIFY2(QTest::qWaitFor([] { return qGray(grabDisplay().pixel(5, 5)) > 160; }, SupervisedDemo::startWaitMs()),
             "the start screen did not show");
    QImage titles[3];
    titles[0] = settledTitle();
    QVERIFY2(switchScreen(kStartToMore, QImage(), &titles[1]), "\"More\" did not show");
    QVERIFY2(switchScreen(kMoreToMore2, QImage(), &titles[2]), "\"More 2\" did not show");
    QVERIFY2(switchScreen(kMore2ToIot), "\"IoT\" did not show");
    QVERIFY2(waitForFrame(module, QStringLiteral("0xCA18"), &frame), "no scan request from the Wi-Fi item");
    QTest::qWait(scaledMs(1500));
    saveGrab(grabDisplay(), QStringLiteral("iot_screen.png"));
    QVERIFY2(clickUntilFrame(module, kIotFlush, QStringLiteral("0xCA18"), &frame), "no scan request at \"Flush\"");
    QCOMPARE(frame.section(QLatin1Char(' '), 3), QStringLiteral("1 00"));
    QVERIFY(clickAt(kIotApnRestore));
    QString boxText;
    QVERIFY2(answerBox(QStringLiteral("Restore the default"), &boxText), qPrintable(boxText));
    QVERIFY2(waitForFrame(module, QStringLiteral("0xCA04"), &frame), "no APN frame");
    QCOMPARE(frame.section(QLatin1Char(' '), 3), QStringLiteral("1 000000"));
    QVERIFY2(answerBox(QStringLiteral("settings were sent"), &boxText), qPrintable(boxText));
    // The module subscribes to the demo's IoT tags (ids 620, 621 every
    // 100 ms): their values go up at once, and a change at the controller
    // goes up again.
    const QByteArray subscription = QByteArray::fromHex("3C000000" "0200" "6C02000064000000" "6D02000064000000");
    QCOMPARE(module.request(QStringLiteral("send 30 0xCA12 0 ") + subscription.toHex()), QStringLiteral("ok"));
    QVERIFY2(waitForFrame(module, QStringLiteral("0xCB12"), &frame), "the subscription was not answered");
    QVERIFY2(waitForFrame(module, QStringLiteral("0xCA13"), &frame), "no values after the subscription");
    QCOMPARE(simulator.request(QStringLiteral("set hr 620 4321")), QStringLiteral("ok"));
    bool changeSent = false;
    for (QDeadlineTimer deadline(WaitMs); !changeSent && !deadline.hasExpired();)
        changeSent = waitForFrame(module, QStringLiteral("0xCA13"), &frame) && frame.contains(QLatin1String("6C020000"))
                     && frame.contains(QLatin1String("E110"));
    QVERIFY2(changeSent, qPrintable(QStringLiteral("no upload of hr 620's 4321: ") + frame));
    // The module reads both tags (0xCA16: hr 620's 4321 comes back) and
    // writes 1234 to hr 621 (0xCA17): the controller holds it and the
    // screen's field shows it.
    QCOMPARE(module.request(QStringLiteral("send 31 0xCA16 0 0200" "6C020000" "6D020000")), QStringLiteral("ok"));
    QVERIFY2(waitForFrame(module, QStringLiteral("0xCB16"), &frame), "the read was not answered");
    const QString read = frame.section(QLatin1Char(' '), 4);
    QVERIFY2(read.startsWith(QLatin1String("0200" "6C020000")) && read.contains(QLatin1String("E110")), qPrintable(frame));
    QCOMPARE(module.request(QStringLiteral("send 32 0xCA17 0 0100" "6D020000" "04" "0200" "D204")), QStringLiteral("ok"));
    QVERIFY2(waitForFrame(module, QStringLiteral("0xCB17"), &frame), "the write was not answered");
    QCOMPARE(frame.section(QLatin1Char(' '), 4), QStringLiteral("0100" "6D020000" "00"));
    QTRY_COMPARE_WITH_TIMEOUT(simulator.request(QStringLiteral("get hr 621 1")), QStringLiteral("ok 1234"), WaitMs);
    QVERIFY2(QTest::qWaitFor([] { return screenText(grabDisplay(), kIotValue621) == QLatin1String("1234"); }, WaitMs),
             qPrintable(screenText(grabDisplay(), kIotValue621)));
    QCOMPARE(screenText(grabDisplay(), kIotValue620), QStringLiteral("4321"));
    saveGrab(grabDisplay(), QStringLiteral("iot_module_values.png"));
    for (int screen = 2; screen >= 0; --screen)
        QVERIFY2(switchScreen(kScreenBack, titles[screen]), qPrintable(QStringLiteral("the way back: screen %1").arg(screen)));
    QTest::qWait(scaledMs(1500));

    // "Settings", the password, the menu, "FaultSummary".
    const qint64 from = QFileInfo(m_logFile).size();
    // The log-in page comes up (a tap lost on a busy start screen is given
    // again; a slow page is waited for, never tapped over).
    bool asked = false;
    for (int attempt = 0; attempt < 2 && !asked; ++attempt) {
        QVERIFY(clickAt(kStartToSettings));
        asked = QTest::qWaitFor([] { return SupervisedDemo::showsSettingsPanel(grabDisplay()); }, WaitMs);
    }
    if (!asked)
        saveGrab(grabDisplay(), QStringLiteral("iot_settings_failed.png"));
    QVERIFY2(asked, qPrintable(QStringLiteral("the settings panel did not open: ") + readText(m_logFile).mid(int(from))));
    QVERIFY2(SupervisedDemo::logIn(), "no log-in page, or the password was not typed");
    QVERIFY2(waitForLog(from, QStringLiteral("settings panel: page 1")), qPrintable(readText(m_logFile).mid(int(from))));
    QTest::qWait(scaledMs(1000));
    saveGrab(grabDisplay(), QStringLiteral("iot_menu.png"));
    QVERIFY2(clickUntilLog(from, kMenuFaultSummary, QStringLiteral("settings panel: page 17")),
             qPrintable(readText(m_logFile).mid(int(from))));
    QString shown;
    QVERIFY2(waitForText(kNotice, QStringLiteral("Notice Module service: Monday"), &shown), qPrintable(shown));
    saveGrab(grabDisplay(), QStringLiteral("iot_notice.png"));

    // "Sys Value": the module is asked to wait; the values show from the
    // next refresh on.
    QVERIFY2(clickUntilFrame(module, kSysValue, QStringLiteral("0xCA20"), &frame), "no wait command at the module");
    QCOMPARE(frame.section(QLatin1Char(' '), 4), QStringLiteral("01"));
    // What the module sent, each in its cell; error 104 makes the run
    // status abnormal.
    const struct
    {
        int row;
        int column;
        QByteArray text;
    } shownValues[] = { { 1, 1, "Online" }, { 1, 3, "Abnormal" }, { 2, 1, moduleId }, { 6, 1, balance },
                        { 6, 3, used + '/' + remaining }, { 7, 3, customer } };
    for (const auto &value : shownValues) {
        QVERIFY2(waitForText(sysValue(value.row, value.column), QString::fromLatin1(value.text), &shown),
                 qPrintable(QStringLiteral("row %1, column %2: %3").arg(value.row).arg(value.column).arg(shown)));
    }
    saveGrab(grabDisplay(), QStringLiteral("iot_values.png"));

    // Error 104 as the module reported it.
    QVERIFY(clickAt(kErrorStatus));
    QVERIFY2(waitForText(kErrorCode, QStringLiteral("100104"), &shown), qPrintable(shown));
    QVERIFY2(waitForText(kErrorText, QStringLiteral("Can not get ip:Occur."), &shown), qPrintable(shown));
    saveGrab(grabDisplay(), QStringLiteral("iot_errors.png"));

    // The panel's connections as the runtime lists them for the module: the
    // demo's controller first, linked.
    QVERIFY(clickAt(kLinkStatus));
    const char *const link[] = { "Simulator", "127.0.0.1", "connected" };
    for (int column = 0; column < 3; ++column)
        QVERIFY2(waitForText(firstLink(column), QLatin1String(link[column]), &shown), qPrintable(shown));
    saveGrab(grabDisplay(), QStringLiteral("iot_links.png"));

    // "Reboot Mod", Yes: the module is restarted. The question is waited
    // for (its Yes area changes) before Yes is tapped; a tap lost on either
    // is given again.
    const QRect yesArea(kQuestionYes.x() - 30, kQuestionYes.y() - 12, 60, 24);
    QImage question;   // the Yes area while the question shows
    bool rebootSent = false;
    for (int attempt = 0; attempt < 3 && !rebootSent; ++attempt) {
        const QImage shown = grabDisplay().copy(yesArea);
        if (question.isNull() || shown != question) {
            QVERIFY(clickAt(kRebootMod));
            if (!QTest::qWaitFor([&] { return grabDisplay().copy(yesArea) != shown; }, WaitMs / 2))
                continue;
            QTest::qWait(scaledMs(500));
            question = grabDisplay().copy(yesArea);
            saveGrab(grabDisplay(), QStringLiteral("iot_reboot_question.png"));
        }
        QVERIFY(clickAt(kQuestionYes));
        rebootSent = waitForFrame(module, QStringLiteral("0xCA05"), &frame, WaitMs / 2);
    }
    QVERIFY2(rebootSent, "no reboot at the module");
    QCOMPARE(frame.section(QLatin1Char(' '), 4), QStringLiteral("02"));
}

int main(int argc, char **argv)
{
    OwnXvfb display("800x480x24");
    if (!display.isRunning()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    tst_SupervisorIot test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_SupervisorIot.moc"
