// The settings panel's number fields through the supervisor on a display of
// its own, as an operator meets them: a field double-tapped opens the number
// panel (narrow, four keys a row), the second tap types nothing, the digits
// are tapped on the panel's own keys, Enter and Apply store exactly them.

#include "ChildProcess.h"
#include "ClientRemoteCall.h"
#include "DemoProject.h"
#include "FreePort.h"
#include "OwnXvfb.h"
#include "PanelInstall.h"
#include "PanelRootDir.h"
#include "PeerProcess.h"
#include "ScreenText.h"
#include "SupervisedPanel.h"
#include "TestTimeScale.h"
#include "XdoDisplay.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QSettings>
#include <QtTest>

#include <cstdio>
#include <memory>

namespace {

const int StartWaitMs = scaledMs(90000);
const int WaitMs = scaledMs(20000);
// The demo's start screen: "Settings"; on the pages, Apply.
const QPoint kStartToSettings(755, 342);
// "Static IP Address" on the NetWork page.
const QPoint kStaticAddressing(120, 120);
const QColor kPanelGround(0xa8, 0xb0, 0xbc);
// The text panel is ten keys wide; the number panel four.
const int kNumberPanelWidest = 400;
// The keyboard's words of a refused key: white on this red.
const QColor kRefusalRed(0xc6, 0x28, 0x28);
const QColor kTipYellow(0xff, 0xff, 0xdc);

int pixelsOf(const QImage &image, const QRect &area, const QColor &colour)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            count += image.pixelColor(x, y) == colour ? 1 : 0;
    }
    return count;
}

// The box of the keyboard's ground colour on the display; empty without one.
QRect keyboardIn(const QImage &image)
{
    QRect box;
    for (int y = 0; y < image.height(); y += 2) {
        for (int x = 0; x < image.width(); x += 2) {
            if (image.pixelColor(x, y) == kPanelGround)
                box |= QRect(x, y, 2, 2);
        }
    }
    return box.width() > 100 && box.height() > 100 ? box : QRect();
}

// The runs of a line through the panel that are not its ground: its keys
// (and, going up, its input line), each as its middle, in the order walked.
QList<int> keyMiddles(const QImage &image, QPoint from, QPoint step, int count)
{
    QList<int> middles;
    int start = -1;
    for (int i = 0; i < count; ++i) {
        const QPoint p = from + step * i;
        const bool key = image.pixelColor(p) != kPanelGround;
        const int at = step.x() != 0 ? p.x() : p.y();
        if (key && start < 0)
            start = at;
        if ((!key || i == count - 1) && start >= 0) {
            if (qAbs(at - start) > 20)
                middles.append((at + start) / 2);
            start = -1;
        }
    }
    return middles;
}

// The row of the panel's parts through `at` (its input line with what lies
// beside it): up and down from `at` as far as the panel's ground is not met.
QRect panelRowAt(const QImage &image, const QRect &panel, QPoint at)
{
    int top = at.y();
    while (top > panel.top() && image.pixelColor(at.x(), top - 1) != kPanelGround)
        --top;
    int bottom = at.y();
    while (bottom < panel.bottom() && image.pixelColor(at.x(), bottom + 1) != kPanelGround)
        ++bottom;
    return QRect(panel.left(), top, panel.width(), bottom - top + 1);
}

// The part of `row` left of the first column that holds `colour`; the whole
// row without it.
QRect leftOf(const QImage &image, const QRect &row, const QColor &colour)
{
    for (int x = row.left(); x <= row.right(); ++x) {
        for (int y = row.top(); y <= row.bottom(); ++y) {
            if (image.pixelColor(x, y) == colour)
                return QRect(row.left(), row.top(), x - row.left(), row.height());
        }
    }
    return row;
}

// The white boxes of a page (its entry fields), top to bottom: each found at
// its top row, a white run of 150 pixels under the field's frame, a row with
// no white along the run (the white under a text's letters has white beside
// them above).
QList<QRect> fieldsIn(const QImage &image)
{
    const QColor white(Qt::white);
    const auto framed = [&](int right, int y) {
        for (int x = right - 149; x <= right; ++x) {
            if (image.pixelColor(x, y - 1) == white)
                return false;
        }
        return true;
    };
    QList<QRect> fields;
    for (int y = 60; y < image.height(); ++y) {
        int run = 0;
        for (int x = 0; x < image.width(); ++x) {
            run = image.pixelColor(x, y) == white ? run + 1 : 0;
            if (run == 150 && framed(x, y))
                fields.append(QRect(x - 149, y, 150, 20));
        }
    }
    return fields;
}

} // namespace

class tst_SupervisorSettingsKeypad : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void numberFieldTakesTheNumberPanel_data();
    void numberFieldTakesTheNumberPanel();
    void refusedEntryLeavesTheValue_data();
    void refusedEntryLeavesTheValue();
    void cleanup();

private:
    bool waitForLog(qint64 from, const QString &text);
    QString failure(const QString &what, const QString &grab);

    std::unique_ptr<PanelRootDir> m_root;
    std::unique_ptr<PanelInstall> m_install;
    std::unique_ptr<PeerProcess> m_simulator;
    std::unique_ptr<TestSupervisor> m_supervisor;
    QString m_logFile;
    QString m_runtimeIni;
};

bool tst_SupervisorSettingsKeypad::waitForLog(qint64 from, const QString &text)
{
    return QTest::qWaitFor([&] { return readText(m_logFile).mid(int(from)).contains(text); }, WaitMs);
}

QString tst_SupervisorSettingsKeypad::failure(const QString &what, const QString &grab)
{
    saveGrab(grabDisplay(), grab);
    return QStringLiteral("%1 (the display: screenshots/%2)").arg(what, grab);
}

void tst_SupervisorSettingsKeypad::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    m_root = std::make_unique<PanelRootDir>();
    m_install = std::make_unique<PanelInstall>(*m_root);
    QVERIFY(installSupervisedPanel(*m_root, *m_install));
    m_simulator = std::make_unique<PeerProcess>(PeerProcess::testProgram(QStringLiteral("ModbusSimulator")),
                                                QStringList{ QStringLiteral("--tcp"), QStringLiteral("0") });
    QVERIFY2(m_simulator->start("ready"), qPrintable(m_simulator->errorString()));
    const quint16 controllerPort = quint16(m_simulator->readyLine().section(' ', -1).toInt());
    QString error;
    QVERIFY2(buildDemoProject(QStringLiteral(PANEL_DEMO_DESCRIPTION), m_install->projectFolder(), controllerPort, &error),
             qPrintable(error));
    QVERIFY(m_install->useTestPanelSettings());
    m_runtimeIni = QDir(m_install->projectFolder()).filePath(QStringLiteral("runtime.ini"));
    {
        QSettings ini(m_runtimeIni, QSettings::IniFormat);
        ini.setValue(QStringLiteral("password/local"), QStringLiteral("1"));
        // No saver while the test taps.
        ini.setValue(QStringLiteral("ScreenSaver/SCRWaitTime"), 30);
        ini.setValue(QStringLiteral("ScreenSaver/BLWaitTime"), 40);
        // The time-server client, once a row switches it on, asks only
        // loopback, on a port where nobody answers.
        ini.setValue(QStringLiteral("NTP/Enable"), false);
        ini.setValue(QStringLiteral("NTP/ServerAdress"), QStringLiteral("127.0.0.1"));
    }
    qputenv("PANEL_NTP_PORT", QByteArray::number(freePort()));
    const quint16 serverPort = freePort();
    m_supervisor = std::make_unique<TestSupervisor>(*m_install, serverPort, 0);
    QVERIFY(m_supervisor->started());
    m_logFile = m_root->filePath(QStringLiteral("/logs/PanelAutoStart/PanelAutoStart.txt"));
    const ClientRemoteCall client(serverPort, 1000);
    QTRY_VERIFY2_WITH_TIMEOUT(childPid(m_supervisor->process.processId(), "PanelRuntime") != 0 && client.checkRuntimeStatus(),
                              qPrintable(readText(m_logFile)), StartWaitMs);
    QTest::qWait(scaledMs(3000));

    // "Settings", the password, the menu.
    const qint64 from = QFileInfo(m_logFile).size();
    QVERIFY(clickAt(kStartToSettings));
    QTest::qWait(scaledMs(2500));
    QProcess search;
    search.start(QStringLiteral("xdotool"), { "search", "--onlyvisible", "--name", "^PanelAutoStart$" });
    QVERIFY(search.waitForFinished(WaitMs));
    const QString window = QString::fromLatin1(search.readAllStandardOutput()).split('\n').value(0).trimmed();
    QVERIFY2(!window.isEmpty(), "the supervisor's window");
    QVERIFY(xdotool({ "windowfocus", "--sync", window }));
    QVERIFY(xdotool({ "type", "--delay", "80", "1" }));
    QVERIFY(xdotool({ "key", "Return" }));
    QVERIFY2(waitForLog(from, QStringLiteral("settings panel: page 1")), qPrintable(readText(m_logFile).mid(int(from))));
    QTest::qWait(scaledMs(1000));
}

void tst_SupervisorSettingsKeypad::cleanupTestCase()
{
    m_supervisor.reset();
    m_simulator.reset();
}

void tst_SupervisorSettingsKeypad::cleanup()
{
    if (!QTest::currentTestFailed())
        return;
    // The next row starts at the menu: the keyboard closed, the page left.
    if (keyboardIn(grabDisplay()).isValid())
        xdotool({ "key", "Escape" });
    QTest::qWait(scaledMs(800));
    const qint64 from = QFileInfo(m_logFile).size();
    clickAt(QPoint(730, 29));   // Back
    waitForLog(from, QStringLiteral("settings panel: page 1"));
    QTest::qWait(scaledMs(800));
}

void tst_SupervisorSettingsKeypad::numberFieldTakesTheNumberPanel_data()
{
    QTest::addColumn<QPoint>("menuEntry");
    QTest::addColumn<int>("page");
    QTest::addColumn<QList<QPoint>>("before");   // taps that bring the field forward
    QTest::addColumn<int>("field");              // among the page's fields, top to bottom
    QTest::addColumn<QString>("digits");
    QTest::addColumn<QPoint>("apply");
    QTest::addColumn<QString>("key");
    // The menu: "Screensaver" (second row, last column).
    QTest::newRow("saver minutes") << QPoint(715, 220) << 11 << QList<QPoint>() << 0 << QStringLiteral("15")
                                   << QPoint(400, 360) << QStringLiteral("ScreenSaver/SCRWaitTime");
    QTest::newRow("backlight minutes") << QPoint(715, 220) << 11 << QList<QPoint>() << 1 << QStringLiteral("207")
                                       << QPoint(400, 360) << QStringLiteral("ScreenSaver/BLWaitTime");
    // "Time/TimeZone" (first row, first column): its "NTP settings" tab, and
    // "Enable NTP time synchronisation" ticked, without which the cycle stays
    // disabled; the server's field comes first, the cycle under it.
    QTest::newRow("time-server cycle") << QPoint(85, 110) << 2 << QList<QPoint>{ QPoint(441, 84), QPoint(30, 128) } << 1
                                       << QStringLiteral("600") << QPoint(400, 440) << QStringLiteral("NTP/Cycle");
}

void tst_SupervisorSettingsKeypad::numberFieldTakesTheNumberPanel()
{
    QFETCH(QPoint, menuEntry);
    QFETCH(int, page);
    QFETCH(QList<QPoint>, before);
    QFETCH(int, field);
    QFETCH(QString, digits);
    QFETCH(QPoint, apply);
    QFETCH(QString, key);
    const QString name = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'));
    const qint64 from = QFileInfo(m_logFile).size();
    QVERIFY(clickAt(menuEntry));
    QVERIFY2(waitForLog(from, QStringLiteral("settings panel: page %1").arg(page)),
             qPrintable(failure(QStringLiteral("no page %1").arg(page), QStringLiteral("keypad_%1_page.png").arg(name))));
    QTest::qWait(scaledMs(1500));
    for (const QPoint &tap : before) {
        QVERIFY(clickAt(tap));
        QTest::qWait(scaledMs(800));
    }
    const QImage shownPage = grabDisplay();
    saveGrab(shownPage, QStringLiteral("keypad_%1_page.png").arg(name));
    const QList<QRect> fields = fieldsIn(shownPage);
    QVERIFY2(fields.size() > field, qPrintable(QStringLiteral("%1 fields on the page").arg(fields.size())));
    // Right of where a spin box's range tip shows at its left end.
    const QPoint at(fields.at(field).left() + 250, fields.at(field).center().y());

    // A double tap: the first opens the panel, the second lands on the field again.
    QVERIFY(xdotool({ "mousemove", QString::number(at.x()), QString::number(at.y()), "click", "--repeat", "2",
                      "--delay", "120", "1" }));
    QRect panel;
    QTRY_VERIFY2_WITH_TIMEOUT((panel = keyboardIn(grabDisplay())).isValid(),
                              qPrintable(failure("no keyboard", QStringLiteral("keypad_%1_none.png").arg(name))), WaitMs);
    QTest::qWait(scaledMs(600));
    const QImage opened = grabDisplay();
    panel = keyboardIn(opened);
    saveGrab(opened, QStringLiteral("keypad_%1_open.png").arg(name));
    QVERIFY2(panel.width() < kNumberPanelWidest,
             qPrintable(QStringLiteral("a keyboard %1 wide: the text panel, not the number panel").arg(panel.width())));

    // The keys: four columns; rows from the bottom: "0", "7 8 9", "4 5 6", "1 2 3".
    const int lowest = panel.bottom() - 20;
    const QList<int> columns = keyMiddles(opened, QPoint(panel.left(), lowest), QPoint(1, 0), panel.width());
    QCOMPARE(columns.size(), 4);
    const QList<int> rows = keyMiddles(opened, QPoint(columns.first(), panel.bottom()), QPoint(0, -1), panel.height());
    QVERIFY2(rows.size() >= 4, qPrintable(QStringLiteral("%1 rows of keys").arg(rows.size())));
    for (const QChar digit : digits) {
        const int d = digit.digitValue();
        const QPoint keyAt = d == 0 ? QPoint(columns.at(0), rows.at(0)) : QPoint(columns.at((d - 1) % 3), rows.at(3 - (d - 1) / 3));
        QVERIFY(clickAt(keyAt));
        QTest::qWait(scaledMs(300));
    }
    saveGrab(grabDisplay(), QStringLiteral("keypad_%1_typed.png").arg(name));
    QVERIFY(clickAt(QPoint(columns.at(3), rows.at(1))));   // Enter
    QTRY_VERIFY2_WITH_TIMEOUT(!keyboardIn(grabDisplay()).isValid(),
                              qPrintable(failure("the keyboard stays", QStringLiteral("keypad_%1_stays.png").arg(name))),
                              WaitMs);

    // Apply stores exactly the tapped digits, and the menu comes back.
    const qint64 applied = QFileInfo(m_logFile).size();
    QVERIFY(clickAt(apply));
    QVERIFY2(waitForLog(applied, QStringLiteral("settings panel: page 1")),
             qPrintable(failure("Apply did not lead back to the menu", QStringLiteral("keypad_%1_applied.png").arg(name))));
    QCOMPARE(QSettings(m_runtimeIni, QSettings::IniFormat).value(key).toString(), digits);
    QTest::qWait(scaledMs(800));
}

// A key that would take the field past its limit (the third 9 of 999
// minutes on a 0..255 field, the second 0 of an address part of 300) is
// refused in red beside the keyboard's line, never over it: the line goes on
// showing the keys it took, the refused key never gets into the entry, and
// the keys after it are taken. What the line shows is what the field gets,
// by Enter or, on the supervisor's own pages, by a tap outside: no value
// other than the one the operator read on the line.
void tst_SupervisorSettingsKeypad::refusedEntryLeavesTheValue_data()
{
    QTest::addColumn<QPoint>("menuEntry");
    QTest::addColumn<int>("page");
    QTest::addColumn<QList<QPoint>>("before");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("refusedAt");   // the key refused
    QTest::addColumn<QString>("shown");   // what the line shows once every key was tapped
    QTest::addColumn<bool>("byEnter");    // else a tap outside ends the entry
    QTest::addColumn<QPoint>("apply");    // none: the field itself is read
    QTest::addColumn<QString>("key");
    QTest::newRow("saver minutes past 255") << QPoint(715, 220) << 11 << QList<QPoint>() << QStringLiteral("999") << 2
                                            << QStringLiteral("99") << true << QPoint(400, 360)
                                            << QStringLiteral("ScreenSaver/SCRWaitTime");
    // "NetWork" (third row, first column); "Static IP Address" lets the fields be typed in.
    QTest::newRow("address part past 255") << QPoint(85, 330) << 12 << QList<QPoint>{ kStaticAddressing }
                                           << QStringLiteral("300.1.1.1") << 2 << QStringLiteral("30.1.1.1") << false
                                           << QPoint() << QString();
}

void tst_SupervisorSettingsKeypad::refusedEntryLeavesTheValue()
{
    QFETCH(QPoint, menuEntry);
    QFETCH(int, page);
    QFETCH(QList<QPoint>, before);
    QFETCH(QString, keys);
    QFETCH(int, refusedAt);
    QFETCH(QString, shown);
    QFETCH(bool, byEnter);
    QFETCH(QPoint, apply);
    QFETCH(QString, key);
    const QString name = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'));
    const qint64 from = QFileInfo(m_logFile).size();
    QVERIFY(clickAt(menuEntry));
    QVERIFY2(waitForLog(from, QStringLiteral("settings panel: page %1").arg(page)),
             qPrintable(failure(QStringLiteral("no page %1").arg(page), QStringLiteral("refusal_%1_page.png").arg(name))));
    QTest::qWait(scaledMs(1500));
    for (const QPoint &tap : before) {
        QVERIFY(clickAt(tap));
        QTest::qWait(scaledMs(800));
    }
    const QImage shownPage = grabDisplay();
    saveGrab(shownPage, QStringLiteral("refusal_%1_page.png").arg(name));
    const QList<QRect> fields = fieldsIn(shownPage);
    QVERIFY2(!fields.isEmpty(), "no field on the page");
    const QRect field(fields.first().left(), fields.first().top(), 300, 30);
    // What the field reads, its caret (read as "|") aside.
    const auto fieldText = [&field](const QImage &image) { return screenText(image, field).remove(QLatin1Char('|')).trimmed(); };
    const QPoint at(field.left() + 250, field.center().y());
    QVERIFY(xdotool({ "mousemove", QString::number(at.x()), QString::number(at.y()), "click", "--repeat", "2",
                      "--delay", "120", "1" }));
    QRect panel;
    QTRY_VERIFY2_WITH_TIMEOUT((panel = keyboardIn(grabDisplay())).isValid(),
                              qPrintable(failure("no keyboard", QStringLiteral("refusal_%1_none.png").arg(name))), WaitMs);
    QTest::qWait(scaledMs(600));
    const QImage opened = grabDisplay();
    panel = keyboardIn(opened);
    const QList<int> columns = keyMiddles(opened, QPoint(panel.left(), panel.bottom() - 20), QPoint(1, 0), panel.width());
    QCOMPARE(columns.size(), 4);
    // Going up: "0", "7", "4", "1", the input line (and the keyboard's hint above it).
    const QList<int> rows = keyMiddles(opened, QPoint(columns.first(), panel.bottom()), QPoint(0, -1), panel.height());
    QVERIFY2(rows.size() >= 5, qPrintable(QStringLiteral("%1 rows of keys and line").arg(rows.size())));
    const QRect lineRow = panelRowAt(opened, panel, QPoint(columns.first(), rows.at(4)));
    // The keys and the line's row: a tip of the page must lie on none of them.
    const QRect keysAndLine(lineRow.topLeft(), panel.bottomRight());
    const auto lineText = [&lineRow](const QImage &image) {
        return screenText(image, leftOf(image, lineRow, kRefusalRed)).remove(QLatin1Char('|')).remove(QLatin1Char(' '));
    };
    const auto keyAt = [&](QChar c) {
        if (c == QLatin1Char('.'))
            return QPoint(columns.at(2), rows.at(0));
        const int d = c.digitValue();
        return d == 0 ? QPoint(columns.at(0), rows.at(0)) : QPoint(columns.at((d - 1) % 3), rows.at(3 - (d - 1) / 3));
    };
    for (int i = 0; i < keys.size(); ++i) {
        QVERIFY(clickAt(keyAt(keys.at(i))));
        if (i == refusedAt) {
            // Said in red in the line's row, beside the line: the line still
            // shows the keys taken before, the refused one not among them.
            QImage refused;
            QTRY_VERIFY2_WITH_TIMEOUT(pixelsOf(refused = grabDisplay(), lineRow, kRefusalRed) > 300,
                                      qPrintable(failure("no refusal beside the line",
                                                         QStringLiteral("refusal_%1_unsaid.png").arg(name))),
                                      WaitMs);
            saveGrab(refused, QStringLiteral("refusal_%1_refused.png").arg(name));
            QVERIFY2(leftOf(refused, lineRow, kRefusalRed).width() > lineRow.width() / 3,
                     qPrintable(failure("the refusal lies over the line", QStringLiteral("refusal_%1_over.png").arg(name))));
            QCOMPARE(lineText(refused), keys.left(refusedAt));
        }
        QTest::qWait(scaledMs(300));
    }
    // Keys after the refused one were taken: the refusal's note has gone with
    // the next key taken (what the line held is read in the field below; the
    // recogniser reads a dotted address on the line poorly).
    QImage typed = grabDisplay();
    if (refusedAt < keys.size() - 1)
        QTRY_VERIFY_WITH_TIMEOUT(pixelsOf(typed = grabDisplay(), lineRow, kRefusalRed) < 50, WaitMs);
    saveGrab(typed, QStringLiteral("refusal_%1_typed.png").arg(name));
    // No tip (a spin box's range tip is pale yellow) lies on the keys or the line.
    QVERIFY2(pixelsOf(typed, keysAndLine, kTipYellow) < 50,
             qPrintable(failure("a tip lies on the keyboard", QStringLiteral("refusal_%1_tip.png").arg(name))));
    // Enter, or a tap outside, ends the entry: the field gets what the line showed.
    QVERIFY(clickAt(byEnter ? QPoint(columns.at(3), rows.at(1)) : QPoint(20, 460)));
    QTRY_VERIFY2_WITH_TIMEOUT(!keyboardIn(grabDisplay()).isValid(),
                              qPrintable(failure("the keyboard stays", QStringLiteral("refusal_%1_stays.png").arg(name))),
                              WaitMs);
    if (apply.isNull()) {
        // (A spin box shows its new value selected, which reads poorly: its
        // stored value is read instead.)
        QImage left;
        QTRY_COMPARE_WITH_TIMEOUT(fieldText(left = grabDisplay()), shown, WaitMs);
        saveGrab(left, QStringLiteral("refusal_%1_left.png").arg(name));
        // Left without Apply: the panel's address stays as it was.
        const qint64 back = QFileInfo(m_logFile).size();
        QVERIFY(clickAt(QPoint(730, 29)));
        QVERIFY2(waitForLog(back, QStringLiteral("settings panel: page 1")),
                 qPrintable(failure("Back did not lead to the menu", QStringLiteral("refusal_%1_back.png").arg(name))));
    } else {
        const qint64 applied = QFileInfo(m_logFile).size();
        QVERIFY(clickAt(apply));
        QVERIFY2(waitForLog(applied, QStringLiteral("settings panel: page 1")),
                 qPrintable(failure("Apply did not lead back to the menu", QStringLiteral("refusal_%1_applied.png").arg(name))));
        QCOMPARE(QSettings(m_runtimeIni, QSettings::IniFormat).value(key).toString(), shown);
    }
    QTest::qWait(scaledMs(800));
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
    tst_SupervisorSettingsKeypad test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_SupervisorSettingsKeypad.moc"
